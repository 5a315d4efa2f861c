/*
 * Checks when a guard on an object stops reading alive: once the object starts dying, not just
 * after it is gone. Target reads a guard inside its own destructor and passes the answer out
 * through a pointer, so a test can look at it after the deletion.
 */
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmRttiObject.h"

#include <gtest/gtest.h>

namespace {

class Target : public KmRttiObject {
public:
    // What a guard made before the destruction says while the destructor runs.
    bool* m_guardAliveInDestructor = nullptr;
    const KmLifeGuard* m_guard = nullptr;
    ~Target() override
    {
        // Must come before the guard is read, since this call is what turns existing guards dead
        // while the destructor still runs.
        markDying();
        if (m_guard && m_guardAliveInDestructor)
            *m_guardAliveInDestructor = m_guard->isAlive();
    }
};

// A call out that deletes its caller, as a handler may.
void callOutDeleting(Target* target)
{
    delete target;
}

} // namespace

TEST(KmLifeGuardTest, ReadsAliveUntilTheObjectIsDeleted)
{
    Target* target = new Target;
    const KmLifeGuard guard(target);
    EXPECT_TRUE(guard.isAlive());
    EXPECT_TRUE(static_cast<bool>(guard));
    callOutDeleting(target);
    EXPECT_FALSE(guard.isAlive());
    EXPECT_FALSE(guard);
}

TEST(KmLifeGuardTest, ReadsDeadOnceTheObjectIsDying)
{
    // Starts as true, so a false at the end can only have been written by the destructor.
    bool aliveInDestructor = true;
    Target* target = new Target;
    const KmLifeGuard guard(target);
    target->m_guard = &guard;
    target->m_guardAliveInDestructor = &aliveInDestructor;
    delete target;
    EXPECT_FALSE(aliveInDestructor);
}

TEST(KmLifeGuardTest, GuardOfNothingReadsDead)
{
    const KmLifeGuard guard(nullptr);
    EXPECT_FALSE(guard.isAlive());
}

TEST(KmLifeGuardTest, AnotherObjectsDeathDoesNotCount)
{
    Target kept;
    Target* other = new Target;
    const KmLifeGuard keptGuard(&kept);
    const KmLifeGuard otherGuard(other);
    delete other;
    EXPECT_TRUE(keptGuard.isAlive());
    EXPECT_FALSE(otherGuard.isAlive());
}
