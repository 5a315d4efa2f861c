#include "gui/core/KmSignal.h"
#include "gui/core/KmSlotReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& calls()
{
    static std::vector<std::string> log;
    return log;
}

class Receiver : public KmSlotReceiver {
public:
    explicit Receiver(std::string name) : m_name(std::move(name)) {}

    void hit(int value) { calls().push_back(m_name + ":" + std::to_string(value)); }
    // Logs ten times the value so the log shows which slot ran. The returned value also proves
    // that a slot need not return void; the signal ignores it.
    int hitReturning(int value)
    {
        hit(value * 10);
        return value;
    }

    std::string m_name;
};

// The receiver base is not the first base, so the receiver address must be adjusted.
class Unrelated {
public:
    // The virtual destructor and the padding give this base real size, so the KmSlotReceiver part
    // cannot sit at the start of the object.
    virtual ~Unrelated() = default;
    int m_padding[3] = {0, 0, 0};
};

class LateBaseReceiver : public Unrelated, public KmSlotReceiver {
public:
    // Reads a member on purpose: with an unadjusted address m_offset would come from the wrong
    // place and the logged number would be wrong.
    void hit(int value) { calls().push_back("late:" + std::to_string(value + m_offset)); }
    int m_offset = 1000;
};

using IntSignal = KmSignal<int>;

// A slot that changes the signal or other receivers while the signal is emitting.
class Meddler : public KmSlotReceiver {
public:
    explicit Meddler(IntSignal* signal) : m_signal(signal) {}

    void connectNewcomer(int value)
    {
        calls().push_back("meddler:" + std::to_string(value));
        // Connects only on the first call, so later emissions do not add further connections. The
        // test that uses this slot deletes the newcomer.
        if (!m_newcomer) {
            m_newcomer = new Receiver("newcomer");
            m_signal->connect(m_newcomer, &Receiver::hit);
        }
    }
    void disconnectVictim(int value)
    {
        calls().push_back("meddler:" + std::to_string(value));
        m_signal->disconnect(m_victim);
    }
    void deleteVictim(int value)
    {
        calls().push_back("meddler:" + std::to_string(value));
        delete m_victim;
        // Cleared so that a second call deletes null, which does nothing.
        m_victim = nullptr;
    }
    // The signal must come from new, and it is still inside emit when this runs. The pointer is
    // cleared because it would otherwise dangle.
    void deleteSignal(int value)
    {
        calls().push_back("meddler:" + std::to_string(value));
        delete m_signal;
        m_signal = nullptr;
    }

    IntSignal* m_signal;
    Receiver* m_newcomer = nullptr;
    Receiver* m_victim = nullptr;
};

// A receiver whose destructor emits a signal it is connected to, as an item that sends a
// focus-out notification while it is destroyed does. It marks itself dying first.
class DyingReceiver : public KmSlotReceiver {
public:
    DyingReceiver(IntSignal* signal, bool* connectedWhileDying) : m_signal(signal), m_connectedWhileDying(connectedWhileDying) {}
    ~DyingReceiver() override
    {
        markReceiverDying();
        markReceiverDying();
        *m_connectedWhileDying = m_signal->connect(this, &DyingReceiver::hit);
        m_signal->emit(7);
    }
    void hit(int value) { calls().push_back("dying:" + std::to_string(value)); }

private:
    IntSignal* m_signal;
    bool* m_connectedWhileDying;
};

class KmSignalTest : public ::testing::Test {
protected:
    void SetUp() override { calls().clear(); }
};

} // namespace

TEST_F(KmSignalTest, EmitCallsConnectionsInOrderWithTheArguments)
{
    IntSignal signal;
    Receiver a("a");
    Receiver b("b");
    EXPECT_TRUE(signal.connect(&a, &Receiver::hit));
    EXPECT_TRUE(signal.connect(&b, &Receiver::hit));
    EXPECT_TRUE(signal.connect(&a, &Receiver::hitReturning));
    // The connections run in the order they were made, not grouped by receiver: a's second slot
    // comes after b.
    signal.emit(7);
    EXPECT_EQ(calls(), (std::vector<std::string>{"a:7", "b:7", "a:70"}));
}

TEST_F(KmSignalTest, SameReceiverAndFunctionTwiceIsCalledTwice)
{
    IntSignal signal;
    Receiver a("a");
    signal.connect(&a, &Receiver::hit);
    signal.connect(&a, &Receiver::hit);
    signal.emit(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"a:1", "a:1"}));
    EXPECT_EQ(signal.connectionCount(), 2);
}

TEST_F(KmSignalTest, ReceiverAddressIsAdjustedForALaterBase)
{
    IntSignal signal;
    LateBaseReceiver receiver;
    signal.connect(&receiver, &LateBaseReceiver::hit);
    signal.emit(5);
    EXPECT_EQ(calls(), (std::vector<std::string>{"late:1005"}));
}

TEST_F(KmSignalTest, NullReceiverOrFunctionIsRefused)
{
    IntSignal signal;
    Receiver a("a");
    // The casts give the template a type to deduce, which a bare nullptr would not.
    EXPECT_FALSE(signal.connect(static_cast<Receiver*>(nullptr), &Receiver::hit));
    EXPECT_FALSE(signal.connect(&a, static_cast<void (Receiver::*)(int)>(nullptr)));
    EXPECT_EQ(signal.connectionCount(), 0);
}

TEST_F(KmSignalTest, ReceiverDestroyedBetweenEmissionsIsSkippedAndPruned)
{
    IntSignal signal;
    Receiver a("a");
    Receiver* b = new Receiver("b");
    signal.connect(&a, &Receiver::hit);
    signal.connect(b, &Receiver::hit);
    signal.emit(1);
    delete b;
    // Deleting the receiver does not touch the signal's list: the dead connection still counts in
    // connectionCount but not in liveConnectionCount. The next emission skips it and removes it,
    // leaving 1.
    EXPECT_EQ(signal.connectionCount(), 2);
    EXPECT_EQ(signal.liveConnectionCount(), 1);
    signal.emit(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"a:1", "b:1", "a:2"}));
    EXPECT_EQ(signal.connectionCount(), 1);
}

TEST_F(KmSignalTest, ConnectionsNeverKeepTheReceiverAlive)
{
    IntSignal signal;
    Receiver* a = new Receiver("a");
    KmReceiverLife* life = a->life();
    ASSERT_NE(life, nullptr);
    signal.connect(a, &Receiver::hit);
    signal.connect(a, &Receiver::hit);
    // One reference from the receiver itself plus two from the connections.
    EXPECT_EQ(life->count, 3);
    delete a;
    // The block outlives the receiver while connections refer to it, and reads null.
    EXPECT_EQ(life->receiver, nullptr);
    EXPECT_EQ(life->count, 2);
    // This emission drops the two dead connections and with them the last references to the block,
    // so life must not be read from here on.
    signal.emit(3);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(signal.connectionCount(), 0);
}

TEST_F(KmSignalTest, ReceiverDestroyedDuringAnEmissionIsSkipped)
{
    IntSignal signal;
    Meddler meddler(&signal);
    meddler.m_victim = new Receiver("victim");
    Receiver after("after");
    // The meddler is connected first so that the victim dies before its turn. The snapshot still
    // lists the victim, and only the check of its life block prevents a call on a deleted object.
    signal.connect(&meddler, &Meddler::deleteVictim);
    signal.connect(meddler.m_victim, &Receiver::hit);
    signal.connect(&after, &Receiver::hit);
    signal.emit(4);
    EXPECT_EQ(calls(), (std::vector<std::string>{"meddler:4", "after:4"}));
}

TEST_F(KmSignalTest, ReceiverConnectedDuringAnEmissionIsCalledFromTheNextOne)
{
    IntSignal signal;
    Meddler meddler(&signal);
    signal.connect(&meddler, &Meddler::connectNewcomer);
    // The newcomer joins the signal's list during this emission but is absent from the snapshot
    // already being walked, so it is first called with 2.
    signal.emit(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"meddler:1"}));
    signal.emit(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"meddler:1", "meddler:2", "newcomer:2"}));
    delete meddler.m_newcomer;
}

TEST_F(KmSignalTest, ReceiverDisconnectedDuringAnEmissionIsStillCalledInIt)
{
    IntSignal signal;
    Meddler meddler(&signal);
    Receiver victim("victim");
    meddler.m_victim = &victim;
    signal.connect(&meddler, &Meddler::disconnectVictim);
    signal.connect(&victim, &Receiver::hit);
    signal.emit(1);
    // Disconnecting changes the signal's list, not the running snapshot. The victim is alive, so
    // it still gets this call, unlike a deleted receiver.
    EXPECT_EQ(calls(), (std::vector<std::string>{"meddler:1", "victim:1"}));
    EXPECT_EQ(signal.connectionCount(), 1);
    signal.emit(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"meddler:1", "victim:1", "meddler:2"}));
}

TEST_F(KmSignalTest, SlotMayDestroyTheSignalItself)
{
    IntSignal* signal = new IntSignal;
    Meddler meddler(signal);
    Receiver after("after");
    signal->connect(&meddler, &Meddler::deleteSignal);
    signal->connect(&after, &Receiver::hit);
    // Fetched before the emission so that the count can be checked when the signal no longer
    // exists.
    KmReceiverLife* life = after.life();
    signal->emit(9);
    // The emission finished on its snapshot, then released every connection.
    EXPECT_EQ(calls(), (std::vector<std::string>{"meddler:9", "after:9"}));
    EXPECT_EQ(meddler.m_signal, nullptr);
    // Only the receiver's own reference is left, so neither the destroyed signal nor the snapshot
    // has leaked a connection.
    EXPECT_EQ(life->count, 1);
}

TEST_F(KmSignalTest, NestedEmissionFromASlotRunsToCompletion)
{
    IntSignal signal;
    struct Reemitter : KmSlotReceiver {
        IntSignal* signal = nullptr;
        void run(int value)
        {
            calls().push_back("re:" + std::to_string(value));
            // The guard ends the recursion: 1 emits 0, and 0 emits nothing.
            if (value > 0)
                signal->emit(value - 1);
        }
    } reemitter;
    reemitter.signal = &signal;
    Receiver tail("tail");
    signal.connect(&reemitter, &Reemitter::run);
    signal.connect(&tail, &Receiver::hit);
    signal.emit(1);
    // The inner emission with 0 runs through both slots before the outer one moves on to tail,
    // which is why tail:0 comes before tail:1.
    EXPECT_EQ(calls(), (std::vector<std::string>{"re:1", "re:0", "tail:0", "tail:1"}));
}

TEST_F(KmSignalTest, DisconnectRemovesEveryConnectionOfTheReceiverAndDeadOnes)
{
    IntSignal signal;
    Receiver a("a");
    Receiver b("b");
    Receiver* dead = new Receiver("dead");
    signal.connect(&a, &Receiver::hit);
    signal.connect(&b, &Receiver::hit);
    signal.connect(dead, &Receiver::hit);
    signal.connect(&a, &Receiver::hitReturning);
    delete dead;
    // Removes both connections of a, whatever function they name, and also clears out the dead
    // receiver's one, so of four connections only b's is left.
    signal.disconnect(&a);
    EXPECT_EQ(signal.connectionCount(), 1);
    signal.emit(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"b:1"}));
}

TEST_F(KmSignalTest, DestroyingTheSignalReleasesItsConnections)
{
    Receiver a("a");
    {
        IntSignal signal;
        signal.connect(&a, &Receiver::hit);
        signal.connect(&a, &Receiver::hit);
        EXPECT_EQ(a.life()->count, 3);
        signal.disconnectAll();
        EXPECT_EQ(signal.connectionCount(), 0);
        EXPECT_EQ(a.life()->count, 1);
        // Connects once more so that the signal's destructor has a reference to release; after
        // disconnectAll alone the final check would prove nothing about it.
        signal.connect(&a, &Receiver::hit);
    }
    EXPECT_EQ(a.life()->count, 1);
}

TEST_F(KmSignalTest, CopiedReceiverHasItsOwnLiveness)
{
    IntSignal signal;
    Receiver a("a");
    signal.connect(&a, &Receiver::hit);
    {
        // The copy must get a life block of its own. If it shared a's, destroying the copy at the
        // end of this scope could mark a as dead and the emission would skip it.
        Receiver copy(a);
        copy.m_name = "copy";
        EXPECT_NE(copy.life(), a.life());
    }
    signal.emit(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"a:2"}));
}

TEST_F(KmSignalTest, SignalWithoutArgumentsCallsItsSlots)
{
    KmSignal<> timeout;
    struct Ticker : KmSlotReceiver {
        int ticks = 0;
        void tick() { ++ticks; }
    } ticker;
    timeout.connect(&ticker, &Ticker::tick);
    // An empty argument list is valid, so the slot takes no parameters.
    timeout.emit();
    timeout.emit();
    EXPECT_EQ(ticker.ticks, 2);
}

TEST_F(KmSignalTest, ConnectionEqualityComparesReceiverAndFunction)
{
    Receiver a("a");
    Receiver b("b");
    using Connection = KmMemberConnection<Receiver, void, int>;
    Connection* first = Connection::make(&a, &Receiver::hit);
    Connection* same = Connection::make(&a, &Receiver::hit);
    Connection* otherReceiver = Connection::make(&b, &Receiver::hit);
    // The slot returns int, so this is a different class from the other connections. They meet
    // only as KmConnection<int>, and equals must return false for an unlike type instead of
    // reading it as its own.
    KmConnection<int>* otherFunction = KmMemberConnection<Receiver, int, int>::make(&a, &Receiver::hitReturning);
    KmConnection<int>* cloned = first->clone();
    EXPECT_TRUE(first->equals(*same));
    EXPECT_TRUE(first->equals(*cloned));
    EXPECT_FALSE(first->equals(*otherReceiver));
    EXPECT_FALSE(first->equals(*otherFunction));
    // One reference for the receiver, plus first, same, otherFunction and cloned; otherReceiver
    // counts toward b. A clone therefore takes its own reference.
    EXPECT_EQ(a.life()->count, 5);
    // The caller owns what make and clone return, and each delete gives one reference back, taking
    // the count from 5 to 1.
    delete first;
    delete same;
    delete otherReceiver;
    delete otherFunction;
    delete cloned;
    EXPECT_EQ(a.life()->count, 1);
}

TEST_F(KmSignalTest, SignalEmittedFromADyingReceiversDestructorSkipsItsSlots)
{
    IntSignal signal;
    Receiver before("before");
    bool connectedWhileDying = true;
    auto* dying = new DyingReceiver(&signal, &connectedWhileDying);
    Receiver after("after");
    ASSERT_TRUE(signal.connect(&before, &Receiver::hit));
    ASSERT_TRUE(signal.connect(dying, &DyingReceiver::hit));
    ASSERT_TRUE(signal.connect(&after, &Receiver::hit));
    signal.emit(1);
    ASSERT_EQ(calls(), (std::vector<std::string>{"before:1", "dying:1", "after:1"}));
    calls().clear();

    delete dying;
    EXPECT_EQ(calls(), (std::vector<std::string>{"before:7", "after:7"}));
    EXPECT_FALSE(connectedWhileDying) << "nothing can connect to a dying receiver";
    EXPECT_EQ(signal.connectionCount(), 2) << "the dying receiver's connection was pruned";
}
