#include "gui/core/KmGuardTable.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmWeakPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Target : public KmRttiObject {
public:
    int m_value = 42;
};

// A described object whose ownership part comes first, destroyed by its parent.
class OwnedTarget : public KmObject, public KmRttiObject {
public:
    explicit OwnedTarget(KmObject* parent) : KmObject(parent) {}
};

KmGuardTable& table()
{
    return *KmGuardTable::instance();
}

// What a destructor saw of weak pointers to its own object.
struct DestructorView {
    bool heldReadsNull = false;  // a weak pointer made before the destruction
    bool freshReadsNull = false; // one made inside the destructor
    bool copyReadsNull = false;  // a copy of the first, made inside the destructor
    bool markedDying = false;
};

void look(KmRttiObject* self, const KmWeakPtr<KmRttiObject>& held, DestructorView* view)
{
    view->heldReadsNull = held.isNull();
    KmWeakPtr<KmRttiObject> fresh(self);
    view->freshReadsNull = fresh.isNull();
    KmWeakPtr<KmRttiObject> copy(held);
    view->copyReadsNull = copy.isNull();
    view->markedDying = table().isDying(self);
}

// A base class that marks itself too: the derived class's mark comes first, the base's is
// then a repeat.
class MarkingBase : public KmRttiObject {
public:
    ~MarkingBase() override { markDying(); }
};

class MarkingTarget : public MarkingBase {
public:
    MarkingTarget(const KmWeakPtr<KmRttiObject>* held, DestructorView* view) : m_held(held), m_view(view) {}
    ~MarkingTarget() override
    {
        markDying();
        markDying();
        look(this, *m_held, m_view);
    }

private:
    const KmWeakPtr<KmRttiObject>* m_held;
    DestructorView* m_view;
};

class UnmarkedTarget : public KmRttiObject {
public:
    UnmarkedTarget(const KmWeakPtr<KmRttiObject>* held, DestructorView* view) : m_held(held), m_view(view) {}
    ~UnmarkedTarget() override { look(this, *m_held, m_view); }

private:
    const KmWeakPtr<KmRttiObject>* m_held;
    DestructorView* m_view;
};

// Starts each test with no unheld retired blocks, whatever earlier tests of the same process
// left: weak pointers to fresh objects take those blocks until a new one has to be made.
// The tests then see the table as a fresh process would, apart from the threshold.
class KmWeakPtrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (;;) {
            const int retired = table().retiredCount();
            if (retired == 0)
                break;
            m_absorbers.emplace_back(new Target);
            m_absorberPointers.emplace_back(m_absorbers.back().get());
            if (table().retiredCount() == retired)
                break;
        }
        ASSERT_EQ(table().retiredCount(), 0) << "retired blocks still held by another test";
        m_liveBefore = table().liveCount();
    }
    void TearDown() override
    {
        m_absorberPointers.clear();
        m_absorbers.clear();
    }

    int m_liveBefore = 0;

private:
    std::vector<std::unique_ptr<Target>> m_absorbers;
    std::vector<KmWeakPtr<Target>> m_absorberPointers;
};

} // namespace

TEST_F(KmWeakPtrTest, ReadsTheObjectWhileItLivesAndNullAfterwards)
{
    Target* target = new Target;
    KmWeakPtr<Target> weak(target);
    ASSERT_TRUE(weak);
    EXPECT_EQ(weak.data(), target);
    EXPECT_EQ(weak->m_value, 42);
    delete target;
    EXPECT_FALSE(weak);
    EXPECT_EQ(weak.data(), nullptr);
    EXPECT_TRUE(weak.isNull());
}

TEST_F(KmWeakPtrTest, NullObjectGivesANullPointerWithoutABlock)
{
    KmWeakPtr<Target> weak(nullptr);
    EXPECT_TRUE(weak.isNull());
    EXPECT_EQ(table().liveCount(), m_liveBefore);
}

TEST_F(KmWeakPtrTest, CopiesShareOneBlock)
{
    Target target;
    KmWeakPtr<Target> a(&target);
    KmWeakPtr<Target> b(a);
    KmWeakPtr<Target> c;
    c = b;
    KmWeakPtr<Target> d(&target);
    KmGuardBlock* block = table().blockOf(&target);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->count, 4);
    EXPECT_EQ(block->object, &target);
    EXPECT_EQ(table().liveCount(), m_liveBefore + 1);
    EXPECT_EQ(c.data(), &target);
}

TEST_F(KmWeakPtrTest, CopyOfADeadPointerIsNullAndHoldsNothing)
{
    Target* target = new Target;
    KmWeakPtr<Target> weak(target);
    delete target;
    KmWeakPtr<Target> copied(weak);
    KmWeakPtr<Target> assigned;
    assigned = weak;
    EXPECT_TRUE(copied.isNull());
    EXPECT_TRUE(assigned.isNull());
    // Assigning a dead pointer over a live one lets the live object go too.
    Target other;
    KmWeakPtr<Target> live(&other);
    live = weak;
    EXPECT_TRUE(live.isNull());
    EXPECT_EQ(table().blockOf(&other), nullptr);
}

TEST_F(KmWeakPtrTest, SelfAssignmentKeepsTheObject)
{
    Target target;
    KmWeakPtr<Target> weak(&target);
    KmWeakPtr<Target>& alias = weak;
    weak = alias;
    EXPECT_EQ(weak.data(), &target);
    EXPECT_EQ(table().blockOf(&target)->count, 1);
}

TEST_F(KmWeakPtrTest, ReleasingTheLastHolderRetiresTheBlockAndTheNextPointerReusesIt)
{
    Target target;
    const int retiredBefore = table().retiredCount();
    KmWeakPtr<Target> weak(&target);
    KmGuardBlock* block = table().blockOf(&target);
    ASSERT_NE(block, nullptr);
    weak.reset();
    EXPECT_EQ(table().blockOf(&target), nullptr);
    EXPECT_EQ(table().retiredCount(), retiredBefore + 1);
    EXPECT_EQ(block->object, nullptr);

    KmWeakPtr<Target> again(&target);
    EXPECT_EQ(table().blockOf(&target), block);
    EXPECT_EQ(table().retiredCount(), retiredBefore);
    EXPECT_EQ(block->count, 1);
}

TEST_F(KmWeakPtrTest, RetiredBlockStillHeldIsNotReused)
{
    Target* first = new Target;
    KmWeakPtr<Target> holder(first);
    KmGuardBlock* held = table().blockOf(first);
    delete first;
    // The block is retired with one holder; a new object must get another block.
    Target second;
    KmWeakPtr<Target> weak(&second);
    EXPECT_NE(table().blockOf(&second), held);
    EXPECT_TRUE(holder.isNull());
    EXPECT_EQ(weak.data(), &second);
}

TEST_F(KmWeakPtrTest, ResettingADeadPointerLetsGoOfItsBlock)
{
    Target* target = new Target;
    KmWeakPtr<Target> weak(target);
    KmGuardBlock* block = table().blockOf(target);
    delete target;
    EXPECT_EQ(block->count, 1);
    weak = static_cast<Target*>(nullptr);
    EXPECT_EQ(block->count, 0);
    // The unheld retired block is the next one handed out.
    Target next;
    KmWeakPtr<Target> reuse(&next);
    EXPECT_EQ(table().blockOf(&next), block);
}

TEST_F(KmWeakPtrTest, ResetToAnotherObjectMovesThePointer)
{
    Target a;
    Target b;
    KmWeakPtr<Target> weak(&a);
    weak = &b;
    EXPECT_EQ(weak.data(), &b);
    EXPECT_EQ(table().blockOf(&a), nullptr);
    EXPECT_EQ(table().blockOf(&b)->count, 1);
}

TEST_F(KmWeakPtrTest, PointerToAnOwnedObjectReadsNullWhenItsParentDeletesIt)
{
    KmObject* parent = new KmObject;
    OwnedTarget* child = new OwnedTarget(parent);
    KmWeakPtrBase weak(child);
    EXPECT_EQ(weak.object(), static_cast<KmRttiObject*>(child));
    delete parent;
    EXPECT_TRUE(weak.isNull());
}

TEST_F(KmWeakPtrTest, CompactionFreesUnheldRetiredBlocksAndKeepsHeldOnes)
{
    const int threshold = table().threshold();
    const int kObjects = threshold + 1;
    constexpr int kHeld = 10;
    std::vector<std::unique_ptr<Target>> objects;
    std::vector<KmWeakPtr<Target>> weak;
    for (int i = 0; i < kObjects; ++i) {
        objects.emplace_back(new Target);
        weak.emplace_back(objects.back().get());
    }
    EXPECT_EQ(table().liveCount(), m_liveBefore + kObjects);
    // Letting go of the pointers to live objects retires their blocks, unheld.
    for (int i = kHeld; i < kObjects; ++i)
        weak[i].reset();
    EXPECT_EQ(table().retiredCount(), kObjects - kHeld);
    EXPECT_EQ(table().threshold(), threshold);
    // Destroying the other objects retires blocks that are still held; the list passes the
    // threshold and every unheld block is freed.
    std::vector<KmGuardBlock*> heldBlocks;
    for (int i = 0; i < kHeld; ++i) {
        heldBlocks.push_back(table().blockOf(objects[i].get()));
        objects[i].reset();
    }
    // The threshold falls back to the larger of 1000 and the number left.
    EXPECT_EQ(table().retiredCount(), kHeld);
    EXPECT_EQ(table().threshold(), KmGuardTable::kMinimumThreshold);
    for (int i = 0; i < kHeld; ++i) {
        EXPECT_TRUE(weak[i].isNull());
        EXPECT_EQ(heldBlocks[i]->count, 1);
    }
    // Once their holders let go, the survivors are reusable.
    for (int i = 0; i < kHeld; ++i)
        weak[i].reset();
    Target fresh;
    KmWeakPtr<Target> reuse(&fresh);
    EXPECT_EQ(table().blockOf(&fresh), heldBlocks[kHeld - 1]);
    EXPECT_EQ(table().retiredCount(), kHeld - 1);
}

TEST_F(KmWeakPtrTest, CompactionThatFreesNothingDoublesTheThreshold)
{
    const int threshold = table().threshold();
    const int kObjects = threshold + 1;
    std::vector<KmWeakPtr<Target>> weak;
    {
        std::vector<std::unique_ptr<Target>> objects;
        for (int i = 0; i < kObjects; ++i) {
            objects.emplace_back(new Target);
            weak.emplace_back(objects.back().get());
        }
    }
    // Every retired block is still held by its weak pointer.
    EXPECT_EQ(table().retiredCount(), kObjects);
    EXPECT_EQ(table().threshold(), 2 * threshold);
    for (const KmWeakPtr<Target>& w : weak)
        EXPECT_TRUE(w.isNull());
}

// ---- The dying step --------------------------------------------------------------------------

TEST_F(KmWeakPtrTest, WeakPointersReadNullInsideADerivedDestructorThatMarksItsObjectDying)
{
    KmWeakPtr<KmRttiObject> held;
    DestructorView view;
    auto* target = new MarkingTarget(&held, &view);
    held = target;
    ASSERT_EQ(held.data(), target);
    delete target;
    EXPECT_TRUE(view.heldReadsNull);
    EXPECT_TRUE(view.freshReadsNull) << "no weak pointer can be made to a dying object";
    EXPECT_TRUE(view.copyReadsNull);
    EXPECT_TRUE(view.markedDying);
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(table().dyingCount(), 0) << "the mark ends with the object";
    EXPECT_EQ(table().liveCount(), m_liveBefore);
}

TEST_F(KmWeakPtrTest, WithoutTheMarkWeakPointersReadTheObjectUntilTheBaseDestructor)
{
    // What the mark is for: a class that does not call markDying still shows its object to
    // weak pointers while its destructor runs, and only its last destructor retires them.
    KmWeakPtr<KmRttiObject> held;
    DestructorView view;
    auto* target = new UnmarkedTarget(&held, &view);
    held = target;
    delete target;
    EXPECT_FALSE(view.heldReadsNull);
    EXPECT_FALSE(view.markedDying);
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(table().liveCount(), m_liveBefore);
}

TEST_F(KmWeakPtrTest, AddressOfAnObjectThatDiedMarkedServesTheNextObject)
{
    // The mark belongs to one object, not to its address: pool memory is reused at once.
    alignas(MarkingTarget) unsigned char storage[sizeof(MarkingTarget)];
    KmWeakPtr<KmRttiObject> held;
    DestructorView view;
    auto* dying = new (storage) MarkingTarget(&held, &view);
    held = dying;
    dying->~MarkingTarget();
    ASSERT_TRUE(view.freshReadsNull);
    auto* next = new (storage) Target;
    KmWeakPtr<Target> weak(next);
    EXPECT_EQ(weak.data(), next);
    EXPECT_EQ(weak->m_value, 42);
    next->~Target();
    EXPECT_TRUE(weak.isNull());
}
