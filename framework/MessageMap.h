/*
 * Declares the table records and the macros that build, for each class, a static table of entries
 * and the two functions that return it. DECLARE_MESSAGE_MAP goes in the class body.
 * BEGIN_MESSAGE_MAP, the ON_xxx entries and END_MESSAGE_MAP go together in one source file,
 * because BEGIN opens the entries array and the function body that END closes. The virtual
 * GetMessageMap gives the table of the object's dynamic class, and each table's pfnGetBaseMap
 * leads to the base's static GetThisMessageMap, so FindMessageMapEntry can climb the chain from
 * any starting table. Both the array and the map are function-local statics, built on the first
 * call and shared afterwards.
 */
#pragma once

// Message maps: a table per class, searched in declared order, derived class
// first, then its base's table. Each entry carries a small captureless thunk
// made by the ON_xxx macro, which casts the target to the declaring class and
// calls the handler with the message's parameters unpacked, so a handler with
// the wrong signature fails to compile instead of being called wrongly.

#include <windows.h>

// Thunks take the common base pointer, so tables of every class share one entry type and each
// thunk casts back to its own class.
class CCmdTarget;

// A plain aggregate, so the macros brace-initialise it in field order: nMessage, nLastMessage,
// nCode, nID, pfnThunk.
struct MessageMapEntry {
    UINT nMessage;     // first window message matched (WM_COMMAND and WM_NOTIFY for control notifications)
    UINT nLastMessage; // last window message matched; equal to nMessage except for ranges such as WM_CTLCOLOR*
    UINT nCode;        // notification code for WM_COMMAND / WM_NOTIFY entries
    UINT nID;          // control or command id for WM_COMMAND / WM_NOTIFY entries
    // Called with the object the message reached. The thunk unpacks wParam and lParam itself, so
    // its return value goes back unchanged as the message result.
    LRESULT (*pfnThunk)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam);
};

// Calling pfnGetBaseMap builds the base's table on first use, since that table is a function-local
// static of the base's GetThisMessageMap.
struct MessageMap {
    const MessageMap* (*pfnGetBaseMap)();
    const MessageMapEntry* lpEntries; // ends with an entry whose pfnThunk is null
};

// Finds the first entry, walking from `map` to its bases, that matches the
// message (and, for WM_COMMAND / WM_NOTIFY, the code and id).
const MessageMapEntry* FindMessageMapEntry(const MessageMap* map, UINT message, UINT code, UINT id);

// Ends in private:, so members written after the macro stay private until another access label.
// The override requires a base class that declares a virtual GetMessageMap.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const MessageMap* GetThisMessageMap();                                                                      \
    const MessageMap* GetMessageMap() const override;                                                                  \
                                                                                                                       \
private:

// Defines both functions and leaves the entries array open. ThisClass and TheBaseClass are aliases
// in this scope that the entry thunks and END_MESSAGE_MAP rely on, so entries only compile between
// the two macros.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const MessageMap* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const MessageMap* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static const MessageMapEntry entries[] = {

// Appends the all-zero closing entry, closes the array and the function, and links the base table.
// For example, with BEGIN_MESSAGE_MAP(CMyDlg, CDialog), a search that misses every CMyDlg entry
// goes on to CDialog's table and from there to its bases.
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries};                                         \
    return &map;                                                                                                       \
    }

// Building blocks for the entries below.
#define MESSAGE_MAP_THUNK(...)                                                                                         \
    [](CCmdTarget* afxTarget, UINT afxMessage, WPARAM wParam, LPARAM lParam) -> LRESULT {                              \
        ThisClass* self = static_cast<ThisClass*>(afxTarget);                                                          \
        (void)afxMessage;                                                                                              \
        (void)wParam;                                                                                                  \
        (void)lParam;                                                                                                  \
        __VA_ARGS__                                                                                                    \
    }
// Matches one message with code and id zero. The body text becomes the thunk, so it must end by
// returning an LRESULT, and it may use self, afxMessage, wParam and lParam.
#define MESSAGE_MAP_WM_ENTRY(msg, ...) {msg, msg, 0, 0, MESSAGE_MAP_THUNK(__VA_ARGS__)},

// Window messages; handler names and signatures are fixed by the macro.
#define ON_WM_TIMER() MESSAGE_MAP_WM_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
// Handlers that return void give back 0 as the message result; only the entries that return a
// handle or BOOL pass a value on.
#define ON_WM_PAINT() MESSAGE_MAP_WM_ENTRY(WM_PAINT, self->OnPaint(); return 0;)
#define ON_WM_CLOSE() MESSAGE_MAP_WM_ENTRY(WM_CLOSE, self->OnClose(); return 0;)
#define ON_WM_DESTROY() MESSAGE_MAP_WM_ENTRY(WM_DESTROY, self->OnDestroy(); return 0;)
// wParam is narrowed to UINT for the command id; lParam passes through unchanged.
#define ON_WM_SYSCOMMAND()                                                                                             \
    MESSAGE_MAP_WM_ENTRY(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)
// The returned cursor handle travels back to the system as the LRESULT.
#define ON_WM_QUERYDRAGICON()                                                                                          \
    MESSAGE_MAP_WM_ENTRY(WM_QUERYDRAGICON, return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());)
// The window gaining focus arrives in wParam. FromHandle may give a temporary object that is valid
// only while that window lives, so a handler must not keep the pointer.
#define ON_WM_KILLFOCUS()                                                                                              \
    MESSAGE_MAP_WM_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
// Here the other window comes in lParam, not in wParam as for WM_KILLFOCUS.
#define ON_WM_CAPTURECHANGED()                                                                                         \
    MESSAGE_MAP_WM_ENTRY(WM_CAPTURECHANGED, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));  \
                         return 0;)
// wParam carries the key and mouse-button state flags; the packed coordinates in lParam go to
// CPoint's LPARAM constructor.
#define ON_WM_MOUSEMOVE()                                                                                              \
    MESSAGE_MAP_WM_ENTRY(WM_MOUSEMOVE, self->OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam)); return 0;)
// Windows sends WM_MOUSELEAVE only after the window has asked for it with TrackMouseEvent.
#define ON_WM_MOUSELEAVE() MESSAGE_MAP_WM_ENTRY(WM_MOUSELEAVE, self->OnMouseLeave(); return 0;)
// The HDC from wParam is wrapped in a stack CDC only for the call and detached before the wrapper
// goes out of scope, so the CDC no longer holds the handle when it is destroyed. The handler's
// BOOL becomes the result, non-zero meaning the background was erased.
#define ON_WM_ERASEBKGND()                                                                                             \
    MESSAGE_MAP_WM_ENTRY(WM_ERASEBKGND, CDC afxDC; afxDC.Attach(reinterpret_cast<HDC>(wParam));                        \
                         LRESULT afxResult = self->OnEraseBkgnd(&afxDC); afxDC.Detach(); return afxResult;)
// WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC; nCtlColor is CTLCOLOR_MSGBOX .. CTLCOLOR_STATIC.
#define ON_WM_CTLCOLOR()                                                                                               \
    {                                                                                                                  \
        WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0,                                                                    \
            MESSAGE_MAP_THUNK(CDC afxDC; afxDC.Attach(reinterpret_cast<HDC>(wParam));                                  \
                              HBRUSH afxBrush =                                                                        \
                                  self->OnCtlColor(&afxDC, CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),           \
                                                   afxMessage - WM_CTLCOLORMSGBOX);                                    \
                              afxDC.Detach(); return reinterpret_cast<LRESULT>(afxBrush);)                             \
    }                                                                                                                  \
    ,

// Handlers are given as member pointers, e.g. ON_BN_CLICKED(1003, &CMyDlg::OnTest).
// Any message to a handler LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {                                                                                                                  \
        static_cast<UINT>(message), static_cast<UINT>(message), 0, 0,                                                  \
            MESSAGE_MAP_THUNK(LRESULT (ThisClass::*afxFn)(WPARAM, LPARAM) = memberFxn;                                 \
                              return (self->*afxFn)(wParam, lParam);)                                                  \
    }                                                                                                                  \
    ,

// WM_COMMAND from a control or menu: void fn().
#define ON_CONTROL(code, id, memberFxn)                                                                                \
    {                                                                                                                  \
        WM_COMMAND, WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id),                                        \
            MESSAGE_MAP_THUNK(void (ThisClass::*afxFn)() = memberFxn; (self->*afxFn)(); return 0;)                     \
    }                                                                                                                  \
    ,
// A button click sends WM_COMMAND with the control id in the low word of wParam and BN_CLICKED in
// the high word; this entry matches on that code and id.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// Code 0 is what a menu command carries in WM_COMMAND's high word. BN_CLICKED is also 0, so
// ON_COMMAND(id, fn) and ON_BN_CLICKED(id, fn) build the same entry.
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)

// WM_NOTIFY from a control: void fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFxn)                                                                                 \
    {                                                                                                                  \
        WM_NOTIFY, WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id),                                          \
            MESSAGE_MAP_THUNK(void (ThisClass::*afxFn)(NMHDR*, LRESULT*) = memberFxn; LRESULT afxResult = 0;           \
                              (self->*afxFn)(reinterpret_cast<NMHDR*>(lParam), &afxResult); return afxResult;)         \
    }                                                                                                                  \
    ,
