/*
 * Sets up the demo dialog. The constructor makes the background brush, and DoDataExchange binds
 * the four skin buttons to their template controls. OnInitDialog gives every button the same four
 * face bitmaps, white caption and size. OnCtlColor paints the dialog and static text over that
 * brush, and an optional timer ends the dialog with IDOK.
 */
#include "SkinDemoDlg.h"

#include "CBitmap.h"
#include "CDataExchange.h"
#include "ControlsTestIds.h"

namespace {
constexpr UINT_PTR kCloseTimer = 1;
}

BEGIN_MESSAGE_MAP(SkinDemoDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
END_MESSAGE_MAP()

SkinDemoDlg::SkinDemoDlg() : CDialog(IDD_SKIN_DEMO)
{
    m_background.CreateSolidBrush(kBackground);
}

void SkinDemoDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SKIN_A, m_btnTest);
    DDX_Control(dx, IDC_SKIN_DEFAULT, m_btnAdvanced);
    DDX_Control(dx, IDC_SKIN_REPORT, m_btnReport);
    DDX_Control(dx, IDC_SKIN_B, m_btnExit);
}

BOOL SkinDemoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CBitmap normal, hover, pressed, disabled;
    normal.LoadBitmap(IDB_FACE_NORMAL);
    hover.LoadBitmap(IDB_FACE_HOVER);
    pressed.LoadBitmap(IDB_FACE_PRESSED);
    disabled.LoadBitmap(IDB_FACE_DISABLED);
    BITMAP face{};
    // Only the pressed bitmap is measured; its width and height set both the image rectangle and
    // the window size of every button.
    pressed.GetBitmap(&face);
    const struct {
        CSkinButton* button;
        const char* caption;
    } buttons[] = {{&m_btnTest, "Test"}, {&m_btnAdvanced, "Advanced"}, {&m_btnReport, "Report"}, {&m_btnExit, "Exit"}};
    for (const auto& b : buttons) {
        b.button->SetImages(0, 0, face.bmWidth, face.bmHeight, &normal, &hover, &pressed, &disabled);
        b.button->SetCaption(b.caption, 12, RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
        // SWP_NOMOVE keeps each button where the template put it and changes only its size.
        b.button->SetWindowPos(nullptr, 0, 0, face.bmWidth, face.bmHeight, SWP_NOMOVE);
    }
    m_btnReport.EnableWindow(FALSE);
    // Zero starts no timer, so the dialog stays until the user closes it.
    if (m_nCloseAfterMs != 0) {
        SetTimer(kCloseTimer, m_nCloseAfterMs);
    }
    return TRUE;
}

HBRUSH SkinDemoDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_DLG || ctlColor == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return m_background;
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void SkinDemoDlg::OnTimer(UINT_PTR id)
{
    if (id == kCloseTimer) {
        // Killed before EndDialog so the timer acts once.
        KillTimer(kCloseTimer);
        EndDialog(IDOK);
    }
}
