// The skin button: set-up of style and images, the caption arithmetic, the
// face chosen for each state, what is never drawn, and hover tracking, first
// with messages and then with real pointer moves under the X display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "CSkinButton.h"
#include "ControlsTestIds.h"
#include "ControlsTestSupport.h"

namespace {

constexpr COLORREF kBackground = RGB(10, 200, 30);
constexpr COLORREF kNormal = RGB(200, 0, 0);
constexpr COLORREF kHover = RGB(0, 200, 0);
constexpr COLORREF kPressed = RGB(0, 0, 200);
constexpr COLORREF kDisabled = RGB(128, 128, 128);
constexpr int kFaceWidth = 93;
constexpr int kFaceHeight = 31;

TEST(SkinButtonCaptionTest, OriginArithmetic)
{
    struct Case {
        int width, height, cx, cy;
        LONG x, y;
    };
    const Case cases[] = {
        {93, 31, 93, 16, 0, 7},  // as wide as the face
        {93, 31, 92, 16, 0, 7},  // 1 narrower: dx 0
        {93, 31, 91, 16, 3, 7},  // 2 narrower: dx 1, plus 2
        {93, 31, 90, 16, 3, 7},  // 3 narrower: dx 1 (fraction dropped)
        {93, 31, 89, 16, 4, 7},  // dx 2
        {93, 31, 40, 16, 28, 7}, // a usual caption
        {93, 31, 120, 16, 0, 7}, // wider than the face: cut off on the right
        {93, 31, 40, 31, 28, 0}, // as tall
        {93, 31, 40, 30, 28, 0}, // 1 shorter: dy 0
        {93, 31, 40, 29, 28, 1}, // 2 shorter
        {93, 31, 40, 45, 28, 0}, // taller than the face
        {0, 0, 10, 10, 0, 0},    // no image
    };
    for (const Case& c : cases) {
        const POINT at = CSkinButton::CaptionOrigin(c.width, c.height, c.cx, c.cy);
        EXPECT_EQ(at.x, c.x) << c.cx << " x " << c.cy << " on " << c.width << " x " << c.height;
        EXPECT_EQ(at.y, c.y) << c.cx << " x " << c.cy << " on " << c.width << " x " << c.height;
    }
    for (int cx = 0; cx <= 200; ++cx) {
        const LONG x = CSkinButton::CaptionOrigin(93, 31, cx, 16).x;
        EXPECT_TRUE(x != 1 && x != 2) << "caption width " << cx << " gives x " << x;
    }
}

// Host dialog (template IDD_SKIN_TEST) with skin buttons A and B bound as
// DDX_Control would bind them, faces of plain colours set and sized as the
// dialogs do it.
class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(dialog.hwnd(), nullptr);
        ASSERT_TRUE(a.SubclassDlgItem(IDC_SKIN_A, &host));
        ASSERT_TRUE(b.SubclassDlgItem(IDC_SKIN_B, &host));
        ASSERT_TRUE(def.SubclassDlgItem(IDC_SKIN_DEFAULT, &host));
        for (CSkinButton* button : {&a, &b, &def}) {
            SetUp(*button, "Go");
        }
    }
    void TearDown() override { ::ReleaseCapture(); }
    void SetUp(CSkinButton& button, const char* caption, COLORREF captionColour = RGB(255, 255, 255))
    {
        button.SetImages(0, 0, kFaceWidth, kFaceHeight, &normal, &hover, &pressed, &disabled);
        button.SetCaption(caption, 12, captionColour, captionColour, captionColour);
        button.SetWindowPos(nullptr, 0, 0, kFaceWidth, kFaceHeight, SWP_NOMOVE);
    }
    // One paint through the parent's WM_DRAWITEM onto a surface showing kBackground.
    std::unique_ptr<DibSurface> Render(CSkinButton& button, UINT state)
    {
        auto surface = std::make_unique<DibSurface>(kFaceWidth, kFaceHeight);
        surface->Fill(kBackground);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(button.GetDlgCtrlID());
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = button.m_hWnd;
        item.hDC = surface->dc();
        item.rcItem = RECT{0, 0, kFaceWidth, kFaceHeight};
        host.SendMessage(WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return surface;
    }
    bool StartHover(CSkinButton& button)
    {
        ::SetActiveWindow(dialog.hwnd());
        button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        return button.IsHovering();
    }
    void EndHover(CSkinButton& button)
    {
        button.SendMessage(WM_KILLFOCUS, 0, 0);
        ::ReleaseCapture();
    }

    CWnd host;
    ModelessDialog dialog{IDD_SKIN_TEST, host};
    CBitmap normal = MakeFace(kNormal);
    CBitmap hover = MakeFace(kHover);
    CBitmap pressed = MakeFace(kPressed);
    CBitmap disabled = MakeFace(kDisabled);
    CSkinButton a;
    CSkinButton b;
    CSkinButton def;
};

TEST_F(SkinButtonTest, BecomesAnOwnerDrawnButtonWithoutTabStopOrBorder)
{
    for (CSkinButton* button : {&a, &b, &def}) {
        const DWORD style = button->GetStyle();
        EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << button->GetDlgCtrlID();
        EXPECT_EQ(style & WS_TABSTOP, 0u) << button->GetDlgCtrlID();
        EXPECT_EQ(style & WS_BORDER, 0u) << button->GetDlgCtrlID();
    }
    // Without a border of their own the buttons' client areas are the faces' size.
    // (The dialog manager turns a template's WS_BORDER into a client edge, which
    // stays; the program's templates give their buttons no border.)
    for (CSkinButton* button : {&a, &b}) {
        CRect client;
        button->GetClientRect(client);
        EXPECT_EQ(client.Width(), kFaceWidth);
        EXPECT_EQ(client.Height(), kFaceHeight);
    }
}

TEST_F(SkinButtonTest, TabNeverStopsOnASkinButton)
{
    HWND first = ::GetDlgItem(dialog.hwnd(), IDC_FIRST_EDIT);
    HWND second = ::GetDlgItem(dialog.hwnd(), IDC_SECOND_EDIT);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.hwnd(), first, FALSE), second);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.hwnd(), second, FALSE), first);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.hwnd(), second, TRUE), first);
}

TEST_F(SkinButtonTest, FaceFollowsPushedThenHoverThenDisabled)
{
    struct Case {
        const char* name;
        UINT state;
        bool hovering;
        COLORREF face;
    };
    const Case cases[] = {
        {"normal", 0, false, kNormal},
        {"hover", 0, true, kHover},
        {"disabled", ODS_DISABLED, false, kDisabled},
        {"pushed", ODS_SELECTED, false, kPressed},
        {"pushed while hovered", ODS_SELECTED, true, kPressed},
        {"hovered and disabled", ODS_DISABLED, true, kHover},
        {"pushed and disabled", ODS_SELECTED | ODS_DISABLED, false, kPressed},
        {"focused", ODS_FOCUS, false, kNormal},
    };
    for (const Case& c : cases) {
        if (c.hovering) {
            ASSERT_TRUE(StartHover(a)) << c.name;
        }
        auto shown = Render(a, c.state);
        EXPECT_EQ(shown->Get(10, 3), c.face) << c.name;
        EXPECT_EQ(shown->Get(kFaceWidth - 10, kFaceHeight - 3), c.face) << c.name;
        // The black ends of the face show what was there before.
        EXPECT_EQ(shown->Get(0, 0), kBackground) << c.name;
        EXPECT_EQ(shown->Get(kFaceWidth - 1, kFaceHeight / 2), kBackground) << c.name;
        if (c.hovering) {
            EndHover(a);
            EXPECT_FALSE(a.IsHovering()) << c.name;
        }
    }
}

TEST_F(SkinButtonTest, NoFocusRectangleAndTheTemplateTextNeverShows)
{
    const auto plain = Render(a, 0)->Pixels();
    EXPECT_EQ(Render(a, ODS_FOCUS)->Pixels(), plain) << "focus changes nothing";
    EXPECT_EQ(Render(a, ODS_FOCUS | ODS_DEFAULT)->Pixels(), plain);
    // A and B differ only in their template texts ("TEMPLATE TEXT" and "WWWWWWWWWW").
    EXPECT_EQ(Render(b, 0)->Pixels(), plain);
    // The caption given to SetCaption does show.
    SetUp(b, "Other");
    EXPECT_NE(Render(b, 0)->Pixels(), plain);
}

TEST_F(SkinButtonTest, CaptionSitsAtTheComputedOriginInEachFacesColour)
{
    const COLORREF hoverText = RGB(0, 255, 0), normalText = RGB(255, 0, 0), pressedText = RGB(0, 0, 255);
    a.SetImages(0, 0, kFaceWidth, kFaceHeight, &disabled, &disabled, &disabled, &disabled);
    ASSERT_TRUE(a.SetCaption("MMMM", 12, hoverText, normalText, pressedText));

    // Where the caption should start, measured with the same font.
    HDC dc = ::GetDC(a.m_hWnd);
    LOGFONTA logFont{};
    std::strcpy(logFont.lfFaceName, "Arial");
    logFont.lfHeight = ::MulDiv(12, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = ::CreateFontIndirectA(&logFont);
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, "MMMM", 4, &extent);
    ::SelectObject(dc, previous);
    ::DeleteObject(font);
    ::ReleaseDC(a.m_hWnd, dc);
    const POINT origin = CSkinButton::CaptionOrigin(kFaceWidth, kFaceHeight, extent.cx, extent.cy);

    struct Case {
        const char* name;
        UINT state;
        bool hovering;
        COLORREF expected;
    };
    const Case cases[] = {{"normal", 0, false, normalText},
                          {"hover", 0, true, hoverText},
                          {"pressed", ODS_SELECTED, false, pressedText},
                          {"disabled, in the pressed colour", ODS_DISABLED, false, pressedText}};
    for (const Case& c : cases) {
        if (c.hovering) {
            ASSERT_TRUE(StartHover(a)) << c.name;
        }
        auto shown = Render(a, c.state);
        int counts[3] = {0, 0, 0};
        LONG minX = kFaceWidth, minY = kFaceHeight;
        for (int y = 0; y < kFaceHeight; ++y) {
            for (int x = 0; x < kFaceWidth; ++x) {
                const COLORREF pixel = shown->Get(x, y);
                counts[0] += pixel == normalText;
                counts[1] += pixel == hoverText;
                counts[2] += pixel == pressedText;
                if (pixel != kDisabled && pixel != kBackground) {
                    minX = std::min<LONG>(minX, x);
                    minY = std::min<LONG>(minY, y);
                }
            }
        }
        EXPECT_GT(counts[0] + counts[1] + counts[2], 0) << c.name;
        EXPECT_EQ(counts[0] > 0, c.expected == normalText) << c.name;
        EXPECT_EQ(counts[1] > 0, c.expected == hoverText) << c.name;
        EXPECT_EQ(counts[2] > 0, c.expected == pressedText) << c.name;
        // Glyphs start at or a little right of / below the text origin.
        EXPECT_GE(minX, origin.x) << c.name;
        EXPECT_LE(minX, origin.x + 3) << c.name;
        EXPECT_GE(minY, origin.y) << c.name;
        if (c.hovering) {
            EndHover(a);
        }
    }
}

TEST_F(SkinButtonTest, EmptySourcesAndMissingWindows)
{
    CBitmap empty;
    a.SetImages(0, 0, kFaceWidth, kFaceHeight, &normal, &empty, &pressed, &disabled);
    ASSERT_TRUE(StartHover(a));
    auto shown = Render(a, 0);
    for (COLORREF pixel : shown->Pixels()) {
        ASSERT_EQ(pixel, kBackground) << "an empty hover face draws nothing";
    }
    EndHover(a);

    CSkinButton unattached;
    EXPECT_FALSE(unattached.SetCaption("Go", 12, 0, 0, 0)) << "no window yet";
}

TEST_F(SkinButtonTest, HoverStateChangesByMessage)
{
    // Dragging onto the button with the left button held starts no hover.
    ::SetActiveWindow(dialog.hwnd());
    a.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_FALSE(a.IsHovering());

    // A move over it starts the hover and takes the capture.
    ASSERT_TRUE(StartHover(a));
    EXPECT_EQ(::GetCapture(), a.m_hWnd);

    // Losing the capture (as at the end of a click) keeps the hover.
    ::SetCapture(dialog.hwnd());
    EXPECT_TRUE(a.IsHovering());
    EXPECT_NE(::GetCapture(), a.m_hWnd);

    // The next move takes the capture again; a move that finds another
    // window under the pointer ends the hover and lets the capture go.
    a.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(::GetCapture(), a.m_hWnd);
    CRect bRect;
    b.GetWindowRect(bRect);
    POINT inB{bRect.left + 5, bRect.top + 5};
    a.ScreenToClient(&inB);
    a.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(inB.x, inB.y));
    EXPECT_FALSE(a.IsHovering());
    EXPECT_EQ(::GetCapture(), nullptr);

    // Dragging off a pushed button ends the hover but keeps the capture.
    ASSERT_TRUE(StartHover(a));
    a.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inB.x, inB.y));
    EXPECT_FALSE(a.IsHovering());
    EXPECT_EQ(::GetCapture(), a.m_hWnd);
    ::ReleaseCapture();

    // Losing the focus ends it.
    ASSERT_TRUE(StartHover(a));
    a.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(a.IsHovering());
    ::ReleaseCapture();

    // So does the pointer leaving (the tracking added for captured windows).
    ASSERT_TRUE(StartHover(a));
    a.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(a.IsHovering());
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SkinButtonTest, NoHoverWhileAnotherProgramIsActive)
{
    // A window of another thread stands in for another program: while it is
    // active, this thread has no active window.
    HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        HWND window = ::CreateWindowExA(0, "STATIC", "other program", WS_POPUP | WS_VISIBLE, 600, 600, 80, 40, nullptr,
                                        nullptr, nullptr, nullptr);
        ::SetForegroundWindow(window);
        ::SetActiveWindow(window);
        ::SetEvent(ready);
        while (::MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageA(&msg);
            }
        }
        ::DestroyWindow(window);
    });
    ::WaitForSingleObject(ready, 5000);
    PumpUntil([] { return ::GetActiveWindow() == nullptr; }, 1000);
    const bool otherIsActive = ::GetActiveWindow() == nullptr;
    if (otherIsActive) {
        a.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        EXPECT_FALSE(a.IsHovering());
    }
    ::SetEvent(done);
    other.join();
    ::CloseHandle(ready);
    ::CloseHandle(done);
    if (!otherIsActive) {
        GTEST_SKIP() << "the display did not let another thread's window become active";
    }
}

// Real pointer moves through the X server, driven by xdotool.
class SkinButtonPointerTest : public SkinButtonTest {
protected:
    static bool MovePointer(int x, int y)
    {
        std::string command = "/usr/bin/xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process)) {
            return false;
        }
        ::WaitForSingleObject(process.hProcess, 5000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        // The move arrives as X input: wait until this program has seen it.
        return PumpUntil(
            [&] {
                POINT now{};
                ::GetCursorPos(&now);
                return now.x == x && now.y == y;
            },
            3000);
    }
    static COLORREF ScreenPixel(POINT at)
    {
        HDC screen = ::GetDC(nullptr);
        const COLORREF pixel = ::GetPixel(screen, at.x, at.y);
        ::ReleaseDC(nullptr, screen);
        return pixel;
    }
    static POINT FaceSample(CWnd& button)
    {
        POINT at{10, 3}; // inside the face, away from the caption
        button.ClientToScreen(&at);
        return at;
    }
    static POINT Centre(CWnd& button)
    {
        CRect rect;
        button.GetWindowRect(rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
};

TEST_F(SkinButtonPointerTest, HoverBeginsAndEndsWithRealPointerMoves)
{
    if (::GetFileAttributesA("Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "xdotool is not available (not running under Wine with an X display)";
    }
    if (!MovePointer(5, 5)) {
        GTEST_SKIP() << "the display does not deliver pointer moves made by xdotool";
    }
    ::RedrawWindow(dialog.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(ScreenPixel(FaceSample(a)), kNormal);

    const POINT overA = Centre(a);
    ASSERT_TRUE(MovePointer(overA.x, overA.y));
    EXPECT_TRUE(PumpUntil([&] { return a.IsHovering(); })) << "moving onto A starts its hover";
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(FaceSample(a)) == kHover; })) << "A shows the hover face";

    const POINT overB = Centre(b);
    ASSERT_TRUE(MovePointer(overB.x, overB.y));
    EXPECT_TRUE(PumpUntil([&] { return !a.IsHovering() && b.IsHovering(); })) << "moving from A to B";
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(FaceSample(a)) == kNormal; })) << "A back to normal";

    // Off every window of the program: only the leave tracking ends this under Wine.
    ASSERT_TRUE(MovePointer(1010, 750));
    EXPECT_TRUE(PumpUntil([&] { return !b.IsHovering(); })) << "leaving the program ends B's hover";
    EXPECT_TRUE(PumpUntil([&] { return ::GetCapture() == nullptr; })) << "and lets the capture go";
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(FaceSample(b)) == kNormal; })) << "B back to normal";
}

} // namespace
