/*
 * Checks the layout engine's caret lines, hit testing, selection, run placement and bounds against
 * widths measured directly through the document's character formats, so the expected numbers
 * follow whatever font is in use. The tests fill m_document, ask m_engine for geometry and add
 * small fixed offsets to those widths. Hit testing is compared with a slow search in the fixture
 * that keeps nothing, and the engine's measurement counter shows when it reuses earlier work.
 */
#include "gui/text/KmTextLayoutEngine.h"

#include "gui/text/KmCharFormat.h"
#include "gui/text/KmTextCursor.h"
#include "gui/text/KmTextDocument.h"
#include "tests/gui/text/TextTestSupport.h"
#include "tests/support/KmTestPrinters.h"
#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

class KmTextLayoutEngineTest : public ::testing::Test {
protected:
    // GDI+ has to run before the width check, which already measures text. A fatal failure here
    // makes GoogleTest skip the test body.
    void SetUp() override
    {
        ensureGdiplusForTests();
        m_document.setSuppressListeners(true);
        // Every expectation below is built from real measurements; they mean nothing if the
        // font measures nothing.
        ASSERT_GT(width(0, L"abc"), 10.0);
    }

    // The width the document's format `format` measures for `text`.
    double width(int format, const wchar_t* text, int length = -1) const
    {
        return m_document.charFormat(format)->measure(KmString(text, length)).width();
    }

    // A second format, twice the default size, for text in two runs.
    int addLargeFormat()
    {
        KmFont font;
        font.setSize(font.size() * 2);
        return m_document.addCharFormat(new KmCharFormat(font));
    }

    // The position under x by the rule itself, measuring every prefix of every run afresh:
    // the first character whose end, measured from its run's start and placed after the runs
    // before it, reaches x (plus 1, minus 2); the length when none does.
    int referencePositionAt(double x0, double x) const
    {
        // Prefixes are measured from the start of their own run, since a run has one format; runX
        // carries the full widths of the runs already passed.
        double runX = x0;
        for (int run = 0; run < m_document.runCount(); ++run) {
            const int start = m_document.runStart(run);
            const int units = m_document.runEnd(run) - start;
            const KmCharFormat* format = m_document.runCharFormat(run);
            const KmString text = m_document.mid(start, units);
            for (int end = 1; end <= units; ++end) {
                // An end between the halves of a surrogate pair is no caret position. For a pair
                // at units 1 and 2, end 2 is skipped and end 3 is tested.
                if (m_document.isInsidePair(start + end))
                    continue;
                // With x0 at 10.4 and a first character 8 wide the sum is 17.4, so x = 17 gives
                // position 0 and x = 18 moves on to the next character. The answer is the start of
                // the character hit, not its nearer edge.
                if (runX + 1 + format->measureChars(text.constData(), end).width() - 2 >= x)
                    return m_document.previousPosition(start + end);
            }
            runX += format->measureChars(text.constData(), units).width();
        }
        return m_document.length();
    }

    KmTextDocument m_document;
    KmTextLayoutEngine m_engine;
    const KmRectF m_rect{10.4, 5.6, 400.0, 20.0};
};

} // namespace

// The corner is rounded before x moves by one: 10.4 becomes 10, then 11, and 5.6 becomes 6. With
// no text to measure, the height is the rectangle's, so the bottom is 6 + 20 = 26.
TEST_F(KmTextLayoutEngineTest, TheCaretOfAnEmptyDocumentIsOnePixelRightOfTheRoundedRectangle)
{
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(m_document, m_rect, top, bottom);
    EXPECT_EQ(top.x(), 11.0);
    EXPECT_EQ(top.y(), 6.0);
    EXPECT_EQ(bottom.x(), 11.0);
    EXPECT_EQ(bottom.y(), 26.0);
}

// Position 0 keeps the rounded rule when text follows; treated as a prefix of width 0 it would
// give 10.4 - 2 = 8.4.
TEST_F(KmTextLayoutEngineTest, TheCaretAtZeroOfATextIsThereToo)
{
    m_document.appendString(KmString(L"abc"));
    m_document.cursor().setPosition(0);
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(m_document, m_rect, top, bottom);
    EXPECT_EQ(top.x(), 11.0);
    EXPECT_EQ(bottom.x(), 11.0);
}

// Here x keeps its fraction and the height comes from the text, not from the rectangle. With "abc"
// 25 wide the caret stands at 10.4 + 25 - 3 = 32.4.
TEST_F(KmTextLayoutEngineTest, TheCaretAtTheEndIsThreePixelsLeftOfTheMeasuredEnd)
{
    m_document.appendString(KmString(L"abc"));
    m_document.cursor().moveToEnd();
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(m_document, m_rect, top, bottom);
    const KmSizeF size = m_document.charFormat(0)->measure(KmString(L"abc"));
    EXPECT_DOUBLE_EQ(top.x(), m_rect.x() + size.width() - 3);
    EXPECT_DOUBLE_EQ(bottom.x(), top.x());
    EXPECT_DOUBLE_EQ(top.y(), m_rect.y());
    EXPECT_DOUBLE_EQ(bottom.y(), m_rect.y() + size.height());
}

// With "ab" 17 wide the caret is at 10.4 + 17 - 2 = 25.4; if the text ended there, it would be at
// 24.4.
TEST_F(KmTextLayoutEngineTest, TheCaretInsideTheTextIsTwoPixelsLeftOfThePartBeforeIt)
{
    m_document.appendString(KmString(L"abc"));
    m_document.cursor().setPosition(2);
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(m_document, m_rect, top, bottom);
    EXPECT_DOUBLE_EQ(top.x(), m_rect.x() + width(0, L"ab") - 2);
}

// The range end is exclusive, so the large format covers c and d, and position 3 is one character
// into the second run. The caret adds the whole first run and the prefix "c", subtracts 2 once
// rather than once per run, and takes its height from the run it stands in.
TEST_F(KmTextLayoutEngineTest, TheCaretInALaterRunAddsTheRunsBeforeIt)
{
    m_document.appendString(KmString(L"abcd"));
    const int large = addLargeFormat();
    ASSERT_TRUE(m_document.setCharFormat(2, 4, large));
    m_document.cursor().setPosition(3);
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(m_document, m_rect, top, bottom);
    EXPECT_DOUBLE_EQ(top.x(), m_rect.x() + width(0, L"ab") + width(large, L"c") - 2);
    EXPECT_DOUBLE_EQ(bottom.y() - top.y(), m_document.charFormat(large)->measure(KmString(L"c")).height());
}

// The engine is asked again after each change, so a width kept from before would show. The second
// change alters the font inside the same format object and leaves the text alone, so an unchanged
// text and format index do not prove that a kept width still holds.
TEST_F(KmTextLayoutEngineTest, TheCaretFollowsTheTextWhenItChanges)
{
    m_document.appendString(KmString(L"ab"));
    m_document.cursor().moveToEnd();
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(m_document, m_rect, top, bottom);
    const double before = top.x();
    m_document.append(L'W');
    m_document.cursor().moveToEnd();
    m_engine.caretLine(m_document, m_rect, top, bottom);
    EXPECT_DOUBLE_EQ(top.x(), m_rect.x() + width(0, L"abW") - 3);
    EXPECT_GT(top.x(), before);
    // A new font for the run is measured anew as well.
    KmFont font = m_document.charFormat(0)->font();
    font.setSize(font.size() * 2);
    m_document.charFormat(0)->setFont(font);
    m_engine.caretLine(m_document, m_rect, top, bottom);
    EXPECT_DOUBLE_EQ(top.x(), m_rect.x() + width(0, L"abW") - 3);
}

// The large format covers units 9 to 12, WWW and its space, which makes three runs. The sweep
// begins 6 left of the text and ends 6 beyond it, so it also meets the answers for an x outside
// the line.
TEST_F(KmTextLayoutEngineTest, HitTestingGivesTheRuleAnswerEverywhereAlongAMixedLine)
{
    m_document.appendString(KmString(L"Hi, wide WWW iii "
                                     L"\x5378\x8F7D"
                                     L" \xD83D\xDE00\xD83D\xDE00 e\x0301nd"));
    const int large = addLargeFormat();
    ASSERT_TRUE(m_document.setCharFormat(9, 13, large));
    const double end = m_rect.x() + width(0, L"Hi, wide ") + width(large, L"WWW ")
        + width(0, m_document.mid(13).constData());
    int compared = 0;
    for (double x = m_rect.x() - 6; x <= end + 6; x += 0.75) {
        const int expected = referencePositionAt(m_rect.x(), x);
        const int answer = m_engine.positionAt(m_document, KmPointF(m_rect.x(), m_rect.y()), x);
        ASSERT_EQ(answer, expected) << "x " << x;
        EXPECT_FALSE(m_document.isInsidePair(answer)) << "x " << x;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

TEST_F(KmTextLayoutEngineTest, HitTestingPastTheEndGivesTheLengthAndBeforeTheStartZero)
{
    m_document.appendString(KmString(L"abc"));
    const KmPointF origin(m_rect.x(), m_rect.y());
    EXPECT_EQ(m_engine.positionAt(m_document, origin, m_rect.x() + 1000), 3);
    EXPECT_EQ(m_engine.positionAt(m_document, origin, m_rect.x() - 50), 0);
    KmTextDocument empty;
    EXPECT_EQ(m_engine.positionAt(empty, origin, m_rect.x() + 10), 0);
}

// The literals are split after a pair where b or d follows, because a hexadecimal escape takes in
// all the hex digits after it and would swallow "bc" or "def".
TEST_F(KmTextLayoutEngineTest, HitTestingGivesTheRuleAnswerAlongPairsMixedWithOtherCharacters)
{
    // Pairs at every offset a binary search can meet them: after one, two and three other
    // characters, and in runs of one, two and three.
    m_document.appendString(KmString(L"a\xD83D\xDE00"
                                     L"bc\xD83D\xDE00\xD83D\xDE00"
                                     L"def\xD83D\xDE00\xD83D\xDE00"
                                     L"\xD83D\xDE00g\xD83D\xDE00hi\xD83D\xDE00\xD83D\xDE00jkl"));
    const double end = m_rect.x() + width(0, m_document.toString().constData());
    for (double x = m_rect.x() - 2; x <= end + 2; x += 0.5) {
        const int answer = m_engine.positionAt(m_document, KmPointF(m_rect.x(), m_rect.y()), x);
        ASSERT_EQ(answer, referencePositionAt(m_rect.x(), x)) << "x " << x;
    }
}

// Each character here is two units long, so the boundaries are the even positions and an odd
// answer would split a pair.
TEST_F(KmTextLayoutEngineTest, HitTestingOverPairsNeverAnswersInsideOne)
{
    for (int i = 0; i < 20; ++i)
        m_document.appendString(KmString(L"\xD83D\xDE00"));
    const double end = m_rect.x() + width(0, m_document.toString().constData());
    for (double x = m_rect.x(); x <= end + 2; x += 0.5) {
        const int answer = m_engine.positionAt(m_document, KmPointF(m_rect.x(), m_rect.y()), x);
        EXPECT_EQ(answer % 2, 0) << "x " << x;
    }
}

TEST_F(KmTextLayoutEngineTest, HitTestingMeasuresAFewPrefixesAndAgainOnlyAfterAChange)
{
    KmString line;
    for (int i = 0; i < 2000; ++i)
        line.append(wchar_t(L'a' + i % 26));
    m_document.appendString(line);
    const KmPointF origin(m_rect.x(), m_rect.y());
    // The prefix of 1500 letters ends exactly at x, and the rule's + 1 - 2 puts that end 1 short
    // of x, so the letter at index 1499 is passed and a later one is found.
    const double x = m_rect.x() + width(0, line.constData(), 1500);
    const int first = m_engine.positionAt(m_document, origin, x);
    EXPECT_EQ(first, referencePositionAt(m_rect.x(), x));
    // A binary search over 2,000 characters visits about eleven prefixes.
    EXPECT_LE(m_engine.measureCount(), 16);
    // Asking at the same x again must add nothing to the counter. Inserting at 0 changes every
    // prefix, so the kept widths no longer apply and the counter has to rise.
    const long long counted = m_engine.measureCount();
    EXPECT_EQ(m_engine.positionAt(m_document, origin, x), first);
    EXPECT_EQ(m_engine.measureCount(), counted);
    m_document.insert(L'W', 0);
    EXPECT_EQ(m_engine.positionAt(m_document, origin, x), referencePositionAt(m_rect.x(), x));
    EXPECT_GT(m_engine.measureCount(), counted);
}

TEST_F(KmTextLayoutEngineTest, TheSelectionSpansTheCaretLinesOfBothEnds)
{
    m_document.appendString(KmString(L"abcd"));
    KmTextLayoutEngine::List<KmRectF> out;
    m_engine.selectionRect(m_document, m_rect, out);
    EXPECT_TRUE(out.empty());
    for (const bool caretFirst : {true, false}) {
        m_document.cursor().setPosition(caretFirst ? 1 : 3);
        m_document.anchor().setPosition(caretFirst ? 3 : 1);
        out.clear();
        m_engine.selectionRect(m_document, m_rect, out);
        ASSERT_EQ(out.size(), 1u);
        // Both ends lie inside the text, so both take the caret's - 2. With "a" 8 wide and "abc"
        // 25, left is 16.4, right is 33.4 and the rectangle is 33.4 - 16.4 + 1 = 18 wide.
        const double left = m_rect.x() + width(0, L"a") - 2;
        const double right = m_rect.x() + width(0, L"abc") - 2;
        EXPECT_DOUBLE_EQ(out[0].x(), left);
        EXPECT_DOUBLE_EQ(out[0].width(), right - left + 1);
        EXPECT_DOUBLE_EQ(out[0].y(), m_rect.y());
        EXPECT_DOUBLE_EQ(out[0].height(), m_document.charFormat(0)->measure(KmString(L"abc")).height() + 1);
    }
}

TEST_F(KmTextLayoutEngineTest, RunsAreLaidOutInOrderAndBreakOnlyBetweenRunsPastTheWidth)
{
    m_document.appendString(KmString(L"one two three"));
    const int large = addLargeFormat();
    ASSERT_TRUE(m_document.setCharFormat(4, 8, large));
    const double w1 = width(0, L"one ");
    const double w2 = width(large, L"two ");
    const double h1 = m_document.charFormat(0)->measure(KmString(L"one ")).height();
    const double h2 = m_document.charFormat(large)->measure(KmString(L"two ")).height();
    KmTextLayoutEngine::List<KmString> texts;
    KmTextLayoutEngine::List<KmRectF> rects;
    KmTextLayoutEngine::List<KmCharFormat*> formats;
    ASSERT_TRUE(m_engine.layoutRuns(m_document, KmPointF(5, 7), 10000, texts, rects, formats));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], KmString(L"two "));
    EXPECT_EQ(formats[1], m_document.charFormat(large));
    EXPECT_DOUBLE_EQ(rects[0].x(), 5);
    EXPECT_DOUBLE_EQ(rects[1].x(), 5 + w1);
    EXPECT_DOUBLE_EQ(rects[2].x(), 5 + w1 + w2);
    EXPECT_DOUBLE_EQ(rects[2].y(), 7);
    EXPECT_DOUBLE_EQ(rects[1].width(), w2);

    // The width is compared with the absolute x: the first run ends past 5 + w1 - 1, so the
    // second starts a new line, and the second ends past it too.
    texts.clear();
    rects.clear();
    formats.clear();
    // With w1 at 30 the limit is 34 and the first run ends at 35. It stays whole, and the break
    // falls before the next run, which goes back to x = 5 and down by the height of the run above
    // it.
    ASSERT_TRUE(m_engine.layoutRuns(m_document, KmPointF(5, 7), 5 + w1 - 1, texts, rects, formats));
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_DOUBLE_EQ(rects[1].x(), 5);
    EXPECT_DOUBLE_EQ(rects[1].y(), 7 + h1);
    EXPECT_DOUBLE_EQ(rects[2].x(), 5);
    EXPECT_DOUBLE_EQ(rects[2].y(), 7 + h1 + h2);
    // The joined pieces must give the text back, so the space before a break is kept.
    EXPECT_EQ(texts[0] + texts[1] + texts[2], m_document.toString());
}

// With no runs layoutRuns returns false and adds nothing, and the bounding rectangle is the layout
// rectangle as it was set.
TEST_F(KmTextLayoutEngineTest, AnEmptyDocumentLaysOutNothingAndIsBoundedByTheLayoutRect)
{
    KmTextLayoutEngine::List<KmString> texts;
    KmTextLayoutEngine::List<KmRectF> rects;
    KmTextLayoutEngine::List<KmCharFormat*> formats;
    EXPECT_FALSE(m_engine.layoutRuns(m_document, KmPointF(0, 0), 100, texts, rects, formats));
    EXPECT_TRUE(rects.empty());
    m_engine.setLayoutRect(KmRectF(1, 2, 30, 4));
    EXPECT_EQ(m_engine.boundingRect(m_document), KmRectF(1, 2, 30, 4));
}

// The run starts at the layout rectangle's corner, and the expected value relies on it being wider
// than 20 and higher than 2. A run 150 by 16 gives max(20, 150) by max(2, 16).
TEST_F(KmTextLayoutEngineTest, TheBoundingRectUnitesTheLayoutRectWithTheRuns)
{
    m_document.appendString(KmString(L"a rather long line of text"));
    m_engine.setLayoutRect(KmRectF(3, 4, 20, 2));
    const KmSizeF size = m_document.charFormat(0)->measure(m_document.toString());
    EXPECT_EQ(m_engine.boundingRect(m_document), KmRectF(3, 4, size.width(), size.height()));
}

// Marking DirtyAll | 8 leaves 7, so the bit 8 is dropped. DirtyCaret is 2: clearing it takes 7 to
// 5 and leaves the other two bits set.
TEST_F(KmTextLayoutEngineTest, DirtyBitsAreClearedByMask)
{
    EXPECT_EQ(m_engine.flags(), 0u);
    m_engine.markDirty(KmTextLayoutEngine::DirtyAll | 8);
    EXPECT_EQ(m_engine.flags(), 7u);
    EXPECT_TRUE(m_engine.clearDirty(KmTextLayoutEngine::DirtyCaret | 8));
    EXPECT_EQ(m_engine.flags(), 5u);
    EXPECT_TRUE(m_engine.clearDirty(KmTextLayoutEngine::DirtyAll));
    EXPECT_EQ(m_engine.flags(), 0u);
}

TEST_F(KmTextLayoutEngineTest, PaintingAnUnchangedTextAgainMeasuresNothing)
{
    // What one repaint of an edit asks: the runs, the caret line and the selection.
    m_document.appendString(KmString(L"some text to paint"));
    m_document.setCharFormat(5, 9, addLargeFormat());
    // The large format starts at 5, so the anchor at 2 and the caret at 7 lie in different runs
    // and the selection needs prefixes in both formats.
    m_document.cursor().setPosition(7);
    m_document.anchor().setPosition(2);
    const auto paint = [&] {
        KmTextLayoutEngine::List<KmString> texts;
        KmTextLayoutEngine::List<KmRectF> rects;
        KmTextLayoutEngine::List<KmCharFormat*> formats;
        KmTextLayoutEngine::List<KmRectF> selection;
        KmPointF top;
        KmPointF bottom;
        m_engine.layoutRuns(m_document, KmPointF(m_rect.x(), m_rect.y()), m_rect.width(), texts, rects,
                            formats);
        m_engine.caretLine(m_document, m_rect, top, bottom);
        m_engine.selectionRect(m_document, m_rect, selection);
        return top.x();
    };
    const double first = paint();
    const long long counted = m_engine.measureCount();
    // Without this, an unchanged counter after the second paint would prove nothing.
    EXPECT_GT(counted, 0);
    EXPECT_EQ(paint(), first);
    EXPECT_EQ(m_engine.measureCount(), counted);
    // Another document at the same engine is measured for itself.
    KmTextDocument other;
    other.appendString(KmString(L"WWWWWWWWWWWW"));
    other.cursor().moveToEnd();
    KmPointF top;
    KmPointF bottom;
    m_engine.caretLine(other, m_rect, top, bottom);
    EXPECT_DOUBLE_EQ(top.x(), m_rect.x() + other.charFormat(0)->measure(other.toString()).width() - 3);
}
