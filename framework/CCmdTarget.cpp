#include "CCmdTarget.h"

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id)
{
    const bool keyed = message == WM_COMMAND || message == WM_NOTIFY;
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry && entry->pfnThunk; ++entry) {
            if (message < entry->nMessage || message > entry->nLastMessage) {
                continue;
            }
            if (keyed && (entry->nCode != code || entry->nID != id)) {
                continue;
            }
            return entry;
        }
    }
    return nullptr;
}

bool CCmdTarget::DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, UINT code, UINT id, LRESULT* result)
{
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message, code, id);
    if (!entry) {
        return false;
    }
    LRESULT value = entry->pfnThunk(this, message, wParam, lParam);
    if (result) {
        *result = value;
    }
    return true;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}
