/*
 * Checks the scoped owners of Windows handles: what counts as empty, when a handle is closed, and
 * how ownership leaves through release or a move. Kernel handle tests keep the raw value beside
 * the holder and ask the system whether it is still open. The last test covers the guard that
 * selects a GDI object into a device context and restores the previous one.
 */
#include "gui/core/KmScopedHandle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A real kernel object whose life the tests can observe: an event that a second, independent
// handle keeps alive, so that "the holder closed its handle" shows as GetHandleInformation
// failing on the holder's old value.
HANDLE makeEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Windows may give a closed handle's value to a new handle, so a negative answer is reliable only
// if nothing has opened a handle since the close.
bool isOpenHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(KmScopedHandleTest, EveryFailureValueIsStoredAsEmpty)
{
    // Windows calls report failure in two ways: CreateEventW returns null, while FindFirstFileW
    // returns INVALID_HANDLE_VALUE. The holder turns both into null, so callers need a single
    // test.
    KmScopedKernelHandle fromNull(nullptr);
    KmScopedKernelHandle fromInvalid(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fromNull.isValid());
    EXPECT_FALSE(fromInvalid.isValid());
    EXPECT_EQ(fromNull.get(), fromInvalid.get());
    EXPECT_EQ(fromInvalid.get(), nullptr);

    KmScopedFindHandle find(FindFirstFileW(L"C:\\no such folder\\*", nullptr));
    EXPECT_FALSE(find);
    EXPECT_EQ(find.get(), nullptr);
}

TEST(KmScopedHandleTest, ClosesOnceWhenResetOrDestroyed)
{
    HANDLE raw = makeEvent();
    ASSERT_NE(raw, nullptr);
    {
        KmScopedKernelHandle holder(raw);
        EXPECT_TRUE(holder.isValid());
        EXPECT_TRUE(isOpenHandle(raw));
    }
    EXPECT_FALSE(isOpenHandle(raw));

    // Both events exist before the reset, so the second cannot be given the value of the first
    // after it is closed.
    HANDLE first = makeEvent();
    HANDLE second = makeEvent();
    KmScopedKernelHandle holder(first);
    holder.reset(second);
    EXPECT_FALSE(isOpenHandle(first));
    EXPECT_TRUE(isOpenHandle(second));
    EXPECT_EQ(holder.get(), second);
}

TEST(KmScopedHandleTest, ReleaseGivesUpWithoutClosing)
{
    HANDLE raw = makeEvent();
    HANDLE released = nullptr;
    {
        KmScopedKernelHandle holder(raw);
        released = holder.release();
        EXPECT_FALSE(holder.isValid());
    }
    EXPECT_EQ(released, raw);
    EXPECT_TRUE(isOpenHandle(raw));
    // After release the holder no longer closes the handle, so the test has to.
    CloseHandle(raw);
}

TEST(KmScopedHandleTest, MoveTransfersOwnership)
{
    HANDLE raw = makeEvent();
    KmScopedKernelHandle a(raw);
    KmScopedKernelHandle b(std::move(a));
    // The moved-from holder is read on purpose: had it kept the value, both holders would close
    // the same handle.
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(b.get(), raw);

    HANDLE other = makeEvent();
    KmScopedKernelHandle c(other);
    c = std::move(b);
    EXPECT_FALSE(isOpenHandle(other));
    EXPECT_EQ(c.get(), raw);
    EXPECT_TRUE(isOpenHandle(raw));
}

TEST(KmScopedHandleTest, ReceiveFreesWhatWasHeld)
{
    KmScopedRegKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.receive()), ERROR_SUCCESS);
    EXPECT_TRUE(key.isValid());
    // This call writes into a holder that already owns a key. The query below then shows that the
    // holder ends up with a usable one.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_READ, key.receive()), ERROR_SUCCESS);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                  nullptr, nullptr, nullptr, nullptr),
        ERROR_SUCCESS);
}

TEST(KmScopedHandleTest, SelectGuardPutsThePreviousObjectBack)
{
    KmScopedMemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    // A new memory device context already has a default bitmap selected, and that is the one the
    // guard must put back.
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BITMAP);
    // Declared after the device context, so it is destroyed first. It must be deselected by then,
    // because GDI does not delete a bitmap that is still selected.
    KmScopedBitmap bitmap(CreateCompatibleBitmap(dc.get(), 4, 4));
    ASSERT_TRUE(bitmap);
    {
        KmSelectGuard guard(dc.get(), bitmap.get());
        EXPECT_TRUE(guard.isSelected());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), bitmap.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), original);

    // Selecting a null object fails, so this guard reports that nothing was selected.
    KmSelectGuard refused(dc.get(), nullptr);
    EXPECT_FALSE(refused.isSelected());
}

} // namespace
