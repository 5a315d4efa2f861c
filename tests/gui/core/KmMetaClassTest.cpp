#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmEvent.h"
#include "gui/core/KmMemPool.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSingleton.h"

#include "tests/gui/core/CoreTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// ---- A small class tree of our own ------------------------------------------------------

class TestShape : public KmRttiObject {
    KM_OBJECT(TestShape)
public:
    int m_sides = 0;
};

class TestCircle : public TestShape {
    KM_OBJECT(TestCircle)
public:
    double m_radius = 2.5;
};

class TestSquare : public TestShape {
    KM_OBJECT(TestSquare)
};

class TestAbstractShape : public TestShape {
    KM_OBJECT(TestAbstractShape)
public:
    virtual int area() const = 0;
};

// Same tag as TestShape: it is built but never entered in the registry.
class TestTagTwin : public KmRttiObject {
    KM_OBJECT(TestTagTwin)
};

// Ownership part first, described part second, as the timers and windows are laid out.
class TestOwnerFirst : public KmObject, public KmRttiObject {
    KM_OBJECT(TestOwnerFirst)
public:
    TestOwnerFirst() : KmObject(nullptr) {}
    int m_payload[5] = {1, 2, 3, 4, 5};
};

// Two counter-tagged classes used by one test only, so that their records are built there.
class TestOrderEventA : public KmEvent {
    KM_OBJECT(TestOrderEventA)
};
class TestOrderEventB : public KmEvent {
    KM_OBJECT(TestOrderEventB)
};

KM_DEFINE_CLASS(TestShape, KmRttiObject, kmTag("TSHP"))
KM_DEFINE_CLASS(TestCircle, TestShape, kmTag("TCRC"))
KM_DEFINE_CLASS(TestSquare, TestShape, kmTag("TSQR"))
KM_DEFINE_ABSTRACT_CLASS(TestAbstractShape, TestShape, kmTag("TABS"))
KM_DEFINE_CLASS(TestTagTwin, KmRttiObject, kmTag("TSHP"))
KM_DEFINE_CLASS(TestOwnerFirst, KmRttiObject, kmTag("TOWF"))
KM_DEFINE_CLASS(TestOrderEventA, KmEvent, 0)
KM_DEFINE_CLASS(TestOrderEventB, KmEvent, 0)
KM_REGISTER_CLASS(TestCircle)

namespace {

KmClassRegistry& registry()
{
    return *KmClassRegistry::instance();
}

DWORD runClassProbe(const std::wstring& className)
{
    std::wstring path = coretest::probePath();
    path.replace(path.rfind(L"km_core_probe.exe"), std::wstring::npos, L"km_class_probe.exe");
    std::wstring commandLine = L"\"" + path + L"\" " + className;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    coretest::Handle processHandle(process.hProcess);
    coretest::Handle threadHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        return 0xFFFFFFFE;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

} // namespace

TEST(KmMetaClassTest, TagIsFourCharactersMostSignificantFirst)
{
    EXPECT_EQ(kmTag("ITEM"), 0x4954454Du);
    EXPECT_EQ(kmTag("KROT"), 0x4B524F54u);
    EXPECT_EQ(KmRttiObject::staticMetaObject()->tag(), kmTag("KROT"));
}

TEST(KmMetaClassTest, RecordDescribesItsClass)
{
    const KmMetaClass* circle = TestCircle::staticMetaObject();
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(circle->name() == L"TestCircle");
    EXPECT_EQ(circle->base(), TestShape::staticMetaObject());
    EXPECT_EQ(circle->base()->base(), KmRttiObject::staticMetaObject());
    EXPECT_EQ(KmRttiObject::staticMetaObject()->base(), nullptr);
    EXPECT_EQ(circle->tag(), kmTag("TCRC"));
    EXPECT_EQ(circle->instanceSize(), int(sizeof(TestCircle)));
    EXPECT_NE(circle->factory(), nullptr);
    // The accessor builds the record once.
    EXPECT_EQ(TestCircle::staticMetaObject(), circle);
}

TEST(KmMetaClassTest, BuildingARecordRegistersItsWholeBaseChain)
{
    const KmMetaClass* square = TestSquare::staticMetaObject();
    EXPECT_EQ(registry().findClass(KmString("TestSquare")), square);
    EXPECT_EQ(registry().findClass(KmString("TestShape")), TestShape::staticMetaObject());
    EXPECT_EQ(registry().findClass(KmString("KmRttiObject")), KmRttiObject::staticMetaObject());
    EXPECT_EQ(registry().findClassByTag(kmTag("TSQR")), square);
}

TEST(KmMetaClassTest, CounterTagsFollowTheOrderOfFirstUse)
{
    // Records are built once per process; a repeated run of this test finds them built.
    if (registry().hasClass(KmString("TestOrderEventA")))
        GTEST_SKIP() << "the records were already built earlier in this process";
    const std::uint32_t before = KmMetaClass::lastCounterTag();
    const KmMetaClass* a = TestOrderEventA::staticMetaObject();
    const KmMetaClass* b = TestOrderEventB::staticMetaObject();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(a->tag(), before);
    EXPECT_EQ(b->tag(), a->tag() + 1);
    EXPECT_EQ(KmMetaClass::lastCounterTag(), b->tag());
    // Counter tags are small numbers, and the event base took one too.
    EXPECT_LT(b->tag(), 0x10000u);
    EXPECT_NE(KmEvent::staticMetaObject()->tag(), 0u);
    EXPECT_EQ(registry().findClassByTag(a->tag()), a);
}

TEST(KmMetaClassTest, ClassWithATakenTagIsLeftOut)
{
    const KmMetaClass* shape = TestShape::staticMetaObject();
    const KmMetaClass* twin = TestTagTwin::staticMetaObject();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->tag(), shape->tag());
    EXPECT_EQ(registry().findClassByTag(kmTag("TSHP")), shape);
    EXPECT_FALSE(registry().hasClass(KmString("TestTagTwin")));
    // Nor can it be entered by hand, under its name or another.
    const int count = registry().classCount();
    EXPECT_FALSE(registry().registerClass(twin, KmString("TestTagTwin"), kmTag("TSHP")));
    EXPECT_FALSE(registry().registerClass(twin, KmString("TestShape"), kmTag("ZZZZ")));
    EXPECT_EQ(registry().classCount(), count);
    EXPECT_EQ(registry().findClassByTag(kmTag("ZZZZ")), nullptr);
}

TEST(KmMetaClassTest, NamesAreCaseSensitive)
{
    TestShape::staticMetaObject();
    EXPECT_TRUE(registry().hasClass(KmString("TestShape")));
    EXPECT_FALSE(registry().hasClass(KmString("testshape")));
    EXPECT_EQ(registry().findClass(KmString("TESTSHAPE")), nullptr);
    EXPECT_EQ(registry().findClass(KmString("NoSuchClass")), nullptr);
}

struct IsACase {
    const char* object;
    const char* against;
    bool expected;
};

void PrintTo(const IsACase& c, std::ostream* os)
{
    *os << c.object << (c.expected ? " is a " : " is not a ") << c.against;
}

class KmMetaClassIsATest : public ::testing::TestWithParam<IsACase> {
};

TEST_P(KmMetaClassIsATest, AnswersForOwnClassAncestorsOnly)
{
    const IsACase& c = GetParam();
    // Build every record the table names.
    TestCircle::staticMetaObject();
    TestSquare::staticMetaObject();
    TestAbstractShape::staticMetaObject();
    const KmMetaClass* type = registry().findClass(KmString(c.object));
    ASSERT_NE(type, nullptr);
    KmRttiObject* object = type->create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->isA(KmString(c.against)), c.expected) << c.object << " isA " << c.against;
    const KmMetaClass* against = registry().findClass(KmString(c.against));
    EXPECT_EQ(object->isA(against), c.expected);
    delete object;
}

INSTANTIATE_TEST_SUITE_P(Table, KmMetaClassIsATest,
                         ::testing::Values(IsACase{"TestCircle", "TestCircle", true},
                                           IsACase{"TestCircle", "TestShape", true},
                                           IsACase{"TestCircle", "KmRttiObject", true},
                                           IsACase{"TestCircle", "TestSquare", false},
                                           IsACase{"TestCircle", "TestAbstractShape", false},
                                           IsACase{"TestShape", "TestCircle", false},
                                           IsACase{"TestShape", "TestShape", true},
                                           IsACase{"TestSquare", "TestCircle", false},
                                           IsACase{"TestCircle", "NotRegistered", false},
                                           IsACase{"TestCircle", "testcircle", false}));

TEST(KmMetaClassTest, SafeCastAcceptsTheClassAndItsDescendantsOnly)
{
    TestCircle circle;
    TestSquare square;
    KmRttiObject* asRoot = &circle;
    EXPECT_EQ(kmCast<TestCircle>(asRoot), &circle);
    EXPECT_EQ(kmCast<TestShape>(asRoot), &circle);
    EXPECT_EQ(kmCast<TestSquare>(asRoot), nullptr);
    EXPECT_EQ(kmCast<TestCircle>(static_cast<KmRttiObject*>(&square)), nullptr);
    EXPECT_EQ(kmCast<TestCircle>(static_cast<KmRttiObject*>(nullptr)), nullptr);
}

TEST(KmMetaClassTest, CreateMakesAPooledInstanceOfTheInstanceSize)
{
    const KmMetaClass* circle = TestCircle::staticMetaObject();
    KmRttiObject* object = registry().findClass(KmString("TestCircle"))->create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->metaObject(), circle);
    EXPECT_DOUBLE_EQ(static_cast<TestCircle*>(object)->m_radius, 2.5);
    EXPECT_TRUE(mp_isPoolBlock(object));
    EXPECT_EQ(mp_size(object), mp_classPayloadSize(mp_sizeClass(std::size_t(circle->instanceSize()))));
    delete object;

    // `new` of a library class takes the same kind of block.
    TestSquare* square = new TestSquare;
    EXPECT_TRUE(mp_isPoolBlock(square));
    delete square;
}

TEST(KmMetaClassTest, FreedInstanceGoesBackToThePool)
{
    const KmMetaClass* circle = TestCircle::staticMetaObject();
    const int sizeClass = mp_sizeClass(std::size_t(circle->instanceSize()));
    KmRttiObject* object = circle->create();
    ASSERT_NE(object, nullptr);
    const int freeWhileAlive = mp_freeBlockCount(sizeClass);
    delete object;
    EXPECT_EQ(mp_freeBlockCount(sizeClass), freeWhileAlive + 1);
    // The next allocation of that class reuses the block just freed.
    KmRttiObject* again = circle->create();
    EXPECT_EQ(again, object);
    delete again;
}

TEST(KmMetaClassTest, AbstractClassHasNoFactory)
{
    const KmMetaClass* abstract = TestAbstractShape::staticMetaObject();
    EXPECT_EQ(abstract->factory(), nullptr);
    EXPECT_EQ(abstract->create(), nullptr);
    EXPECT_TRUE(abstract->inheritsFrom(TestShape::staticMetaObject()));
}

TEST(KmMetaClassTest, OwnerFirstClassIsCreatedAsItsDescribedPart)
{
    KmRttiObject* object = TestOwnerFirst::staticMetaObject()->create();
    ASSERT_NE(object, nullptr);
    TestOwnerFirst* full = kmCast<TestOwnerFirst>(object);
    ASSERT_NE(full, nullptr);
    // The factory returned the KmRttiObject part, which is not where the block starts.
    EXPECT_NE(static_cast<void*>(object), static_cast<void*>(full));
    EXPECT_EQ(static_cast<void*>(static_cast<KmObject*>(full)), static_cast<void*>(full));
    EXPECT_TRUE(mp_isPoolBlock(full));
    EXPECT_FALSE(mp_isPoolBlock(object));
    EXPECT_EQ(full->m_payload[4], 5);
    // Deleting through the described part frees the whole block.
    const int sizeClass = mp_sizeClass(sizeof(TestOwnerFirst));
    const int freeBefore = mp_freeBlockCount(sizeClass);
    delete object;
    EXPECT_EQ(mp_freeBlockCount(sizeClass), freeBefore + 1);
}

TEST(KmMetaClassTest, InheritsFromComparesRecordsByIdentity)
{
    const KmMetaClass* circle = TestCircle::staticMetaObject();
    EXPECT_TRUE(circle->inheritsFrom(circle));
    EXPECT_TRUE(circle->inheritsFrom(KmRttiObject::staticMetaObject()));
    EXPECT_FALSE(TestShape::staticMetaObject()->inheritsFrom(circle));
    EXPECT_FALSE(circle->inheritsFrom(nullptr));
}

// Static registration must survive static linking: the probe program names no class, so
// only the registration steps linked into it can have entered these.
TEST(KmMetaClassTest, StaticRegistrationRunsBeforeMainInAProgramThatNamesNoClass)
{
    EXPECT_EQ(runClassProbe(L"KmEventSignalDispatch"), 0u);
    EXPECT_EQ(runClassProbe(L"KmRttiObject"), 0u);
    // The event base has no registration step of its own: it is built when a class that
    // derives from it is first used, which the probe never does.
    EXPECT_EQ(runClassProbe(L"KmEvent"), 1u);
    EXPECT_EQ(runClassProbe(L"NoSuchClass"), 1u);
}

// The services are destroyed by exit handlers while weak and tracked pointers in static
// storage still refer to them; the process must still end cleanly.
TEST(KmMetaClassTest, ProcessEndsCleanlyWithPointersOutlivingTheServices)
{
    EXPECT_EQ(runClassProbe(L"--exit-with-survivors"), 0u);
}

TEST(KmMetaClassTest, StaticRegistrationOfThisProgramRanBeforeTheTests)
{
    // KM_REGISTER_CLASS(TestCircle) above ran as a static constructor.
    EXPECT_TRUE(registry().hasClass(KmString("TestCircle")));
    EXPECT_TRUE(registry().hasClass(KmString("TestShape")));
    EXPECT_TRUE(registry().hasClass(KmString("KmEventSignalDispatch")));
    // A second registration step for the same class changes nothing.
    const int count = registry().classCount();
    EXPECT_TRUE(KmClassRegistry::registerAtStartup("TestCircle", &TestCircle::staticMetaObject));
    EXPECT_EQ(registry().classCount(), count);
}

// ---- Singletons ---------------------------------------------------------------------------

namespace {

std::atomic<int> g_servicesBuilt{0};
std::atomic<int> g_servicesDestroyed{0};

class TestService : public KmPoolAllocated {
public:
    TestService()
    {
        ++g_servicesBuilt;
        // Widen the window in which other threads also find the slot empty.
        Sleep(20);
    }
    ~TestService() { ++g_servicesDestroyed; }
};

} // namespace

TEST(KmMetaClassTest, SingletonRaceKeepsOneInstanceAndDestroysTheLosers)
{
    constexpr int kThreads = 8;
    std::vector<TestService*> seen(kThreads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = KmSingleton<TestService>::instance();
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    TestService* winner = KmSingleton<TestService>::existing();
    ASSERT_NE(winner, nullptr);
    for (TestService* s : seen)
        EXPECT_EQ(s, winner);
    EXPECT_GE(g_servicesBuilt.load(), 1);
    EXPECT_EQ(g_servicesBuilt.load() - g_servicesDestroyed.load(), 1);
    // Later calls return the same instance without building another.
    const int built = g_servicesBuilt.load();
    EXPECT_EQ(KmSingleton<TestService>::instance(), winner);
    EXPECT_EQ(g_servicesBuilt.load(), built);
}

TEST(KmMetaClassTest, SingletonAskedForAfterItsExitHandlerIsRefused)
{
    // Building the service again at exit would leave an empty instance nobody destroys.
    const coretest::ProbeResult result = coretest::runProbe(L"singleton-after-exit");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 20u) << "21: rebuilt, 22: built other than once";
    EXPECT_NE(result.output.find("Debug: KmSingleton: asked for after the exit handler destroyed it:"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("ProbeService"), std::string::npos) << result.output;
}
