/*
 * Looks up message handlers along a chain of message maps, each linked to its base map, and runs
 * the first match through its thunk.
 */
#include "CCmdTarget.h"

const MessageMapEntry* FindMessageMapEntry(const MessageMap* map, UINT message, UINT code, UINT id)
{
    // Only WM_COMMAND and WM_NOTIFY must also match the notification code and control id; other
    // messages match on their range alone.
    const bool keyed = message == WM_COMMAND || message == WM_NOTIFY;
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        // Each entry table ends with an entry whose thunk is null.
        for (const MessageMapEntry* entry = map->lpEntries; entry && entry->pfnThunk; ++entry) {
            // An entry covers nMessage to nLastMessage inclusive, so a single-message entry has
            // both equal.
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
    const MessageMapEntry* entry = FindMessageMapEntry(GetMessageMap(), message, code, id);
    if (!entry) {
        return false;
    }
    LRESULT value = entry->pfnThunk(this, message, wParam, lParam);
    if (result) {
        *result = value;
    }
    return true;
}

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // The root map holds only the terminator and has no base map, which ends every search.
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}
