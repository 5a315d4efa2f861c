#include "gui/core/KmVariant.h"

#include "gui/core/KmMemPool.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmRttiObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>

namespace {

// ---- Which pointers convert -------------------------------------------------------------------

// A class known only by its declaration, as the graphics item is to code that passes item
// pointers around.
class ForwardDeclaredItem;
class DerivedObject : public KmRttiObject {};

// Exactly KmRttiObject* converts; every other pointer is refused at compile time instead of
// silently becoming a bool.
static_assert(std::is_convertible<KmRttiObject*, KmVariant>::value, "an object pointer converts");
static_assert(!std::is_constructible<KmVariant, const KmRttiObject*>::value, "const objects are refused");
static_assert(!std::is_constructible<KmVariant, DerivedObject*>::value, "derived objects go through fromObject");
static_assert(!std::is_constructible<KmVariant, KmObject*>::value, "KmObject is not a described object");
static_assert(!std::is_constructible<KmVariant, ForwardDeclaredItem*>::value, "incomplete classes are refused");
static_assert(!std::is_constructible<KmVariant, const ForwardDeclaredItem*>::value, "and their const form");
static_assert(!std::is_constructible<KmVariant, void*>::value, "untyped pointers are refused");
static_assert(!std::is_constructible<KmVariant, int*>::value, "pointers to numbers are refused");
static_assert(!std::is_constructible<KmVariant, void (*)()>::value, "function pointers are refused");
// The real overloads still win: literals become strings, values stay values.
static_assert(std::is_convertible<const char*, KmVariant>::value, "8-bit text converts");
static_assert(std::is_convertible<const wchar_t*, KmVariant>::value, "wide text converts");
static_assert(std::is_convertible<bool, KmVariant>::value, "bool converts");

TEST(KmVariantTest, FromObjectHoldsTheObjectReference)
{
    DerivedObject object;
    const KmVariant v = KmVariant::fromObject(&object);
    EXPECT_EQ(KmVariant::Object, v.type());
    EXPECT_FALSE(v.isNull());
    bool ok = false;
    EXPECT_EQ(static_cast<KmRttiObject*>(&object), v.toObject(&ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(v.toBool(&ok)) << "an object is not a bool";
    EXPECT_FALSE(ok);
    const KmVariant none = KmVariant::fromObject(nullptr);
    EXPECT_EQ(KmVariant::Object, none.type());
    EXPECT_EQ(nullptr, none.toObject());
    const KmVariant direct(static_cast<KmRttiObject*>(&object));
    EXPECT_TRUE(direct == v);
}

TEST(KmVariantTest, DefaultHasNoValueAndIsNull)
{
    const KmVariant v;
    EXPECT_EQ(KmVariant::Invalid, v.type());
    EXPECT_TRUE(v.isNull());
    EXPECT_FALSE(v.isValid());
    EXPECT_FALSE(v.ownerFlag());
}

// Every setter stores its type, clears the null flag and leaves the owner flag alone; every
// getter of another type fails with its default.
TEST(KmVariantTest, EachTypeRoundTripsThroughItsSetterAndGetter)
{
    KmVariant v;
    v.setOwnerFlag(true);
    auto check = [&](KmVariant::Type expected) {
        EXPECT_EQ(expected, v.type());
        EXPECT_FALSE(v.isNull()) << expected;
        EXPECT_TRUE(v.ownerFlag()) << expected;
        v.clear();
        EXPECT_TRUE(v.isNull());
        EXPECT_TRUE(v.ownerFlag()) << "clear keeps the owner flag";
    };
    bool ok = false;
    v.setInt8(-5);
    EXPECT_EQ(-5, v.toInt8(&ok));
    EXPECT_TRUE(ok);
    check(KmVariant::Int8);
    v.setUInt8(200);
    EXPECT_EQ(200, v.toUInt8(&ok));
    EXPECT_TRUE(ok);
    check(KmVariant::UInt8);
    v.setBool(true);
    EXPECT_TRUE(v.toBool(&ok));
    EXPECT_TRUE(ok);
    check(KmVariant::Bool);
    v.setInt(-70000);
    EXPECT_EQ(-70000, v.toInt(&ok));
    check(KmVariant::Int);
    v.setUInt(0x80000001u);
    EXPECT_EQ(0x80000001u, v.toUInt(&ok));
    check(KmVariant::UInt);
    v.setDouble(0.25);
    EXPECT_EQ(0.25, v.toDouble(&ok));
    check(KmVariant::Double);
    v.setFloat(1.5f);
    EXPECT_EQ(1.5f, v.toFloat(&ok));
    check(KmVariant::Float);
    v.setInt64(-(1LL << 40));
    EXPECT_EQ(-(1LL << 40), v.toInt64(&ok));
    check(KmVariant::Int64);
    v.setUInt64(1ULL << 63);
    EXPECT_EQ(1ULL << 63, v.toUInt64(&ok));
    check(KmVariant::UInt64);
    auto* object = reinterpret_cast<KmRttiObject*>(0x1000);
    v.setObject(object);
    EXPECT_EQ(object, v.toObject(&ok));
    check(KmVariant::Object);
    v.setRectF(KmRectF(1, 2, 3, 4));
    EXPECT_EQ(KmRectF(1, 2, 3, 4), v.toRectF(&ok));
    check(KmVariant::RectF);
    v.setRect(KmRect(1, 2, 3, 4));
    EXPECT_EQ(KmRect(1, 2, 3, 4), v.toRect(&ok));
    check(KmVariant::Rect);
    v.setPointF(KmPointF(0.5, -0.5));
    EXPECT_EQ(KmPointF(0.5, -0.5), v.toPointF(&ok));
    check(KmVariant::PointF);
    v.setPoint(KmPoint(7, 8));
    EXPECT_EQ(KmPoint(7, 8), v.toPoint(&ok));
    check(KmVariant::Point);
    v.setSizeF(KmSizeF(9.5, 10));
    EXPECT_EQ(KmSizeF(9.5, 10), v.toSizeF(&ok));
    check(KmVariant::SizeF);
    v.setSize(KmSize(11, 12));
    EXPECT_EQ(KmSize(11, 12), v.toSize(&ok));
    check(KmVariant::Size);
    v.setString(KmString(L"text"));
    EXPECT_EQ(KmString(L"text"), v.toString(&ok));
    check(KmVariant::String);
    KmVariant::Quadruple q;
    q.values[0] = 1;
    q.values[3] = -4;
    v.setQuadruple(q);
    EXPECT_TRUE(q == v.toQuadruple(&ok));
    check(KmVariant::Quad);
}

TEST(KmVariantTest, FailedGettersReturnDefaults)
{
    const KmVariant rect(KmRect(1, 2, 3, 4));
    bool ok = true;
    const KmRectF asRectF = rect.toRectF(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, asRectF.x());
    EXPECT_EQ(0, asRectF.width());

    const KmVariant number(3.5);
    ok = true;
    const KmRect asRect = number.toRect(&ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(asRect.isNull());
    EXPECT_EQ(KmRect::fromEdges(0, 0, -1, -1), asRect);
    ok = true;
    EXPECT_EQ(0, number.toInt(&ok));
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(number.toString(&ok).isNull());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(nullptr, number.toObject(&ok));
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(0.0f, number.toFloat(&ok)) << "a double is not a float";
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(KmPointF() == KmVariant(KmPoint(1, 1)).toPointF(&ok));
    EXPECT_FALSE(ok);
}

TEST(KmVariantTest, TextLiteralsBecomeStrings)
{
    EXPECT_EQ(KmVariant::String, KmVariant("abc").type());
    EXPECT_EQ(KmString(L"abc"), KmVariant("abc").toString());
    EXPECT_EQ(KmVariant::String, KmVariant(L"abc").type());
}

struct NumericCase {
    KmVariant value;
    double asDouble;
    int asInt;
    // Whether the reading should report success; both readings give 0 where it is false.
    bool ok;
};

TEST(KmVariantTest, NumericReadingsOfEveryType)
{
    KmVariant i8;
    i8.setInt8(-3);
    KmVariant u8;
    u8.setUInt8(250);
    const NumericCase cases[] = {
        {i8, -3, -3, true},
        {u8, 250, 250, true},
        {KmVariant(true), 1, 1, true},
        {KmVariant(-7), -7, -7, true},
        {KmVariant(7u), 7, 7, true},
        {KmVariant(2.75), 2.75, 2, true},
        {KmVariant(-2.75), -2.75, -2, true},
        {KmVariant(1e20), 1e20, 2147483647, true},
        {KmVariant(0.5f), 0.5, 0, true},
        {KmVariant(-(1LL << 33) - 5), -8589934597.0, -5, true},
        {KmVariant(10ULL), 10, 10, true},
        {KmVariant(KmString(L"12")), 0, 0, false},
        {KmVariant(KmRectF(1, 1, 1, 1)), 0, 0, false},
        {KmVariant(), 0, 0, false},
    };
    for (const NumericCase& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(c.asDouble, c.value.asDouble(&ok)) << c.value.type();
        EXPECT_EQ(c.ok, ok) << c.value.type();
        ok = !c.ok;
        EXPECT_EQ(c.asInt, c.value.asInt(&ok)) << c.value.type();
        EXPECT_EQ(c.ok, ok) << c.value.type();
    }
}

// ---- Assignment ----------------------------------------------------------------------------

TEST(KmVariantTest, AssigningSameHeapTypeReusesTargetCopy)
{
    KmVariant target(KmRectF(0, 0, 1, 1));
    const KmVariant source(KmRectF(5, 6, 7, 8));
    const int rectClass = mp_sizeClass(sizeof(KmRectF));
    const int freeBefore = mp_freeBlockCount(rectClass);
    target = source;
    EXPECT_EQ(freeBefore, mp_freeBlockCount(rectClass)) << "no block taken or given back";
    EXPECT_EQ(KmRectF(5, 6, 7, 8), target.toRectF());
    EXPECT_EQ(KmRectF(5, 6, 7, 8), source.toRectF());

    KmVariant other(3);
    other = source;
    EXPECT_EQ(freeBefore - 1, mp_freeBlockCount(rectClass)) << "a target of another type gets its own copy";
    EXPECT_EQ(KmRectF(5, 6, 7, 8), other.toRectF());
}

TEST(KmVariantTest, AssignmentTakesTypeAndNullFlagButKeepsOwnerFlag)
{
    KmVariant target(KmString(L"old"));
    target.setOwnerFlag(true);
    KmVariant source(42);
    source.setNull();
    target = source;
    EXPECT_EQ(KmVariant::Int, target.type());
    EXPECT_TRUE(target.isNull());
    EXPECT_TRUE(target.ownerFlag());
    EXPECT_EQ(42, target.toInt());

    KmVariant plain;
    KmVariant flagged(1);
    flagged.setOwnerFlag(true);
    plain = flagged;
    EXPECT_FALSE(plain.ownerFlag());
    EXPECT_FALSE(plain.isNull());
}

TEST(KmVariantTest, SelfAssignmentChangesNothing)
{
    KmVariant v(KmString(L"same"));
    const KmVariant& alias = v;
    v = alias;
    EXPECT_EQ(KmString(L"same"), v.toString());
}

TEST(KmVariantTest, StringsAreSharedByAssignment)
{
    const KmString text(L"shared");
    KmVariant a(text);
    KmVariant b;
    b = a;
    EXPECT_TRUE(b.toString().isSharedWith(text));
    KmVariant c(KmString(L"other"));
    c = a;
    EXPECT_TRUE(c.toString().isSharedWith(text));
}

// A variant assignment that changes the type must free the old heap copy: the block goes back
// to its size class of the pool.
struct HeapTypeCase {
    const char* name;
    std::size_t heapBytes; // size of the heap copy
    std::function<KmVariant()> make;
};

void PrintTo(const HeapTypeCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmVariantHeapTypeTest : public ::testing::TestWithParam<HeapTypeCase> {};

TEST_P(KmVariantHeapTypeTest, AssignmentOfAnotherTypeFreesTheOldCopy)
{
    const HeapTypeCase& c = GetParam();
    const int heapClass = mp_sizeClass(c.heapBytes);
    // The other heap type lives in another size class, so that its copy cannot hide a leak.
    const KmVariant otherHeap = c.heapBytes == sizeof(KmRectF) ? KmVariant(KmPoint(1, 2)) : KmVariant(KmRectF(1, 2, 3, 4));
    ASSERT_NE(mp_sizeClass(otherHeap.type() == KmVariant::Point ? sizeof(KmPoint) : sizeof(KmRectF)), heapClass);
    const KmVariant sources[] = {KmVariant(7), KmVariant(), otherHeap};
    for (const KmVariant& source : sources) {
        KmVariant v = c.make();
        const int held = mp_freeBlockCount(heapClass);
        v = source;
        EXPECT_EQ(held + 1, mp_freeBlockCount(heapClass)) << "assigning type " << source.type();
        EXPECT_EQ(source.type(), v.type());
        EXPECT_TRUE(v == source);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HeapTypes, KmVariantHeapTypeTest,
    ::testing::Values(HeapTypeCase{"RectF", sizeof(KmRectF), [] { return KmVariant(KmRectF(1, 2, 3, 4)); }},
                      HeapTypeCase{"Rect", sizeof(KmRect), [] { return KmVariant(KmRect(1, 2, 3, 4)); }},
                      HeapTypeCase{"PointF", sizeof(KmPointF), [] { return KmVariant(KmPointF(1, 2)); }},
                      HeapTypeCase{"Point", sizeof(KmPoint), [] { return KmVariant(KmPoint(1, 2)); }},
                      HeapTypeCase{"SizeF", sizeof(KmSizeF), [] { return KmVariant(KmSizeF(1, 2)); }},
                      HeapTypeCase{"Size", sizeof(KmSize), [] { return KmVariant(KmSize(1, 2)); }},
                      HeapTypeCase{"String", sizeof(KmString), [] { return KmVariant(KmString(L"text")); }},
                      HeapTypeCase{"Quad", sizeof(KmVariant::Quadruple), [] { return KmVariant(KmVariant::Quadruple{{1, 2, 3, 4}}); }}),
    [](const ::testing::TestParamInfo<HeapTypeCase>& info) { return std::string(info.param.name); });

TEST(KmVariantTest, AssignmentOfAnotherTypeReleasesTheHeldString)
{
    // Held by a variant the string's block is shared; once the variant takes another type,
    // the string is its block's only holder again and writing to it copies nothing.
    KmString text(L"held by a variant");
    KmVariant v(text);
    ASSERT_TRUE(v.toString().isSharedWith(text));
    v = KmVariant(3.5);
    const wchar_t* before = text.constData();
    ASSERT_NE(nullptr, text.data());
    EXPECT_EQ(before, text.constData()) << "the block was exclusive: the variant let go of it";
}

TEST(KmVariantTest, SettersReleasePreviousHeapCopies)
{
    const int rectClass = mp_sizeClass(sizeof(KmRectF));
    KmVariant v(KmRectF(1, 1, 1, 1));
    const int freeWhileHeld = mp_freeBlockCount(rectClass);
    v.setInt(3);
    EXPECT_EQ(freeWhileHeld + 1, mp_freeBlockCount(rectClass));
    v.setRectF(KmRectF(2, 2, 2, 2));
    v.setRectF(KmRectF(3, 3, 3, 3));
    EXPECT_EQ(freeWhileHeld, mp_freeBlockCount(rectClass)) << "the second setter freed the first copy";
}

TEST(KmVariantTest, CopiesCompareEqual)
{
    const KmVariant values[] = {KmVariant(1), KmVariant(KmRect(1, 2, 3, 4)), KmVariant(KmString(L"x")),
                                KmVariant(KmSizeF(1, 2)), KmVariant(2.0)};
    for (const KmVariant& v : values) {
        const KmVariant copy(v);
        EXPECT_TRUE(copy == v) << v.type();
        EXPECT_FALSE(copy != v) << v.type();
    }
    EXPECT_FALSE(KmVariant(1) == KmVariant(1u));
    EXPECT_FALSE(KmVariant(KmRectF(0, 0, 1, 1)) == KmVariant(KmRectF(0, 0, 1, 2)));
}

} // namespace
