// The GDI wrappers own what they hold: deleted in the destructor, moved
// without a second delete, borrowed contexts handed back untouched, and a
// selection put back on scope exit.

#include <gtest/gtest.h>

#include <utility>

#include "Framework.h"

namespace {

// GetObjectType returns zero once a handle no longer names a GDI object, so a zero result after a
// wrapper's scope shows its destructor deleted the object.
bool IsLiveGdiObject(HGDIOBJ object)
{
    return ::GetObjectType(object) != 0;
}

TEST(GdiWrapperTest, BitmapFontAndBrushAreDeletedWithTheirWrapper)
{
    // The raw handles are copied out of the inner scope so the objects can still be queried after
    // their wrappers are destroyed.
    HGDIOBJ bitmap = nullptr, font = nullptr, brush = nullptr;
    {
        CBitmap b;
        ASSERT_TRUE(b.CreateBitmap(4, 4, 1, 1, nullptr));
        LOGFONTA logFont{};
        logFont.lfHeight = 16;
        CFont f;
        ASSERT_TRUE(f.CreateFontIndirect(&logFont));
        CBrush r;
        ASSERT_TRUE(r.CreateSolidBrush(RGB(1, 2, 3)));
        bitmap = b.GetSafeHandle();
        font = f.GetSafeHandle();
        brush = r.GetSafeHandle();
        EXPECT_TRUE(IsLiveGdiObject(bitmap));
        EXPECT_TRUE(IsLiveGdiObject(font));
        EXPECT_TRUE(IsLiveGdiObject(brush));
    }
    EXPECT_FALSE(IsLiveGdiObject(bitmap));
    EXPECT_FALSE(IsLiveGdiObject(font));
    EXPECT_FALSE(IsLiveGdiObject(brush));
}

TEST(GdiWrapperTest, MovingHandsOverOwnershipOnce)
{
    CBitmap first;
    ASSERT_TRUE(first.CreateBitmap(2, 2, 1, 1, nullptr));
    HGDIOBJ handle = first.GetSafeHandle();
    // Move construction must leave the source empty; otherwise both wrappers would delete the same
    // bitmap when they go out of scope.
    CBitmap second(std::move(first));
    EXPECT_EQ(first.GetSafeHandle(), nullptr);
    EXPECT_EQ(second.GetSafeHandle(), handle);

    CBitmap third;
    ASSERT_TRUE(third.CreateBitmap(2, 2, 1, 1, nullptr));
    HGDIOBJ replaced = third.GetSafeHandle();
    // Moving into a wrapper that already holds a bitmap must delete that bitmap, or it leaks, and
    // take over the source's handle without deleting it.
    third = std::move(second);
    EXPECT_FALSE(IsLiveGdiObject(replaced)) << "the object a move replaces is deleted";
    EXPECT_EQ(third.GetSafeHandle(), handle);
    EXPECT_TRUE(IsLiveGdiObject(handle));

    // Detach gives up ownership: the wrapper becomes empty and the bitmap stays alive, so the test
    // deletes it itself.
    HGDIOBJ detached = third.Detach();
    EXPECT_EQ(third.GetSafeHandle(), nullptr);
    EXPECT_TRUE(IsLiveGdiObject(detached));
    ::DeleteObject(detached);
}

TEST(GdiWrapperTest, AttachingToAHoldingWrapperDeletesWhatItHeld)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(2, 2, 1, 1, nullptr));
    HGDIOBJ old = bitmap.GetSafeHandle();
    // A second CreateBitmap on the same wrapper replaces its object; the 2x2 bitmap must be gone,
    // and GetBitmap then reports the 3x3 one's width.
    ASSERT_TRUE(bitmap.CreateBitmap(3, 3, 1, 1, nullptr));
    EXPECT_FALSE(IsLiveGdiObject(old));
    BITMAP info{};
    ASSERT_NE(bitmap.GetBitmap(&info), 0);
    EXPECT_EQ(info.bmWidth, 3);
}

TEST(GdiWrapperTest, MemoryContextIsDeletedButABorrowedOneIsNot)
{
    HDC created = nullptr;
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
        created = memory.GetSafeHdc();
        // OBJ_MEMDC confirms a memory context; once the scope ends the type query gives zero
        // because the wrapper's destructor deleted it.
        EXPECT_EQ(::GetObjectType(created), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(::GetObjectType(created), 0u);

    HDC borrowed = ::CreateCompatibleDC(nullptr);
    {
        CDC wrapper;
        // A context that is detached before destruction must outlive the wrapper, so the test
        // still owns it and frees it with DeleteDC.
        ASSERT_TRUE(wrapper.Attach(borrowed));
        EXPECT_EQ(wrapper.Detach(), borrowed);
    }
    EXPECT_EQ(::GetObjectType(borrowed), static_cast<DWORD>(OBJ_MEMDC));
    ::DeleteDC(borrowed);
}

TEST(GdiWrapperTest, ScopedSelectionPutsThePreviousObjectBack)
{
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    // A new memory context already has a default bitmap selected; the guard must put back exactly
    // this handle.
    HGDIOBJ original = ::GetCurrentObject(memory, OBJ_BITMAP);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 1, nullptr));
    {
        ScopedSelection selection(memory, bitmap);
        EXPECT_TRUE(selection.Selected());
        EXPECT_EQ(::GetCurrentObject(memory, OBJ_BITMAP), bitmap.GetSafeHandle());
        // Moving the guard hands over the duty to restore, so only the moved-to guard restores at
        // scope end, and does so once.
        ScopedSelection moved(std::move(selection));
        EXPECT_FALSE(selection.Selected());
    }
    EXPECT_EQ(::GetCurrentObject(memory, OBJ_BITMAP), original);
}

TEST(GdiWrapperTest, WindowContextIsReleasedAndPaintContextEndsThePaint)
{
    // A visible popup of the system STATIC class gives a real window for client and paint contexts
    // without registering a class.
    HWND window =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        CClientDC dc(window);
        ASSERT_NE(dc.GetSafeHdc(), nullptr);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY) > 0, true);
    }
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(window));
    // Invalidate(FALSE) marks the client area without erasing, so GetUpdateRect reports a region
    // before the paint context exists.
    wnd.Invalidate(FALSE);
    RECT update{};
    EXPECT_TRUE(::GetUpdateRect(window, &update, FALSE));
    {
        // CPaintDC begins painting when built and ends it when destroyed; ending the paint
        // validates the update region, which the next GetUpdateRect checks.
        CPaintDC paint(&wnd);
        EXPECT_NE(paint.GetSafeHdc(), nullptr);
    }
    EXPECT_FALSE(::GetUpdateRect(window, &update, FALSE)) << "EndPaint validated the window";
    // DestroyWindow through the attached CWnd destroys the HWND itself, as IsWindow then confirms.
    wnd.DestroyWindow();
    EXPECT_FALSE(::IsWindow(window));
}

} // namespace
