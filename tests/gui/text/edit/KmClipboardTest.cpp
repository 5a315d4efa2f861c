/*
 * Checks copying and pasting between KmClipboard and a second party, clipboardpeer, which reads,
 * writes or holds the same system clipboard. Text goes one way per case: set here and read by the
 * peer, or written by the peer and read here, so an error cannot cancel itself out in a round
 * trip. The later cases cover the clipboard's own window: which thread may make it, how it counts
 * foreign changes, and that it goes with the application.
 */
#include "gui/text/edit/KmClipboard.h"

#include <memory>
#include <string>
#include <thread>

#include "ClipboardPeer.h"
#include "gui/app/KmApplication.h"
#include "tests/support/TestMessageLoop.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

// The length is passed on, so a NUL inside the text would reach the comparison instead of quietly
// ending it.
std::wstring toStd(const KmString& text)
{
    return std::wstring(text.constData(), static_cast<size_t>(text.length()));
}

KmString fromStd(const std::wstring& text)
{
    return KmString(text.c_str(), static_cast<int>(text.size()));
}

// The clipboard is the session's: these cases run in the lanes, one at a time there.
class KmClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application comes before the request for the clipboard; resetting it destroys the
        // clipboard's window, so no window is carried over to the next case.
        m_app = std::make_unique<KmApplication>();
        m_clipboard = KmClipboard::instance();
        ASSERT_NE(m_clipboard, nullptr);
    }
    void TearDown() override { m_app.reset(); }

    std::unique_ptr<KmApplication> m_app;
    KmClipboard* m_clipboard = nullptr;
};
QX_SUITE(KmClipboardTest, PREFIX_STATE);

TEST_F(KmClipboardTest, AnotherProgramReadsWhatWeCopy)
{
    // Covers a character outside the BMP (two UTF-16 units), a CR LF pair and a tab, which have to
    // arrive unchanged.
    const std::wstring text = L"卸载 QX \U0001F600 a\r\nb\tc";
    ASSERT_TRUE(m_clipboard->setClipboardText(fromStd(text)));
    // Starts at a value other than the expected 0, so a read that never sets it fails.
    int code = -1;
    EXPECT_EQ(clipboardpeer::read(&code), text);
    EXPECT_EQ(code, 0);
}

TEST_F(KmClipboardTest, WeReadWhatAnotherProgramCopies)
{
    const std::wstring text = L"语音 \U0001F600 xyz";
    ASSERT_TRUE(clipboardpeer::write(text));
    EXPECT_EQ(toStd(m_clipboard->clipboardText()), text);
}

TEST_F(KmClipboardTest, AnsiTextIsDecodedWithTheCodePage)
{
    // Byte 0xE9 is é in Windows-1252, so the expected text presumes a code page that maps it to
    // U+00E9.
    ASSERT_TRUE(clipboardpeer::writeAnsi("caf\xE9"));
    // Windows gives CF_UNICODETEXT for CF_TEXT by its own conversion, so either path reads
    // the same text.
    EXPECT_EQ(toStd(m_clipboard->clipboardText()), std::wstring(L"caf\u00E9"));
}

TEST_F(KmClipboardTest, CopyWhileAnotherProgramHoldsTheClipboardFailsAndChangesNothing)
{
    ASSERT_TRUE(clipboardpeer::write(L"before"));
    clipboardpeer::Holder holder;
    ASSERT_TRUE(holder.isHolding());
    // While the holder has the clipboard open both directions fail: the copy returns false and the
    // read gives an empty text, not an older one.
    EXPECT_FALSE(m_clipboard->setClipboardText(KmString(L"after")));
    EXPECT_TRUE(m_clipboard->clipboardText().isEmpty());
    holder.release();
    EXPECT_EQ(clipboardpeer::read(), L"before");
    // And once it lets go, we copy again.
    EXPECT_TRUE(m_clipboard->setClipboardText(KmString(L"after")));
    EXPECT_EQ(clipboardpeer::read(), L"after");
}

TEST_F(KmClipboardTest, EmptyTextEmptiesTheClipboard)
{
    ASSERT_TRUE(clipboardpeer::write(L"something"));
    EXPECT_TRUE(m_clipboard->setClipboardText(KmString()));
    int code = -1;
    clipboardpeer::read(&code);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(m_clipboard->clipboardText().isEmpty());
}

TEST_F(KmClipboardTest, ReadsNoMoreThanAsked)
{
    // A megabyte of text: a 256-unit edit must not take it whole.
    std::wstring big(1 << 19, L'x');
    // Every seventh unit gets a letter that depends on its index (0 gives a, 7 gives h, 14 gives
    // o), so text taken from the wrong place would not compare equal.
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<wchar_t>(L'a' + i % 26);
    ASSERT_TRUE(clipboardpeer::write(big));
    const KmString read = m_clipboard->clipboardText(256);
    EXPECT_EQ(read.length(), 256);
    EXPECT_EQ(toStd(read), big.substr(0, 256));
    // Without a limit the whole 524288 units come back.
    EXPECT_EQ(m_clipboard->clipboardText().length(), static_cast<int>(big.size()));
}

// A text, a limit in UTF-16 units and what is left. In "ab\U0001F600cd" a limit of 3 would end
// between the two halves of the pair, so "ab" is expected; 4 takes the pair whole. A limit of 0
// gives nothing, and -1 means no limit.
struct CutCase {
    const wchar_t* text;
    int maxUnits;
    const wchar_t* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CutCase.
void PrintTo(const CutCase& row, std::ostream* out)
{
    *out << "max " << row.maxUnits << " of " << ::testing::PrintToString(std::wstring(row.text));
}

class KmClipboardCutTest : public KmClipboardTest, public ::testing::WithParamInterface<CutCase> {};
QX_SUITE(KmClipboardCutTest, PREFIX_STATE);

TEST_P(KmClipboardCutTest, StopsAtTheLimitOrNulWithoutSplittingAPair)
{
    ASSERT_TRUE(clipboardpeer::write(GetParam().text));
    EXPECT_EQ(toStd(m_clipboard->clipboardText(GetParam().maxUnits)), std::wstring(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, KmClipboardCutTest,
                         ::testing::Values(CutCase{L"ab\U0001F600cd", 3, L"ab"}, CutCase{L"ab\U0001F600cd", 4, L"ab\U0001F600"},
                                           CutCase{L"ab\U0001F600", 4, L"ab\U0001F600"}, CutCase{L"abc", 0, L""},
                                           CutCase{L"abc", -1, L"abc"}, CutCase{L"abc", 10, L"abc"}));

TEST_F(KmClipboardTest, TextEndsAtItsFirstNul)
{
    // The length 7 is given because a std::wstring made from the bare literal would already end at
    // the NUL.
    ASSERT_TRUE(clipboardpeer::write(std::wstring(L"abc\0def", 7)));
    EXPECT_EQ(toStd(m_clipboard->clipboardText()), std::wstring(L"abc"));
}

TEST_F(KmClipboardTest, TheWindowHearsOfAnotherProgramsCopies)
{
    ASSERT_NE(m_clipboard->window(), nullptr);
    // Taken once the window exists, so that the peer's write is what raises the count. The notice
    // arrives as a message, hence the loop.
    const int before = m_clipboard->changeCount();
    ASSERT_TRUE(clipboardpeer::write(L"news"));
    EXPECT_TRUE(runMessageLoopUntil([&] { return m_clipboard->changeCount() > before; }, 3000));
}

TEST_F(KmClipboardTest, TheWindowIsMadeOnTheGuiThreadOnly)
{
    // Drops the window so that the worker is the first to need one. Both results start at the
    // opposite of what is expected, so an assignment that never ran would fail the case.
    m_clipboard->releaseWindow();
    bool copied = true;
    HWND window = reinterpret_cast<HWND>(1);
    std::thread worker([&] {
        copied = m_clipboard->setClipboardText(KmString(L"from a worker"));
        window = m_clipboard->window();
    });
    worker.join();
    EXPECT_FALSE(copied);
    EXPECT_EQ(window, nullptr);
    // The GUI thread then makes it and owns it.
    const HWND made = m_clipboard->window();
    ASSERT_NE(made, nullptr);
    // Windows delivers a window's messages to the thread that created it, so the creator has to be
    // the thread that runs the loop.
    EXPECT_EQ(GetWindowThreadProcessId(made, nullptr), GetCurrentThreadId());
}

TEST_F(KmClipboardTest, OtherThreadsAreRefusedOnceTheWindowExists)
{
    ASSERT_NE(m_clipboard->window(), nullptr);
    ASSERT_TRUE(m_clipboard->setClipboardText(KmString(L"gui")));
    bool copied = true;
    std::thread worker([&] { copied = m_clipboard->setClipboardText(KmString(L"worker")); });
    worker.join();
    EXPECT_FALSE(copied);
    EXPECT_EQ(clipboardpeer::read(), L"gui");
}

TEST_F(KmClipboardTest, TeardownDestroysTheWindow)
{
    // The handle is saved first because the check after the reset needs just its value. TearDown
    // resets m_app again, which does nothing on an empty pointer.
    const HWND window = m_clipboard->window();
    ASSERT_TRUE(IsWindow(window));
    m_app.reset();
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
