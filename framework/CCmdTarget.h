#pragma once

// Base of everything that has a message map: windows and the application.

#include "MessageMap.h"

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Runs the first handler of this object's maps that matches; false when
    // none does. `code` and `id` matter only for WM_COMMAND and WM_NOTIFY.
    bool DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, UINT code, UINT id, LRESULT* result);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};
