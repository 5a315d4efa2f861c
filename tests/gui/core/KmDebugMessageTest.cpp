/*
 * Checks how a debug message builds its text and where that text goes. The fixture swaps in a
 * handler that records level and text, so its tests see what is sent when the message is
 * destroyed. The output tests instead run a child process with the default outputs and read its
 * debug strings or console text.
 */
#include "gui/core/KmDebugMessage.h"

#include "tests/gui/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The handler is a plain function with no fixture to write to, so both sides share this list;
// SetUp empties it.
std::vector<std::pair<int, std::wstring>>& captured()
{
    static std::vector<std::pair<int, std::wstring>> messages;
    return messages;
}

void capture(int level, const KmString& text)
{
    captured().emplace_back(level, std::wstring(text.constData(), text.length()));
}

class KmDebugMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        captured().clear();
        // setHandler returns the handler it replaces, which TearDown puts back so that later tests
        // do not keep recording here.
        m_previous = KmDebugMessage::setHandler(capture);
    }
    void TearDown() override { KmDebugMessage::setHandler(m_previous); }

    KmDebugMessage::Handler m_previous = nullptr;
};

TEST_F(KmDebugMessageTest, EveryItemIsFollowedByOneBlank)
{
    // The temporary dies at the end of this statement, so the message has already been sent when
    // the next line looks for it.
    KmDebugMessage(0) << "KmFile::open:" << KmString(L"x.txt") << 42 << -7 << 3u << 2.5 << true << 'c'
                      << L"wide" << 10000000000LL;
    ASSERT_EQ(1u, captured().size());
    EXPECT_EQ(0, captured()[0].first);
    EXPECT_EQ(L"KmFile::open: x.txt 42 -7 3 2.5 true c wide 10000000000 ", captured()[0].second);
}

TEST_F(KmDebugMessageTest, MessageIsSentOnlyWhenDestroyed)
{
    {
        KmDebugMessage message(3);
        message << "one";
        EXPECT_TRUE(captured().empty());
        message << "two";
        EXPECT_EQ(L"one two ", std::wstring(message.text().constData()));
    }
    ASSERT_EQ(1u, captured().size());
    EXPECT_EQ(3, captured()[0].first);
    EXPECT_EQ(L"one two ", captured()[0].second);
}

TEST_F(KmDebugMessageTest, NullTextsAndPointers)
{
    // A null text adds nothing but still gets its blank, hence the two leading blanks before the
    // pointer.
    KmDebugMessage() << static_cast<const char*>(nullptr) << KmString() << reinterpret_cast<const void*>(0x1234ABCD);
    ASSERT_EQ(1u, captured().size());
    EXPECT_EQ(L"  0x1234ABCD ", captured()[0].second);
}

TEST(KmDebugMessageOutputTest, DebuggerReceivesTextWithLineFeed)
{
    const coretest::ProbeResult result = coretest::runProbe(L"debug", true);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(0u, result.exitCode);
    bool found = false;
    // Other debug strings may arrive from the child too, so one exact match anywhere in the list
    // is enough.
    for (const std::string& text : result.debugStrings)
        found = found || text == "probe 42 text \n";
    EXPECT_TRUE(found) << "debug strings seen: " << result.debugStrings.size();
}

TEST(KmDebugMessageOutputTest, ConsoleOutputCarriesDebugPrefix)
{
    const coretest::ProbeResult result = coretest::runProbe(L"debug");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(0u, result.exitCode);
    // The C runtime's text mode may turn the line feed into CR LF on the way out.
    EXPECT_TRUE(result.output == "Debug: probe 42 text \n" || result.output == "Debug: probe 42 text \r\n")
        << result.output;
}

} // namespace
