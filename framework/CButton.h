#pragma once

#include "CWnd.h"

class CButton : public CWnd {
public:
    UINT GetState() const;
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);

    // Paints an owner-drawn button; its parent passes WM_DRAWITEM on to it.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
