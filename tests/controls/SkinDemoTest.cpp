// The demo dialog on screen: the faces sit on the dialog's own background,
// with the black ends of each face showing that background.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlsTestIds.h"
#include "ControlsTestSupport.h"
#include "SkinDemoDlg.h"

namespace {

// Maps client coordinates to the screen and reads the screen DC. This gives the pixel as actually
// painted, not the colour the button was asked to draw.
COLORREF ScreenPixel(CWnd& window, int x, int y)
{
    POINT at{x, y};
    window.ClientToScreen(&at);
    HDC screen = ::GetDC(nullptr);
    const COLORREF pixel = ::GetPixel(screen, at.x, at.y);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}

// Selects the resource bitmap into a memory DC to read the image's own pixel. The previous object
// is restored before the DC is deleted.
COLORREF BitmapPixel(UINT id, int x, int y)
{
    CBitmap bitmap;
    bitmap.LoadBitmap(id);
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(memory, bitmap.m_hObject);
    const COLORREF pixel = ::GetPixel(memory, x, y);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    return pixel;
}

// Runs `check` once the dialog is up and painted, then ends it with IDOK, so DoModal returns
// without a user.
class CheckedDemoDlg : public SkinDemoDlg {
public:
    std::function<void(CheckedDemoDlg&)> check;

protected:
    BOOL OnInitDialog() override
    {
        SkinDemoDlg::OnInitDialog();
        // Posted rather than called, so the check runs from the modal loop after initialisation
        // has returned.
        PostMessage(WM_APP + 30);
        return TRUE;
    }
    LRESULT OnCheck(WPARAM, LPARAM)
    {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        check(*this);
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CheckedDemoDlg, SkinDemoDlg)
ON_MESSAGE(WM_APP + 30, &CheckedDemoDlg::OnCheck)
END_MESSAGE_MAP()

TEST(SkinDemoTest, FacesSitOnTheDialogBackgroundWithTheirBlackCornersTransparent)
{
    // Faces of the program: black in the corners, the colour of the face in the middle row.
    ASSERT_EQ(BitmapPixel(IDB_FACE_NORMAL, 0, 0), RGB(0, 0, 0)) << "the face images have black corners";
    // Face colours are read from the bitmaps themselves, so the test does not depend on what the
    // images contain. The samples treat 92 and 30 as the last column and row of a face.
    const COLORREF normalFace = BitmapPixel(IDB_FACE_NORMAL, 8, 15);
    const COLORREF disabledFace = BitmapPixel(IDB_FACE_DISABLED, 8, 15);
    ASSERT_NE(normalFace, RGB(0, 0, 0));

    CheckedDemoDlg dlg;
    struct Sample {
        const char* name;
        CSkinButton* button;
        int x, y;
        COLORREF expected;
    };
    // Each entry holds a name and a pair of actual and expected colours. Collected inside the
    // dialog and compared only after DoModal returns, so no assertion runs inside the modal loop.
    std::vector<std::pair<std::string, std::pair<COLORREF, COLORREF>>> seen;
    dlg.check = [&](CheckedDemoDlg& d) {
        const Sample samples[] = {
            {"Test, top-left corner", &d.m_btnTest, 0, 0, SkinDemoDlg::kBackground},
            {"Test, bottom-right corner", &d.m_btnTest, 92, 30, SkinDemoDlg::kBackground},
            {"Test, face", &d.m_btnTest, 8, 15, normalFace},
            {"Exit, top-right corner", &d.m_btnExit, 92, 0, SkinDemoDlg::kBackground},
            {"Report (disabled), bottom-left corner", &d.m_btnReport, 0, 30, SkinDemoDlg::kBackground},
            {"Report (disabled), face", &d.m_btnReport, 8, 15, disabledFace},
        };
        for (const Sample& s : samples) {
            seen.push_back({s.name, {ScreenPixel(*s.button, s.x, s.y), s.expected}});
        }
        // A dialog client point, which OnCtlColor paints with the kBackground brush.
        seen.push_back({"dialog background", {ScreenPixel(d, 2, 2), SkinDemoDlg::kBackground}});
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Empty means the posted message was never handled and `check` never ran.
    ASSERT_FALSE(seen.empty());
    for (const auto& [name, pixels] : seen) {
        EXPECT_EQ(pixels.first, pixels.second) << name;
    }
}

} // namespace
