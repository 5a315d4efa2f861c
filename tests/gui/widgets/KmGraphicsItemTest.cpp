// The dying rule over every item class of the library: whatever an item's destruction calls
// out to (change listeners of the item and of everything in it, which may run any code)
// finds the item dying, so a weak pointer to it reads null and none can be made. One row per
// registered KmGraphicsItem subclass, so a new class that calls out from its destructor
// before marking itself dying fails its row.

#include <algorithm>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmVariant.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmItemChangeListener.h"
#include "gui/scene/KmSceneObserver.h"

using namespace widgettest;

namespace {

std::vector<std::string> itemClassNames()
{
    std::vector<std::string> names;
    for (const KmMetaClass* record : KmClassRegistry::instance()->classes()) {
        if (record->inheritsFrom(KmGraphicsItem::staticMetaObject()))
            names.push_back(record->name().toUtf8().constData());
    }
    return names;
}

// Watches an item, everything in it and the scene it is in; during the item's destruction,
// every notification it gets (from the item, a descendant or the scene) checks the item
// through weak pointers.
class DyingProbe : public KmItemChangeListener, public KmSceneObserver {
public:
    DyingProbe()
        : KmItemChangeListener(Geometry | Visibility | Destroyed | Position)
    {
    }
    ~DyingProbe() override
    {
        unwatchAll();
        if (KmGraphicsScene* observed = KmSceneObserver::scene())
            observed->removeObserver(this);
    }

    void sceneChanged(int code, KmGraphicsScene*, KmGraphicsItem*) override
    {
        check("scene notification " + std::to_string(code));
    }

    void check(const std::string& what)
    {
        if (!dying)
            return;
        ++calls;
        const KmWeakPtr<KmRttiObject> madeNow(dying);
        if (!held.isNull() || !madeNow.isNull())
            failures.push_back(what);
    }

    void watchTree(KmGraphicsItem* root)
    {
        std::vector<KmGraphicsItem*> work{root};
        while (!work.empty()) {
            KmGraphicsItem* item = work.back();
            work.pop_back();
            watch(item);
            for (KmGraphicsItem* child : item->childItems())
                work.push_back(child);
        }
    }

    void itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant&, const KmVariant&) override
    {
        if (dying)
            check("notification " + std::to_string(mask) + " from "
                  + std::string(item->itemPath().toUtf8().constData()));
    }
    void attached(KmGraphicsItem*) override {}
    void detached(KmGraphicsItem*) override {}

    KmRttiObject* dying = nullptr;
    KmWeakPtr<KmRttiObject> held;
    int calls = 0;
    std::vector<std::string> failures;
};

class KmGraphicsItemDyingRuleTest : public WidgetTest, public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(KmGraphicsItemDyingRuleTest, WhatTheDestructionCallsOutToFindsTheItemDying)
{
    const KmMetaClass* record = KmClassRegistry::instance()->findClass(KmString(GetParam().c_str()));
    ASSERT_NE(record, nullptr);
    KmRttiObject* object = record->create();
    if (!object)
        GTEST_SKIP() << GetParam() << " has no factory (an abstract class)";
    KmGraphicsItem* item = kmCast<KmGraphicsItem>(object);
    ASSERT_NE(item, nullptr);
    // A child of its own, so every class has something whose destruction calls out.
    new KmGraphicsItem(item);

    // In a scene (its own, for a window), whose observers hear of its leaving.
    KmGraphicsScene scene;
    if (!item->scene())
        scene.addItem(item);
    DyingProbe probe;
    item->scene()->addObserver(&probe);
    probe.watchTree(item);
    probe.held = KmWeakPtr<KmRttiObject>(object);
    ASSERT_FALSE(probe.held.isNull());
    probe.dying = object;
    delete object;
    EXPECT_GT(probe.calls, 0) << "the destruction told the probe";
    EXPECT_TRUE(probe.failures.empty()) << GetParam() << " was not dying for: " << probe.failures.front();
}

INSTANTIATE_TEST_SUITE_P(Classes, KmGraphicsItemDyingRuleTest, ::testing::ValuesIn(itemClassNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(KmGraphicsItemDyingTableTest, HoldsEveryWidgetClass)
{
    const std::vector<std::string> names = itemClassNames();
    for (const char* expected :
         {"KmGraphicsItem", "KmWidgetItem", "KmPushButton", "KmProgressBar", "KmFrameWindow", "KmLabel",
          "KmImageWidget", "KmTitleBar", "KmGraphicsFrameItem"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
}
