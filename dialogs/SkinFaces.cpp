#include "SkinFaces.h"

#include "CBitmap.h"
#include "resource.h"

namespace {

constexpr COLORREF kCaptionWhite = RGB(255, 255, 255);
constexpr int kCaptionPoints = 12;

} // namespace

void ApplySkinFaces(std::initializer_list<SkinFaceCaption> buttons)
{
    CBitmap normal, hover, pressed, disabled;
    normal.LoadBitmap(IDB_FACE_NORMAL);
    hover.LoadBitmap(IDB_FACE_HOVER);
    pressed.LoadBitmap(IDB_FACE_PRESSED);
    disabled.LoadBitmap(IDB_FACE_DISABLED);

    BITMAP info{};
    pressed.GetBitmap(&info);
    const int width = info.bmWidth;
    const int height = info.bmHeight;

    for (const auto& b : buttons) {
        b.button->SetImages(0, 0, width, height, &normal, &hover, &pressed, &disabled);
        b.button->SetCaption(b.caption, kCaptionPoints, kCaptionWhite, kCaptionWhite, kCaptionWhite);
        // The face's size whatever the dialog font; the template position stays.
        b.button->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE);
    }
    // The four loaded bitmaps go with this scope; the buttons hold copies.
}
