#include "gui/event/KmEventVirtualTable.h"

#include "gui/scene/KmSceneEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Event classes of the test's own: two with numbers from the tag counter (one derived from
// the other) and one with a four-character tag, which lies beyond the table's index.
class TableTestPressEvent : public KmSceneEvent {
    KM_OBJECT(TableTestPressEvent)
};
class TableTestLongPressEvent : public TableTestPressEvent {
    KM_OBJECT(TableTestLongPressEvent)
};
class TableTestTaggedEvent : public KmSceneEvent {
    KM_OBJECT(TableTestTaggedEvent)
};
class TableTestUnlistedEvent : public KmSceneEvent {
    KM_OBJECT(TableTestUnlistedEvent)
};

KM_DEFINE_CLASS(TableTestPressEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(TableTestLongPressEvent, TableTestPressEvent, 0)
KM_DEFINE_CLASS(TableTestTaggedEvent, KmSceneEvent, kmTag("TTTE"))
KM_DEFINE_CLASS(TableTestUnlistedEvent, KmSceneEvent, 0)

namespace {

class Handler {
public:
    virtual ~Handler() = default;
    virtual void press(TableTestPressEvent* event) { m_calls.push_back("press"), m_events.push_back(event); }
    virtual void longPress(TableTestLongPressEvent* event)
    {
        m_calls.push_back("longPress"), m_events.push_back(event);
    }
    void pressAgain(TableTestPressEvent* event)
    {
        m_calls.push_back("pressAgain"), m_events.push_back(event);
    }
    void tagged(TableTestTaggedEvent* event) { m_calls.push_back("tagged"), m_events.push_back(event); }

    std::vector<std::string> m_calls;
    std::vector<KmSceneEvent*> m_events;
};

class OverridingHandler : public Handler {
public:
    void press(TableTestPressEvent* event) override
    {
        m_calls.push_back("override"), m_events.push_back(event);
    }
};

using Table = KmEventVirtualTable<Handler>;

const Table& table()
{
    static const Table built{
        Table::entry<TableTestPressEvent, &Handler::press>(),
        Table::entry<TableTestLongPressEvent, &Handler::longPress>(),
        Table::entry<TableTestTaggedEvent, &Handler::tagged>(),
        // A second entry for a listed class is ignored.
        Table::entry<TableTestPressEvent, &Handler::pressAgain>(),
    };
    return built;
}

void route(Handler* handler, KmSceneEvent* event)
{
    if (Table::Call call = table().find(event->eventType()))
        call(handler, event);
}

} // namespace

TEST(KmEventVirtualTableTest, EachClassReachesItsOwnVirtualWithTheEvent)
{
    Handler handler;
    TableTestPressEvent press;
    TableTestLongPressEvent longPress;
    TableTestTaggedEvent tagged;
    route(&handler, &press);
    route(&handler, &longPress);
    route(&handler, &tagged);
    EXPECT_EQ((std::vector<std::string>{"press", "longPress", "tagged"}), handler.m_calls);
    EXPECT_EQ((std::vector<KmSceneEvent*>{&press, &longPress, &tagged}), handler.m_events);
    EXPECT_GE(TableTestTaggedEvent::staticMetaObject()->tag(), 128u)
        << "the tagged class must lie beyond the index";
}

TEST(KmEventVirtualTableTest, UnlistedClassesFindNothing)
{
    EXPECT_EQ(nullptr, table().find(TableTestUnlistedEvent::staticMetaObject()));
    EXPECT_EQ(nullptr, table().find(KmSceneEvent::staticMetaObject()));
    EXPECT_EQ(nullptr, table().find(nullptr));
    Handler handler;
    TableTestUnlistedEvent unlisted;
    route(&handler, &unlisted);
    EXPECT_TRUE(handler.m_calls.empty());
}

TEST(KmEventVirtualTableTest, TheFirstEntryOfAClassHolds)
{
    Handler handler;
    TableTestPressEvent press;
    route(&handler, &press);
    EXPECT_EQ(std::vector<std::string>{"press"}, handler.m_calls);
}

TEST(KmEventVirtualTableTest, AnOverrideRunsAsADirectCallWould)
{
    OverridingHandler handler;
    TableTestPressEvent press;
    route(&handler, &press);
    EXPECT_EQ(std::vector<std::string>{"override"}, handler.m_calls);
}
