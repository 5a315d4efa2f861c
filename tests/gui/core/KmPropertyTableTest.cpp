/*
 * Checks that a property name reaches either a typed accessor in a class table or a value stored
 * on the single object. TestItem is the root class with "opacity", TestBox adds "flash" in a table
 * of its own, and TestPlainBox adds no table. Lookup goes from the class's own table to its base's
 * and ends at the dynamic properties. Two file-wide counters record how often each class fills its
 * table.
 */
#include "gui/core/KmPropertyTable.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmVariant.h"

#include <gtest/gtest.h>

namespace {

// No test resets these counters, so they cover the whole process run, not one test.
int g_itemRegistrations = 0;
int g_boxRegistrations = 0;

} // namespace

// Shaped like the graphics item: it holds the dynamic properties and declares "opacity".
class TestItem : public KmRttiObject {
    // The root form takes no base class, while a subclass names its base in KM_DEFINE_PROPERTIES
    // so that lookup can continue there.
    KM_PROPERTIES_ROOT(TestItem)
public:
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

private:
    double m_opacity = 1.0;
    KmDynamicProperties m_dynamicProperties;
};

// Shaped like the message box: a subclass with a table of its own.
class TestBox : public TestItem {
    KM_PROPERTIES(TestBox)
public:
    int flash() const { return m_flash; }
    void setFlash(int flash) { m_flash = flash; }

private:
    int m_flash = 0;
};

// A subclass without a table: it sees what its base declares.
class TestPlainBox : public TestItem {
};

KM_DEFINE_PROPERTIES_ROOT(TestItem)
KM_DEFINE_PROPERTIES(TestBox, TestItem)

void TestItem::registerOwnProperties(KmPropertyTable& table)
{
    ++g_itemRegistrations;
    // The getter and setter types fix the property type: opacity() returns double, so reading the
    // property gives a Double variant.
    table.registerProperty("opacity", kmPropertyAccessor(&TestItem::opacity, &TestItem::setOpacity));
}

void TestBox::registerOwnProperties(KmPropertyTable& table)
{
    ++g_boxRegistrations;
    table.registerProperty("flash", kmPropertyAccessor(&TestBox::flash, &TestBox::setFlash));
}

TEST(KmPropertyTableTest, TableNameGoesThroughTheAccessor)
{
    TestItem item;
    item.setProperty("opacity", KmVariant(0.25));
    EXPECT_DOUBLE_EQ(item.opacity(), 0.25);
    // Changing the member directly and then reading by name shows that the table holds no copy of
    // the value; the 0.25 set earlier is gone.
    item.setOpacity(0.75);
    KmVariant value = item.property("opacity");
    EXPECT_EQ(value.type(), KmVariant::Double);
    EXPECT_DOUBLE_EQ(value.toDouble(), 0.75);
    EXPECT_TRUE(item.hasProperty("opacity"));
}

TEST(KmPropertyTableTest, SetterConvertsTheValueToThePropertyType)
{
    TestBox box;
    box.setProperty("opacity", KmVariant(0));
    EXPECT_DOUBLE_EQ(box.opacity(), 0.0);
    // The setter takes an int, so 2.9 is cut to 2, not rounded to 3. The value then reads back as
    // Int, although a double was passed in.
    box.setProperty("flash", KmVariant(2.9));
    EXPECT_EQ(box.flash(), 2);
    KmVariant flash = box.property("flash");
    EXPECT_EQ(flash.type(), KmVariant::Int);
    EXPECT_EQ(flash.toInt(), 2);
}

TEST(KmPropertyTableTest, OtherNamesAreDynamicPropertiesOfTheObject)
{
    TestItem item;
    TestItem other;
    EXPECT_FALSE(item.hasProperty("colour"));
    item.setProperty("colour", KmVariant("red"));
    EXPECT_TRUE(item.hasProperty("colour"));
    EXPECT_TRUE(item.property("colour").toString() == L"red");
    // Setting a dynamic name again replaces both value and type, since no accessor fixes the type
    // as one does for "flash".
    item.setProperty("colour", KmVariant(7));
    EXPECT_EQ(item.property("colour").type(), KmVariant::Int);
    EXPECT_EQ(item.property("colour").toInt(), 7);
    // Dynamic properties belong to the object, not the class.
    EXPECT_FALSE(other.hasProperty("colour"));
    EXPECT_FALSE(TestItem::propertyTable()->contains("colour"));
    // Nor do they shadow the table.
    EXPECT_DOUBLE_EQ(item.opacity(), 1.0);
}

TEST(KmPropertyTableTest, NameNeverSetReadsAsANullVariant)
{
    TestBox box;
    // Reading an unknown name must not create it: hasProperty is still false afterwards.
    KmVariant value = box.property("neverSet");
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(value.type(), KmVariant::Invalid);
    EXPECT_FALSE(box.hasProperty("neverSet"));
}

TEST(KmPropertyTableTest, SubclassConsultsItsOwnTableThenItsBase)
{
    TestBox box;
    EXPECT_TRUE(box.hasProperty("flash"));
    EXPECT_TRUE(box.hasProperty("opacity"));
    box.setProperty("opacity", KmVariant(0.5));
    EXPECT_DOUBLE_EQ(box.opacity(), 0.5);
    // "label" is in neither table, so it passes both and is stored on the object.
    box.setProperty("label", KmVariant("ok"));
    EXPECT_TRUE(box.hasProperty("label"));
    // The base class knows nothing of the subclass's table.
    TestItem item;
    EXPECT_FALSE(item.hasProperty("flash"));
    // On a plain TestItem "flash" is just another dynamic name. The object stores 3 without adding
    // the name to the class table.
    item.setProperty("flash", KmVariant(3));
    EXPECT_EQ(item.property("flash").toInt(), 3);
    EXPECT_FALSE(TestItem::propertyTable()->contains("flash"));
}

TEST(KmPropertyTableTest, SubclassWithoutATableUsesItsBaseOperations)
{
    TestPlainBox plain;
    plain.setProperty("opacity", KmVariant(0.125));
    EXPECT_DOUBLE_EQ(plain.opacity(), 0.125);
    EXPECT_FALSE(plain.hasProperty("flash"));
}

TEST(KmPropertyTableTest, OperationsThroughTheBaseReachTheSubclassTable)
{
    TestBox box;
    TestItem* asItem = &box;
    // The call is made through a TestItem pointer but must follow the object's real class. If it
    // stopped at TestItem's table, 5 would become a dynamic property and box.flash() would stay 0.
    asItem->setProperty("flash", KmVariant(5));
    EXPECT_EQ(box.flash(), 5);
    EXPECT_EQ(asItem->property("flash").toInt(), 5);
}

TEST(KmPropertyTableTest, EachClassRegistersItsAccessorsOncePerProcess)
{
    TestBox box;
    TestItem item;
    // Uses both classes several times before the counters are read, so the test also works when it
    // runs alone and no earlier test has caused the tables to be filled.
    box.property("flash");
    box.setProperty("flash", KmVariant(1));
    item.hasProperty("opacity");
    box.hasProperty("opacity");
    EXPECT_EQ(g_itemRegistrations, 1);
    EXPECT_EQ(g_boxRegistrations, 1);
    // Each table holds only the names its own class registered; "opacity" is not copied into the
    // TestBox table, which is why its count is 1 and not 2.
    EXPECT_EQ(TestItem::propertyTable()->count(), 1);
    EXPECT_EQ(TestBox::propertyTable()->count(), 1);
    EXPECT_NE(TestItem::propertyTable(), TestBox::propertyTable());
}

TEST(KmPropertyTableTest, TableRefusesADuplicateNameAndANullAccessor)
{
    // A table built by hand works apart from any class, so refusals can be tried without
    // disturbing the shared ones.
    KmPropertyTable table;
    EXPECT_TRUE(table.registerProperty("opacity", kmPropertyAccessor(&TestItem::opacity, &TestItem::setOpacity)));
    EXPECT_FALSE(table.registerProperty("opacity", kmPropertyAccessor(&TestItem::opacity, &TestItem::setOpacity)));
    EXPECT_FALSE(table.registerProperty("other", nullptr));
    EXPECT_EQ(table.count(), 1);
    // Names are case-sensitive, and a name that is not found gives a null accessor.
    EXPECT_EQ(table.accessor("Opacity"), nullptr);
}
