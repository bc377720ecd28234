// Painting a skin button thousands of times leaves the process's GDI object
// count flat. GetGuiResources is asked first; where it is not implemented
// (Wine gives 0) the creating and deleting calls are counted instead.

#include <gtest/gtest.h>

#include <cstdio>

#include "CSkinButton.h"
#include "ControlsTestIds.h"
#include "ControlsTestSupport.h"
#include "GdiCallCounter.h"

namespace {

// This count is also the lower bound for Created(), so the paints together must create at least
// one counted object each on average.
constexpr int kPaints = 3000;

TEST(SkinButtonLeakTest, ThousandsOfPaintsLeaveTheGdiObjectCountFlat)
{
    CWnd host;
    ModelessDialog dialog(IDD_SKIN_TEST, host);
    ASSERT_NE(dialog.hwnd(), nullptr);
    CSkinButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_SKIN_A, &host));
    CBitmap normal, hover, pressed, disabled;
    ASSERT_TRUE(normal.LoadBitmap(IDB_FACE_NORMAL));
    ASSERT_TRUE(hover.LoadBitmap(IDB_FACE_HOVER));
    ASSERT_TRUE(pressed.LoadBitmap(IDB_FACE_PRESSED));
    ASSERT_TRUE(disabled.LoadBitmap(IDB_FACE_DISABLED));
    // Each face is the 93 x 31 rectangle from (0,0) of its bitmap.
    button.SetImages(0, 0, 93, 31, &normal, &hover, &pressed, &disabled);
    button.SetCaption("Test", 12, RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    button.SetWindowPos(nullptr, 0, 0, 93, 31, SWP_NOMOVE);
    PumpPending();

    auto paint = [&] {
        for (int i = 0; i < kPaints; ++i) {
            // Every state in turn, each through a real WM_PAINT and WM_DRAWITEM.
            button.EnableWindow(i % 3 != 0);
            button.SendMessage(BM_SETSTATE, i % 5 == 0, 0);
            ::RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        // Restores the normal enabled state and drains the queue, so that later paints end before
        // the counts are read.
        button.SendMessage(BM_SETSTATE, FALSE, 0);
        button.EnableWindow(TRUE);
        PumpPending();
    };

    // Read before the counter is installed; the faces were loaded earlier, so they are not in the
    // live set.
    const DWORD guiBefore = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    GdiCallCounter counter;
    ASSERT_TRUE(counter.Installed()) << "could not redirect the GDI calls of this executable";
    paint();
    const DWORD guiAfter = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    std::printf("[ figures  ] %d paints: GetGuiResources(GR_GDIOBJECTS) %lu -> %lu; objects created %zu, "
                "still alive %zu; window DCs not released %ld\n",
                kPaints, guiBefore, guiAfter, counter.Created(), counter.LiveObjects(), counter.LiveWindowDCs());

    // A value of 0 means GetGuiResources gave no figure, so only the hooked counts are checked;
    // otherwise a slack of 2 is allowed.
    if (guiBefore != 0) {
        EXPECT_LE(guiAfter, guiBefore + 2) << "GetGuiResources grew";
    }
    // Without this check, zero live objects could mean the paints bypassed the hooked calls.
    EXPECT_GE(counter.Created(), static_cast<std::size_t>(kPaints)) << "the paints went through the counted calls";
    EXPECT_EQ(counter.LiveObjects(), 0u) << "objects created while painting and never deleted";
    EXPECT_EQ(counter.LiveWindowDCs(), 0);
}

} // namespace
