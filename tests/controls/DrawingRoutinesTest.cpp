// SetDlgItemFont, CopyBitmapRect and DrawTransparentBitmap, checked by the
// font a control ends up with and by pixels.

#include <gtest/gtest.h>

#include <cstring>

#include "CBitmap.h"
#include "CBrush.h"
#include "CClientDC.h"
#include "CFont.h"
#include "ControlsTestIds.h"
#include "ControlsTestSupport.h"
#include "DrawingRoutines.h"

namespace {

// Neither black nor any tested colour, so a destination pixel that was left alone is easy to tell
// apart.
constexpr COLORREF kBackground = RGB(10, 200, 30);

// A CClientDC with no window is a screen DC; its LOGPIXELSY value is the resolution used for the
// expected font heights.
int ScreenPixelsPerInch()
{
    CClientDC screen(static_cast<HWND>(nullptr));
    return screen.GetDeviceCaps(LOGPIXELSY);
}

TEST(DrawTransparentBitmapTest, BlackSourcePixelsKeepTheDestinationOthersAreCopiedExactly)
{
    const COLORREF row[] = {RGB(0, 0, 0), RGB(0, 0, 1), RGB(255, 255, 255), RGB(1, 0, 0),
                            RGB(0, 1, 0), RGB(0, 0, 0), RGB(128, 64, 32),   RGB(0, 0, 0)};
    constexpr int width = static_cast<int>(std::size(row));
    // Row 1 holds the row reversed, so each column pairs two different source colours.
    DibSurface source(width, 2);
    for (int x = 0; x < width; ++x) {
        source.Set(x, 0, row[x]);
        source.Set(x, 1, row[width - 1 - x]);
    }
    // The bitmap must leave the source's DC before DrawTransparentBitmap selects it elsewhere.
    source.Unselect();
    DibSurface dest(width, 2);
    dest.Fill(kBackground);
    ::SetBkColor(dest.dc(), RGB(1, 2, 3));
    ::SetTextColor(dest.dc(), RGB(4, 5, 6));

    // The destination's background and text colours were set to odd values first, so the checks
    // below show what the call leaves behind.
    DrawTransparentBitmap(dest.dc(), 0, 0, width, 2, source.bitmap(), 0, 0, RGB(0, 0, 0), nullptr);

    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF src = y == 0 ? row[x] : row[width - 1 - x];
            // For example, (0,0) is black and keeps kBackground, while (1,0) is RGB(0,0,1) and is
            // copied exactly.
            const COLORREF expected = src == RGB(0, 0, 0) ? kBackground : src;
            EXPECT_EQ(dest.Get(x, y), expected) << "pixel " << x << "," << y << " source " << std::hex << src;
        }
    }
    // The call leaves white and black in place of RGB(1,2,3) and RGB(4,5,6).
    EXPECT_EQ(::GetBkColor(dest.dc()), RGB(255, 255, 255)) << "background colour left white";
    EXPECT_EQ(::GetTextColor(dest.dc()), RGB(0, 0, 0)) << "text colour left black";
}

TEST(DrawTransparentBitmapTest, DrawsOnlyTheRectangleFromTheSourceOffset)
{
    DibSurface source(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            source.Set(x, y, RGB(50 + x, 60 + y, 70));
        }
    }
    // This is the one black pixel in the source; it lands inside the copied rectangle.
    source.Set(2, 2, RGB(0, 0, 0));
    source.Unselect();
    DibSurface dest(6, 6);
    dest.Fill(kBackground);

    // 2 x 2 from (1, 1) of the source to (3, 2) of the destination.
    DrawTransparentBitmap(dest.dc(), 3, 2, 2, 2, source.bitmap(), 1, 1, RGB(0, 0, 0), nullptr);

    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            COLORREF expected = kBackground;
            if (x >= 3 && x < 5 && y >= 2 && y < 4) {
                // Destination (x, y) maps to source (x - 3 + 1, y - 2 + 1); for example,
                // destination (4,3) reads source (2,2), the black pixel, so it keeps kBackground.
                const int sx = x - 3 + 1;
                const int sy = y - 2 + 1;
                expected = sx == 2 && sy == 2 ? kBackground : RGB(50 + sx, 60 + sy, 70);
            }
            EXPECT_EQ(dest.Get(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(DrawTransparentBitmapTest, AnyColourCanBeTheTransparentOne)
{
    // Magenta is transparent here, so black is copied, and RGB(254,0,255), one step away from
    // magenta, is copied too.
    const COLORREF row[] = {RGB(255, 0, 255), RGB(0, 0, 0), RGB(254, 0, 255), RGB(255, 0, 255)};
    DibSurface source(4, 1);
    for (int x = 0; x < 4; ++x) {
        source.Set(x, 0, row[x]);
    }
    source.Unselect();
    DibSurface dest(4, 1);
    dest.Fill(kBackground);
    DrawTransparentBitmap(dest.dc(), 0, 0, 4, 1, source.bitmap(), 0, 0, RGB(255, 0, 255), nullptr);
    const COLORREF expected[] = {kBackground, RGB(0, 0, 0), RGB(254, 0, 255), kBackground};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(dest.Get(x, 0), expected[x]) << "pixel " << x;
    }
}

TEST(DrawTransparentBitmapTest, NearBlackThatTheDestinationFormatTurnsBlackIsTransparentToo)
{
    // 5 bits per channel: blue 1 and 7 become 0, blue 8 does not.
    const COLORREF row[] = {RGB(0, 0, 1), RGB(0, 0, 7), RGB(0, 0, 8), RGB(0, 0, 0)};
    DibSurface source(4, 1);
    for (int x = 0; x < 4; ++x) {
        source.Set(x, 0, row[x]);
    }
    source.Unselect();
    // A 16-bit destination, so the 24-bit source is converted to 5 bits per channel on the way.
    DibSurface dest(4, 1, 16);
    dest.Fill(RGB(200, 100, 48));
    // The fill is read back because 16-bit storage may not keep RGB(200,100,48) exactly.
    const COLORREF background = dest.Get(0, 0);
    DrawTransparentBitmap(dest.dc(), 0, 0, 4, 1, source.bitmap(), 0, 0, RGB(0, 0, 0), nullptr);
    EXPECT_EQ(dest.Get(0, 0), background) << "RGB(0,0,1) converts to black";
    EXPECT_EQ(dest.Get(1, 0), background) << "RGB(0,0,7) converts to black";
    // Only inequality is checked, since the converted value of blue 8 depends on the conversion.
    EXPECT_NE(dest.Get(2, 0), background) << "RGB(0,0,8) stays a colour";
    EXPECT_EQ(dest.Get(3, 0), background);
}

TEST(DrawTransparentBitmapTest, SomethingThatIsNoBitmapDrawsNothing)
{
    DibSurface dest(3, 3);
    dest.Fill(kBackground);
    CBrush notABitmap;
    notABitmap.CreateSolidBrush(RGB(255, 0, 0));
    // A brush handle passes a valid GDI object that is not a bitmap.
    const HBITMAP sources[] = {nullptr, static_cast<HBITMAP>(notABitmap.GetSafeHandle())};
    for (HBITMAP source : sources) {
        DrawTransparentBitmap(dest.dc(), 0, 0, 3, 3, source, 0, 0, RGB(0, 0, 0), nullptr);
        for (COLORREF pixel : dest.Pixels()) {
            EXPECT_EQ(pixel, kBackground) << "source " << source;
        }
    }
}

// The copy must have the screen's bits per pixel and a size of right - left by bottom - top, and
// copy (x,y) must equal source (x + left, y + top); for example, in the inner case copy (0,0) is
// source (1,1) = RGB(20,30,7).
TEST(CopyBitmapRectTest, CopiesTheRectangleInTheReferenceDevicesFormat)
{
    DibSurface source(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            source.Set(x, y, RGB(20 * x, 30 * y, 7));
        }
    }
    source.Unselect();
    CBitmap sourceBitmap;
    sourceBitmap.Attach(source.bitmap()); // borrowed for the call, handed back below

    CClientDC screen(static_cast<HWND>(nullptr));
    struct Case {
        const char* name;
        int left, top, right, bottom;
    };
    // Right and bottom are exclusive: the whole case, 0..5 by 0..3, gives 5 x 3.
    const Case cases[] = {{"whole", 0, 0, 5, 3}, {"inner part", 1, 1, 4, 3}};
    for (const Case& c : cases) {
        CBitmap copy;
        CopyBitmapRect(&screen, &copy, &sourceBitmap, c.left, c.top, c.right, c.bottom);
        BITMAP info{};
        ASSERT_NE(copy.GetBitmap(&info), 0) << c.name;
        EXPECT_EQ(info.bmWidth, c.right - c.left) << c.name;
        EXPECT_EQ(info.bmHeight, c.bottom - c.top) << c.name;
        EXPECT_EQ(info.bmBitsPixel, screen.GetDeviceCaps(BITSPIXEL)) << c.name;
        HDC memory = ::CreateCompatibleDC(screen);
        HGDIOBJ previous = ::SelectObject(memory, copy.m_hObject);
        for (int y = 0; y < info.bmHeight; ++y) {
            for (int x = 0; x < info.bmWidth; ++x) {
                EXPECT_EQ(::GetPixel(memory, x, y), RGB(20 * (x + c.left), 30 * (y + c.top), 7))
                    << c.name << " pixel " << x << "," << y;
            }
        }
        ::SelectObject(memory, previous);
        ::DeleteDC(memory);
    }
    // The handle goes back to source, whose destructor deletes it.
    sourceBitmap.Detach();
}

TEST(CopyBitmapRectTest, AnEmptySourceLeavesTheDestinationEmpty)
{
    CClientDC screen(static_cast<HWND>(nullptr));
    CBitmap empty;
    CBitmap dest;
    // The source CBitmap holds no handle.
    CopyBitmapRect(&screen, &dest, &empty, 0, 0, 93, 31);
    EXPECT_EQ(dest.GetSafeHandle(), nullptr);
}

// host is declared before dialog, so it is constructed before dialog takes a reference to it.
class SetDlgItemFontTest : public ::testing::Test {
protected:
    CWnd host;
    ModelessDialog dialog{IDD_SKIN_TEST, host};
};

// The height is MulDiv(points, dpi, 72); at 96 dpi, 12 pt gives 16, 11 pt gives 14.67, rounded to
// 15, 10 pt gives 13 and 9 pt gives 12. Any non-zero bold flag gives weight 700, and any non-zero
// italic or underline flag gives 1.
TEST_F(SetDlgItemFontTest, CellHeightFromTheScreenResolutionAndFlagsThatCountWhenNonZero)
{
    const int dpi = ScreenPixelsPerInch();
    struct Case {
        const char* name;
        int points;
        BOOL bold, italic, underline;
        LONG height96; // what 96 pixels per inch gives
        LONG weight;
        BYTE italicByte, underlineByte;
    };
    const Case cases[] = {
        {"12 pt bold", 12, TRUE, FALSE, FALSE, 16, 700, 0, 0},
        {"11 pt regular", 11, FALSE, FALSE, FALSE, 15, 400, 0, 0},
        {"10 pt italic", 10, FALSE, TRUE, FALSE, 13, 400, 1, 0},
        {"12 pt flags 2, -1, 5", 12, 2, -1, 5, 16, 700, 1, 1},
        {"9 pt underline only", 9, 0, 0, 1, 12, 400, 0, 1},
    };
    for (const Case& c : cases) {
        CFont font;
        EXPECT_TRUE(SetDlgItemFont(&host, IDC_LABEL, &font, c.points, c.bold, c.italic, c.underline)) << c.name;
        ASSERT_NE(font.GetSafeHandle(), nullptr) << c.name;
        // The control's font is the very HFONT now held by the caller's CFont.
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendDlgItemMessageA(host, IDC_LABEL, WM_GETFONT, 0, 0)),
                  static_cast<HFONT>(font))
            << c.name << ": the control uses the caller's font";
        LOGFONTA logFont{};
        ASSERT_NE(::GetObjectA(font.m_hObject, sizeof(logFont), &logFont), 0) << c.name;
        EXPECT_EQ(logFont.lfHeight, ::MulDiv(c.points, dpi, 72)) << c.name;
        // The fixed heights apply only at 96 dpi.
        if (dpi == 96) {
            EXPECT_EQ(logFont.lfHeight, c.height96) << c.name;
        }
        EXPECT_EQ(logFont.lfWeight, c.weight) << c.name;
        EXPECT_EQ(logFont.lfItalic, c.italicByte) << c.name;
        EXPECT_EQ(logFont.lfUnderline, c.underlineByte) << c.name;
        EXPECT_STREQ(logFont.lfFaceName, "Arial") << c.name;
        EXPECT_EQ(logFont.lfWidth, 0) << c.name;
        EXPECT_EQ(logFont.lfEscapement, 0) << c.name;
        EXPECT_EQ(logFont.lfStrikeOut, 0) << c.name;
        EXPECT_EQ(logFont.lfCharSet, ANSI_CHARSET) << c.name;
        EXPECT_EQ(logFont.lfQuality, DEFAULT_QUALITY) << c.name;
        EXPECT_EQ(logFont.lfPitchAndFamily, 0) << c.name;
        // Detach the control from the font before it is deleted.
        ::SendDlgItemMessageA(host, IDC_LABEL, WM_SETFONT, 0, 0);
    }
}

TEST_F(SetDlgItemFontTest, AMissingControlIsPassedOver)
{
    CFont font;
    // ID 4242 is not in the template; the call still succeeds and still creates the font.
    EXPECT_TRUE(SetDlgItemFont(&host, 4242, &font, 12, TRUE, FALSE, FALSE));
    EXPECT_NE(font.GetSafeHandle(), nullptr);
}

} // namespace
