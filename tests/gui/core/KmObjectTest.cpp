/*
 * Exercises object trees built from KmObject: insertion and reparenting, the order in which a tree
 * is destroyed, and tracked pointers that read null once their object is gone. Node objects add
 * their label to one static list as they are destroyed, and the ordering tests compare that list
 * with the expected sequence. The fixture empties the list before each test. Children are created
 * with new because a parent deletes the children it still has, even when the parent itself lives
 * on the stack.
 */
#include "gui/core/KmObject.h"
#include "gui/core/KmTrackedPtr.h"
#include "gui/core/KmTrackedPtrTable.h"

#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& destroyed()
{
    static std::vector<std::string> names;
    return names;
}

// The label is logged in the body of the Node destructor, which runs before the KmObject part is
// torn down, so a parent appears in the log ahead of the children it deletes.
class Node : public KmObject {
public:
    Node(const char* name, KmObject* parent) : KmObject(parent), m_label(name) {}
    ~Node() override { destroyed().push_back(m_label); }

    std::string m_label;
};

// A child whose destructor deletes one of its siblings, as an owner of two cooperating
// objects may do.
class SiblingKiller : public Node {
public:
    // The victim is a raw pointer that nothing clears, so the killer has to be destroyed while the
    // victim is still alive; the other order would delete it twice.
    SiblingKiller(KmObject* parent, KmObject* victim) : Node("killer", parent), m_victim(victim) {}
    ~SiblingKiller() override { delete m_victim; }

    KmObject* m_victim;
};

// Deletes itself from inside a call, as an object closing itself from a notification does.
class SelfDeleting : public KmObject {
public:
    bool run(bool deleteSelf)
    {
        // The tracked pointer is a local, so it outlives the object it watches. After `delete
        // this` only this local may be read, not a member, and the object must have come from new.
        KmTrackedPtr<SelfDeleting> self(this);
        if (deleteSelf)
            delete this;
        return bool(self);
    }
};

class KmObjectTest : public ::testing::Test {
protected:
    void SetUp() override { destroyed().clear(); }
};

} // namespace

TEST_F(KmObjectTest, ChildrenAreKeptInInsertionOrder)
{
    KmObject root;
    Node* a = new Node("a", &root);
    Node* b = new Node("b", &root);
    Node* c = new Node("c", nullptr);
    // The third child starts without a parent and joins through setParent, so both ways of
    // attaching are shown to append at the end.
    c->setParent(&root);
    ASSERT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children()[0], a);
    EXPECT_EQ(root.children()[1], b);
    EXPECT_EQ(root.children()[2], c);
    EXPECT_EQ(c->parent(), &root);
}

TEST_F(KmObjectTest, SetParentMovesTheObjectToTheEndOfTheNewParent)
{
    KmObject first;
    KmObject second;
    Node* a = new Node("a", &first);
    Node* b = new Node("b", &second);
    // Although a was created first, it lands behind b, because position follows the time of
    // attachment.
    a->setParent(&second);
    EXPECT_TRUE(first.children().empty());
    ASSERT_EQ(second.children().size(), 2u);
    EXPECT_EQ(second.children()[0], b);
    EXPECT_EQ(second.children()[1], a);
    // Setting the same parent again, or the object itself, changes nothing.
    a->setParent(&second);
    a->setParent(a);
    EXPECT_EQ(second.children().size(), 2u);
    EXPECT_EQ(a->parent(), &second);
}

TEST_F(KmObjectTest, SetParentToNoneDetachesTheObject)
{
    KmObject root;
    Node* a = new Node("a", &root);
    a->setParent(nullptr);
    EXPECT_TRUE(root.children().empty());
    EXPECT_EQ(a->parent(), nullptr);
    // A detached object has no parent to delete it, so the test does.
    delete a;
    EXPECT_EQ(destroyed(), std::vector<std::string>{"a"});
}

TEST_F(KmObjectTest, SetParentRefusesADescendant)
{
    coretest::DebugCapture debug;
    Node* root = new Node("root", nullptr);
    Node* child = new Node("child", root);
    Node* grandchild = new Node("grandchild", child);
    // Accepting this would close the cycle root, child, grandchild, root. The refusal leaves the
    // links as they were and emits one debug message, which the capture counts.
    root->setParent(grandchild);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(grandchild->children().size(), 0u);
    EXPECT_EQ(debug.count(), 1);
    delete root;
    EXPECT_EQ(destroyed().size(), 3u);
}

TEST_F(KmObjectTest, DeletionDestroysChildrenDepthFirstInInsertionOrder)
{
    Node* root = new Node("root", nullptr);
    Node* a = new Node("a", root);
    new Node("a1", a);
    new Node("a2", a);
    Node* b = new Node("b", root);
    new Node("b1", b);
    new Node("c", root);
    delete root;
    // Each object logs in its own destructor, before its children go.
    EXPECT_EQ(destroyed(), (std::vector<std::string>{"root", "a", "a1", "a2", "b", "b1", "c"}));
}

TEST_F(KmObjectTest, DeletingAChildRemovesItFromItsParent)
{
    KmObject root;
    Node* a = new Node("a", &root);
    Node* b = new Node("b", &root);
    // The deleted child must unlink itself, otherwise root would delete it again at the end of the
    // scope.
    delete a;
    ASSERT_EQ(root.children().size(), 1u);
    EXPECT_EQ(root.children()[0], b);
}

TEST_F(KmObjectTest, ChildThatDeletesASiblingDuringTeardownDestroysEachOnce)
{
    Node* root = new Node("root", nullptr);
    Node* victim = new Node("victim", nullptr);
    // The victim already exists but has no parent yet, so the killer can take its address and
    // still be inserted first. The child order becomes killer, victim, last.
    new SiblingKiller(root, victim);
    victim->setParent(root);
    new Node("last", root);
    // Teardown reaches the killer first, and its destructor removes the victim from the very child
    // list being torn down. The victim must then be skipped, while "last" must still be reached.
    delete root;
    // The killer's own destructor body runs before its Node part logs it.
    EXPECT_EQ(destroyed(), (std::vector<std::string>{"root", "victim", "killer", "last"}));
}

TEST_F(KmObjectTest, TrackedPointersOfEveryDestroyedObjectReadNull)
{
    Node* root = new Node("root", nullptr);
    Node* a = new Node("a", root);
    Node* a1 = new Node("a1", a);
    Node* b = new Node("b", root);
    KmTrackedPtr<Node> toRoot(root);
    KmTrackedPtr<Node> toA1(a1);
    KmTrackedPtr<Node> toA1Again(a1);
    KmTrackedPtr<Node> toB(b);
    // Two tracked pointers to one object count separately, and both must be cleared when it dies.
    EXPECT_EQ(KmTrackedPtrTable::instance()->trackedCount(a1), 2);
    delete root;
    EXPECT_FALSE(toRoot);
    EXPECT_FALSE(toA1);
    EXPECT_FALSE(toA1Again);
    EXPECT_FALSE(toB);
    // This count covers the whole table, so it also requires that no object from elsewhere is
    // still tracked. The four pointers are still in scope here; their entries went with the
    // objects.
    EXPECT_EQ(KmTrackedPtrTable::instance()->objectCount(), 0);
}

TEST_F(KmObjectTest, TrackedPointerLeavesTheTableWhenItGoesOutOfScope)
{
    KmObject object;
    KmTrackedPtrTable* table = KmTrackedPtrTable::instance();
    {
        KmTrackedPtr<KmObject> first(&object);
        {
            KmTrackedPtr<KmObject> second(&object);
            EXPECT_EQ(table->trackedCount(&object), 2);
        }
        EXPECT_EQ(table->trackedCount(&object), 1);
        EXPECT_EQ(first.data(), &object);
    }
    EXPECT_EQ(table->trackedCount(&object), 0);
}

TEST_F(KmObjectTest, TrackedPointerTellsACallThatItsObjectDeletedItself)
{
    SelfDeleting* keeps = new SelfDeleting;
    EXPECT_TRUE(keeps->run(false));
    delete keeps;
    SelfDeleting* goes = new SelfDeleting;
    EXPECT_FALSE(goes->run(true));
}

TEST_F(KmObjectTest, RegisteringANullVariableFails)
{
    KmObject* nothing = nullptr;
    // Two different nulls are refused: the address of a variable that holds null, and a null
    // address.
    EXPECT_FALSE(KmObject::registerTrackedPointer(&nothing));
    EXPECT_FALSE(KmObject::registerTrackedPointer(nullptr));
    KmTrackedPtr<KmObject> empty(nullptr);
    EXPECT_FALSE(empty);
}
