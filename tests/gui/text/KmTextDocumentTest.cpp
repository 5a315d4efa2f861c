/*
 * Exercises the document model: edits by unit and by string, the length limit, listeners asked
 * before a change or told after it, surrogate pairs, revisions and the table of format runs. Tests
 * make edits through the public calls and then compare the text, the return value, the runs or the
 * recorded listener calls. Recording listeners write into a list held by the fixture, so the order
 * of calls can be checked as well as the outcome. Listeners and formats are created with new,
 * handed to the document and not deleted here.
 */
#include "gui/text/KmTextDocument.h"

#include "gui/core/KmWeakPtr.h"
#include "gui/text/KmCharFormat.h"
#include "gui/text/KmDocumentValidater.h"
#include "gui/text/KmTextCursor.h"
#include "gui/text/KmTextFormat.h"
#include "gui/text/KmTextLayoutEngine.h"
#include "tests/gui/text/TextTestSupport.h"
#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Kind = KmDocumentValidater::Kind;
using Phase = KmDocumentValidater::Phase;

namespace {

class KmTextDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGdiplusForTests(); }

    static KmString text(const KmTextDocument& document) { return document.toString(); }

    // Runs as "start:format" pairs, for comparing whole run tables at once.
    static std::string runs(const KmTextDocument& document)
    {
        // The second number is a format index, not a run index. "0:0 1:1 3:2" means format 0 from
        // unit 0, format 1 from unit 1 and format 2 from unit 3; each run ends where the next
        // begins.
        std::string out;
        for (int i = 0; i < document.runCount(); ++i) {
            if (i)
                out += ' ';
            out += std::to_string(document.runStart(i)) + ':' + std::to_string(document.runFormat(i));
        }
        return out;
    }

    // A document holding `content`, filled without listeners.
    static std::unique_ptr<KmTextDocument> documentWith(const wchar_t* content)
    {
        std::unique_ptr<KmTextDocument> document(new KmTextDocument());
        document->appendString(KmString(content));
        return document;
    }

    // GoogleTest builds a new fixture for each test, so this list starts empty. Recording
    // listeners keep a pointer to it, and it outlives documents declared in a test body or in a
    // derived fixture.
    std::vector<ListenerCall> m_calls;
};

} // namespace

// Even without text there is one run, so formatAt(0) has an answer. That answer is the index of a
// run, and -1 means that the position is below zero.
TEST_F(KmTextDocumentTest, StartsEmptyWithOneRunOneFormatOfEachKindAndTheDefaultLimit)
{
    KmTextDocument document;
    EXPECT_EQ(document.length(), 0);
    EXPECT_EQ(runs(document), "0:0");
    EXPECT_EQ(document.charFormatCount(), 1);
    ASSERT_NE(document.charFormat(0), nullptr);
    EXPECT_EQ(document.charFormat(0)->font().family(), KmFont::defaultFont().family());
    EXPECT_EQ(document.textFormatCount(), 1);
    ASSERT_NE(document.textFormat(0), nullptr);
    EXPECT_FALSE(document.textFormat(0)->wrap());
    EXPECT_EQ(document.maxLength(), 65536);
    EXPECT_EQ(document.cursor().position(), 0);
    EXPECT_EQ(document.anchor().position(), 0);
    EXPECT_EQ(document.cursor().document(), &document);
    EXPECT_EQ(document.listenerCount(), 0);
    EXPECT_EQ(document.formatAt(0), 0);
    EXPECT_EQ(document.formatAt(-1), -1);
}

// The tag must have at least four characters, as the test reads the first four by index.
struct ClassRow {
    const char* name;
    const char* tag;
};

void PrintTo(const ClassRow& row, std::ostream* os)
{
    *os << row.name << " tag " << row.tag;
}

// No SetUp is needed here, since only class records are looked up and no document is made.
class KmTextDocumentClassesTest : public ::testing::TestWithParam<ClassRow> {};

TEST_P(KmTextDocumentClassesTest, IsRegisteredByNameWithItsTagUnderTheRttiRoot)
{
    const ClassRow& row = GetParam();
    const KmMetaClass* record = KmClassRegistry::instance()->findClass(KmString(row.name));
    ASSERT_NE(record, nullptr) << row.name;
    // Packs the four characters with the first in the top byte, so "TDNT" becomes 0x54444E54.
    // Going through uint8_t avoids sign extension, and widening to uint32_t before the shift keeps
    // a large first byte from overflowing a signed int.
    const std::uint32_t tag = (std::uint32_t(std::uint8_t(row.tag[0])) << 24)
        | (std::uint32_t(std::uint8_t(row.tag[1])) << 16) | (std::uint32_t(std::uint8_t(row.tag[2])) << 8)
        | std::uint32_t(std::uint8_t(row.tag[3]));
    EXPECT_EQ(record->tag(), tag);
    // Each class in the table derives directly from the root, so a class put in between would fail
    // here.
    EXPECT_EQ(record->base(), KmRttiObject::staticMetaObject());
}

INSTANTIATE_TEST_SUITE_P(Model, KmTextDocumentClassesTest,
                         ::testing::Values(ClassRow{"KmTextDocument", "TDNT"},
                                           ClassRow{"KmTextCursor", "KTCR"}, ClassRow{"KmCharFormat", "CFMT"},
                                           ClassRow{"KmTextFormat", "TFAT"},
                                           ClassRow{"KmTextLayoutEngine", "TLEE"},
                                           ClassRow{"KmDocumentValidater", "DVER"}));

// ---- insertion and removal ------------------------------------------------------------

struct EditRow {
    const char* name;
    const wchar_t* before;
    char operation; // 'i' insert, 'r' remove
    // Removals do not use it, and their rows pass 0.
    wchar_t unit;
    // For an insertion -1 stands for the end of the text; for a removal it is simply out of range.
    int position;
    // The return value of the call. Rows with false also expect the text to be unchanged.
    bool result;
    const wchar_t* after;
};

// The unit is printed as a hex code because it may be a line feed or a combining mark. The stream
// goes back to decimal before the position, which would otherwise come out in hex too.
void PrintTo(const EditRow& row, std::ostream* os)
{
    *os << row.name << ": \"" << visible(row.before) << "\" " << row.operation << " U+" << std::hex
        << unsigned(row.unit) << std::dec << " at " << row.position << " -> " << row.result << " \""
        << visible(row.after) << '"';
}

class KmTextDocumentEditTest : public ::testing::TestWithParam<EditRow> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

TEST_P(KmTextDocumentEditTest, ChangesTheTextOnlyWhereItIsValid)
{
    const EditRow& row = GetParam();
    KmTextDocument document;
    document.appendString(KmString(row.before));
    // Any operation other than 'i' is taken as a removal.
    const bool result = row.operation == 'i' ? document.insert(row.unit, row.position)
                                             : document.remove(row.position);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(visible(document.toString()), visible(row.after));
}

// An insertion may go at 0 up to the length, while a removal needs an existing unit and so stops
// at length minus one: in "abc", removing at 2 works and at 3 does not. Only the place between the
// halves of a pair is barred to insertions: with the pair at units 1 and 2, position 2 is refused
// and position 1 accepted. CR LF has no such protection, and its CR can be removed alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, KmTextDocumentEditTest,
    ::testing::Values(EditRow{"InsertAtStart", L"bc", 'i', L'a', 0, true, L"abc"},
                      EditRow{"InsertInMiddle", L"ac", 'i', L'b', 1, true, L"abc"},
                      EditRow{"InsertAtEndByLength", L"ab", 'i', L'c', 2, true, L"abc"},
                      EditRow{"InsertMinusOneIsTheEnd", L"ab", 'i', L'c', -1, true, L"abc"},
                      EditRow{"InsertPastTheEnd", L"ab", 'i', L'c', 3, false, L"ab"},
                      EditRow{"InsertBelowMinusOne", L"ab", 'i', L'c', -2, false, L"ab"},
                      EditRow{"InsertIntoEmpty", L"", 'i', L'x', 0, true, L"x"},
                      EditRow{"InsertLineFeed", L"ab", 'i', L'\n', 1, true, L"a\nb"},
                      EditRow{"InsertBetweenPairHalvesRefused", L"a\xD83D\xDE00", 'i', L'x', 2, false,
                              L"a\xD83D\xDE00"},
                      EditRow{"InsertBeforePair", L"a\xD83D\xDE00", 'i', L'x', 1, true, L"ax\xD83D\xDE00"},
                      EditRow{"InsertAfterPair", L"\xD83D\xDE00", 'i', L'x', 2, true, L"\xD83D\xDE00x"},
                      EditRow{"InsertCombiningMarkAfterBase", L"e", 'i', L'\x0301', 1, true, L"e\x0301"},
                      EditRow{"RemoveFirst", L"abc", 'r', 0, 0, true, L"bc"},
                      EditRow{"RemoveLast", L"abc", 'r', 0, 2, true, L"ab"},
                      EditRow{"RemoveAtLength", L"abc", 'r', 0, 3, false, L"abc"},
                      EditRow{"RemoveNegative", L"abc", 'r', 0, -1, false, L"abc"},
                      EditRow{"RemoveFromEmpty", L"", 'r', 0, 0, false, L""},
                      EditRow{"RemoveOnlyUnit", L"a", 'r', 0, 0, true, L""},
                      EditRow{"RemoveCrOfCrLf", L"a\r\nb", 'r', 0, 1, true, L"a\nb"}),
    [](const ::testing::TestParamInfo<EditRow>& info) { return std::string(info.param.name); });

// The text is already at its limit of 3 when 'd' goes in and makes it 4. From there both insert
// and append refuse.
TEST_F(KmTextDocumentTest, TheLimitLetsTheTextReachOneUnitMoreThanMaxLength)
{
    KmTextDocument document;
    document.setMaxLength(3);
    EXPECT_EQ(document.appendString(KmString(L"abc")), 3);
    EXPECT_TRUE(document.insert(L'd', 1));
    EXPECT_EQ(document.length(), 4);
    EXPECT_FALSE(document.insert(L'e', 0));
    EXPECT_FALSE(document.append(L'e'));
    EXPECT_EQ(text(document), KmString(L"adbc"));
}

// 70000 units exceed the default limit of 65536, so the append would fall short if zero did not
// switch the limit off.
TEST_F(KmTextDocumentTest, ALimitOfZeroOrLessLimitsNothing)
{
    KmTextDocument document;
    document.setMaxLength(0);
    KmString many;
    for (int i = 0; i < 70000; ++i)
        many.append(wchar_t(L'a' + i % 26));
    EXPECT_EQ(document.appendString(many), 70000);
    EXPECT_EQ(document.length(), 70000);
}

TEST_F(KmTextDocumentTest, TheLimitNeverCutsASurrogatePairInTwo)
{
    // Room for one more unit only: a pair must not go in half.
    KmTextDocument document;
    // A limit of 3 allows four units in all, so "abc" leaves room for exactly one.
    document.setMaxLength(3);
    document.appendString(KmString(L"abc"));
    EXPECT_EQ(document.appendString(KmString(L"\xD83D\xDE00")), 0);
    EXPECT_EQ(text(document), KmString(L"abc"));
    // A lone high surrogate that would leave no room for its partner is refused as well, and
    // a BMP character still takes the last unit.
    EXPECT_FALSE(document.insert(wchar_t(0xD83D), 3));
    EXPECT_TRUE(document.insert(L'd', 3));
    EXPECT_EQ(text(document), KmString(L"abcd"));
    // With room for two units the pair goes in whole.
    KmTextDocument roomy;
    roomy.setMaxLength(3);
    roomy.appendString(KmString(L"ab"));
    // Two units are in and four are allowed, so the pair fits and x, which would be the fifth, is
    // refused. The result 2 counts units, not characters.
    EXPECT_EQ(roomy.insertString(KmString(L"\xD83D\xDE00x"), 1), 2);
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(visible(text(roomy)),
              visible(L"a\xD83D\xDE00"
                      L"b"));
}

TEST_F(KmTextDocumentTest, InsertStringAdvancesOnlyPastUnitsThatWentIn)
{
    // Three units at position 2 of a two-unit text, the middle one refused.
    KmTextDocument document;
    document.appendString(KmString(L"ab"));
    document.addListener(new RecordingListener(&m_calls, "veto", Kind::KindInsert, Phase::PhaseBefore,
                                               [](wchar_t unit, int) { return unit != L'y'; }));
    EXPECT_EQ(document.insertString(KmString(L"xyz"), 2), 2);
    EXPECT_EQ(text(document), KmString(L"abxz"));
    // Each entry holds the listener's name, 'i' or 'r' for insert or remove, 'b' or 'a' for before
    // or after, the unit and the position. Position 3 appears twice because y was refused there
    // and z was then offered the same place.
    const std::vector<ListenerCall> expected = {
        {"veto", 'i', 'b', L'x', 2}, {"veto", 'i', 'b', L'y', 3}, {"veto", 'i', 'b', L'z', 3}};
    EXPECT_EQ(m_calls, expected);
}

// The units keep their order, so "cd" lands after "ab" as a whole. A start beyond the end, here 9,
// gives a count of 0 and leaves the text alone.
TEST_F(KmTextDocumentTest, InsertStringAtMinusOneAppends)
{
    KmTextDocument document;
    document.appendString(KmString(L"ab"));
    EXPECT_EQ(document.insertString(KmString(L"cd"), -1), 2);
    EXPECT_EQ(text(document), KmString(L"abcd"));
    EXPECT_EQ(document.insertString(KmString(L"zz"), 9), 0);
    EXPECT_EQ(text(document), KmString(L"abcd"));
}

// The listener objects only to the second half, when the first has already been accepted. The
// first half must not stay behind alone, so nothing of the pair remains and c goes in at 1, which
// gives "acb" and a count of 1.
TEST_F(KmTextDocumentTest, APairRefusedByAListenerGoesInNeitherHalf)
{
    KmTextDocument document;
    document.appendString(KmString(L"ab"));
    document.addListener(new RecordingListener(&m_calls, "veto", Kind::KindInsert, Phase::PhaseBefore,
                                               [](wchar_t unit, int) { return unit != wchar_t(0xDE00); }));
    EXPECT_EQ(document.insertString(KmString(L"\xD83D\xDE00"
                                             L"c"),
                                    1),
              1);
    EXPECT_EQ(visible(text(document)), "acb");
}

TEST_F(KmTextDocumentTest, AListenerToldAfterwardsNeverBlocksAndItsNoOnlyTurnsTheResult)
{
    KmTextDocument document;
    document.addListener(new RecordingListener(&m_calls, "after", Kind::KindInsert | Kind::KindRemove,
                                               Phase::PhaseAfter, [](wchar_t, int) { return false; }));
    // False here does not mean that nothing happened: the unit is in the text, and only the
    // listener's later objection turned the result. A caller cannot take false as proof of an
    // unchanged text.
    EXPECT_FALSE(document.insert(L'a', 0));
    EXPECT_FALSE(document.insert(L'b', 1));
    EXPECT_EQ(text(document), KmString(L"ab"));
    // The string keeps its order although every unit was objected to afterwards, and the
    // count is of the units in the text.
    EXPECT_EQ(document.insertString(KmString(L"xy"), 1), 2);
    EXPECT_EQ(text(document), KmString(L"axyb"));
    EXPECT_FALSE(document.remove(0));
    EXPECT_EQ(text(document), KmString(L"xyb"));
}

TEST_F(KmTextDocumentTest, ListenersAreAskedInOrderAndTheFirstNoStopsTheRest)
{
    KmTextDocument document;
    document.appendString(KmString(L"abc"));
    // Captured by reference by the second listener, so the test can switch its answer between the
    // two removals.
    bool refuse = true;
    document.addListener(new RecordingListener(&m_calls, "first", Kind::KindRemove, Phase::PhaseBefore));
    document.addListener(new RecordingListener(&m_calls, "second", Kind::KindRemove, Phase::PhaseBefore,
                                               [&refuse](wchar_t, int) { return !refuse; }));
    document.addListener(new RecordingListener(&m_calls, "third", Kind::KindRemove, Phase::PhaseBefore));
    document.addListener(new RecordingListener(&m_calls, "told", Kind::KindRemove, Phase::PhaseAfter));
    // Listens for insertions only, so it must be missing from both lists of calls below.
    document.addListener(new RecordingListener(&m_calls, "inserts", Kind::KindInsert, Phase::PhaseBefore));
    EXPECT_FALSE(document.remove(1));
    EXPECT_EQ(text(document), KmString(L"abc"));
    // The refusal by the second listener ends the round: the third is not asked, and the one told
    // afterwards hears nothing because no removal took place.
    std::vector<ListenerCall> expected = {{"first", 'r', 'b', L'b', 1}, {"second", 'r', 'b', L'b', 1}};
    EXPECT_EQ(m_calls, expected);

    // Emptied so that the next list shows the calls of the second removal alone.
    m_calls.clear();
    refuse = false;
    EXPECT_TRUE(document.remove(1));
    EXPECT_EQ(text(document), KmString(L"ac"));
    // The listener told afterwards still receives the removed unit and its former position,
    // although that unit is no longer in the text.
    expected = {{"first", 'r', 'b', L'b', 1},
                {"second", 'r', 'b', L'b', 1},
                {"third", 'r', 'b', L'b', 1},
                {"told", 'r', 'a', L'b', 1}};
    EXPECT_EQ(m_calls, expected);
}

TEST_F(KmTextDocumentTest, DisabledAndSuppressedListenersAreNotCalled)
{
    KmTextDocument document;
    // Despite its name this listener is enabled. It joins the document only after the plain one
    // has been shown not to block.
    auto* disabled = new RecordingListener(&m_calls, "disabled", Kind::KindInsert, Phase::PhaseBefore,
                                           [](wchar_t, int) { return false; });
    // A listener made by hand starts disabled; the recording one enables itself, so make a
    // disabled one the way the base class starts.
    struct Plain : KmDocumentValidater {
        bool onInsert(wchar_t, int) override { return false; }
        bool onRemove(wchar_t, int) override { return false; }
    };
    auto* plain = new Plain();
    // With both kinds set and the default phase being the one that can block, only the disabled
    // state explains why its refusal has no effect.
    plain->setKinds(Kind::KindInsert | Kind::KindRemove);
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(plain->phases(), unsigned(Phase::PhaseBefore));
    EXPECT_FALSE(plain->reportsEdits());
    document.addListener(plain);
    EXPECT_EQ(plain->document(), &document);
    EXPECT_TRUE(document.insert(L'a', 0));

    document.addListener(disabled);
    EXPECT_FALSE(document.insert(L'b', 0));
    document.setSuppressListeners(true);
    EXPECT_TRUE(document.insert(L'b', 0));
    EXPECT_EQ(text(document), KmString(L"ba"));
    // The one recorded call is the refused insertion of 'b'. The insertion of 'a' came before this
    // listener was added, and the repeated 'b' came while listeners were suppressed.
    EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(KmTextDocumentTest, AChangeAskedForWhileListenersAreAskedIsRefused)
{
    // While a change waits for its listeners, the text must stay as they were told it is.
    KmTextDocument document;
    document.appendString(KmString(L"abc"));
    // Both flags start as true, so finding them false proves that the nested calls ran and were
    // refused. The outer insertion still completes, giving "abcx" without the '!' and with its
    // first unit intact.
    bool nestedInsert = true;
    bool nestedRemove = true;
    document.addListener(
        new RecordingListener(&m_calls, "meddler", Kind::KindInsert, Phase::PhaseBefore, [&](wchar_t, int) {
            nestedInsert = document.insert(L'!', 0);
            nestedRemove = document.remove(0);
            return true;
        }));
    EXPECT_TRUE(document.insert(L'x', 3));
    EXPECT_FALSE(nestedInsert);
    EXPECT_FALSE(nestedRemove);
    EXPECT_EQ(text(document), KmString(L"abcx"));
}

TEST_F(KmTextDocumentTest, AListenerToldAfterwardsMayChangeTheTextAgain)
{
    KmTextDocument document;
    document.addListener(new RecordingListener(&m_calls, "upper", Kind::KindInsert, Phase::PhaseAfter,
                                               [&document](wchar_t unit, int position) {
                                                   // This test ends the recursion: the insertion made
                                                   // below calls the listener again, but with a
                                                   // capital, which falls outside a to z.
                                                   if (unit >= L'a' && unit <= L'z') {
                                                       document.remove(position);
                                                       // Subtracting 32 turns a small ASCII letter into its
                                                       // capital. One unit replaces one unit, so the length
                                                       // is unchanged and b still belongs at 1 after a has
                                                       // become A.
                                                       document.insert(wchar_t(unit - 32), position);
                                                   }
                                                   return true;
                                               }));
    EXPECT_EQ(document.insertString(KmString(L"ab"), 0), 2);
    EXPECT_EQ(text(document), KmString(L"AB"));
}

TEST_F(KmTextDocumentTest, AListenerThatDeletesTheDocumentEndsTheChangeSafely)
{
    // Held by a raw pointer because the listener deletes it; a smart pointer here would delete it
    // a second time.
    auto* document = new KmTextDocument();
    document->appendString(KmString(L"abc"));
    KmWeakPtr<KmTextDocument> watch(document);
    int calls = 0;
    document->addListener(
        new RecordingListener(&m_calls, "deleter", Kind::KindInsert, Phase::PhaseBefore, [&](wchar_t, int) {
            ++calls;
            delete document;
            return true;
        }));
    // The document goes while x is waiting for its answer. Although the listener then returns
    // true, the insertion has to stop without touching the document: nothing is counted, and y and
    // z are not offered, so the listener runs once. The weak pointer confirms that the document is
    // gone.
    EXPECT_EQ(document->insertString(KmString(L"xyz"), 1), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watch);
}

TEST_F(KmTextDocumentTest, ClearRemovesFromTheLastToTheFirstThroughTheListeners)
{
    KmTextDocument document;
    document.appendString(KmString(L"abc"));
    // Both cursors start away from zero, so that the zeros checked after the clear show that they
    // moved.
    document.cursor().setPosition(2);
    document.anchor().setPosition(1);
    document.addListener(new RecordingListener(&m_calls, "told", Kind::KindRemove, Phase::PhaseAfter));
    document.clear();
    EXPECT_EQ(document.length(), 0);
    EXPECT_EQ(document.cursor().position(), 0);
    EXPECT_EQ(document.anchor().position(), 0);
    // Going from the last unit to the first, each removal leaves the earlier units in place, so
    // the positions told are the original ones: 2, 1 and 0.
    const std::vector<ListenerCall> expected = {
        {"told", 'r', 'a', L'c', 2}, {"told", 'r', 'a', L'b', 1}, {"told", 'r', 'a', L'a', 0}};
    EXPECT_EQ(m_calls, expected);
    EXPECT_EQ(runs(document), "0:0");
}

// Both cursors stand at 3, the end. Removing the unit at 2 leaves a length of 2, and both have to
// follow it back.
TEST_F(KmTextDocumentTest, ARemovalKeepsBothCursorsInsideTheText)
{
    auto document = documentWith(L"abc");
    document->cursor().moveToEnd();
    document->anchor().setPosition(3);
    EXPECT_TRUE(document->remove(2));
    EXPECT_EQ(document->cursor().position(), 2);
    EXPECT_EQ(document->anchor().position(), 2);
}

TEST_F(KmTextDocumentTest, ACopyOfTheTextKeepsItsContentWhenTheDocumentChanges)
{
    auto document = documentWith(L"abc");
    const KmString copy = document->toString();
    // The copy shares its buffer with the document's string until an edit. The edits therefore
    // must not write through that buffer, or the copy would change as well; the document goes from
    // "abc" to "axbc" and then "xbc".
    EXPECT_TRUE(copy.isSharedWith(document->toString()));
    document->insert(L'x', 1);
    document->remove(0);
    EXPECT_EQ(copy, KmString(L"abc"));
    EXPECT_EQ(document->toString(), KmString(L"xbc"));
}

TEST_F(KmTextDocumentTest, EveryChangeGivesANewRevision)
{
    auto document = documentWith(L"abc");
    const KmTextDocument other;
    // Two separate documents already differ here, so the revision is not a count that starts
    // afresh in each one.
    EXPECT_NE(document->revision(), other.revision());
    unsigned last = document->revision();
    // Moves the remembered revision forward on each call, so a check judges just the edits made
    // since the previous check.
    const auto changed = [&]() {
        const bool different = document->revision() != last;
        last = document->revision();
        return different;
    };
    document->insert(L'x', 0);
    EXPECT_TRUE(changed());
    document->remove(0);
    EXPECT_TRUE(changed());
    // Formatting counts as a change even though the text stays the same. Adding the format and
    // applying it share one check, so the two are not told apart here.
    document->setCharFormat(0, 1, document->addCharFormat(new KmCharFormat()));
    EXPECT_TRUE(changed());
    // Position 9 is past the end, and a refused edit must leave the revision as it was.
    EXPECT_FALSE(document->insert(L'x', 9));
    EXPECT_FALSE(changed());
}

TEST_F(KmTextDocumentTest, SurrogateStepsNeverStopInsideAPair)
{
    // a, a pair, e with a combining acute, b.
    auto document = documentWith(L"a\xD83D\xDE00"
                                 L"e\x0301"
                                 L"b");
    // The units are a at 0, the pair at 1 and 2, e at 3, the accent at 4 and b at 5, with 6 as the
    // end. From 1 the step skips to 3, while the accent is a stop of its own.
    EXPECT_EQ(document->nextPosition(0), 1);
    EXPECT_EQ(document->nextPosition(1), 3);
    EXPECT_EQ(document->nextPosition(3), 4);
    EXPECT_EQ(document->nextPosition(4), 5);
    EXPECT_EQ(document->nextPosition(6), 6);
    EXPECT_EQ(document->previousPosition(3), 1);
    EXPECT_EQ(document->previousPosition(1), 0);
    EXPECT_EQ(document->previousPosition(0), 0);
    // A position beyond the text is taken as the end first, so 99 acts as 6 and steps back to 5.
    EXPECT_EQ(document->previousPosition(99), 5);
    EXPECT_TRUE(document->isInsidePair(2));
    EXPECT_FALSE(document->isInsidePair(1));
    EXPECT_FALSE(document->isInsidePair(3));
    EXPECT_FALSE(document->isInsidePair(0));
    EXPECT_FALSE(document->isInsidePair(6));
}

// ---- runs -----------------------------------------------------------------------------

class KmTextDocumentRunsTest : public KmTextDocumentTest {
protected:
    // "abcdef" in runs a|bc|def with formats 0, 1, 2.
    void SetUp() override
    {
        // This override replaces the base SetUp, so the base has to be called explicitly, and
        // before the document is made.
        KmTextDocumentTest::SetUp();
        m_document = documentWith(L"abcdef");
        // These are indices into the document's format table. The default format has index 0, so
        // the two new ones become 1 and 2.
        m_one = m_document->addCharFormat(new KmCharFormat());
        m_two = m_document->addCharFormat(new KmCharFormat());
        // The end of the range is exclusive: 1 to 3 covers units 1 and 2, which are b and c.
        ASSERT_TRUE(m_document->setCharFormat(1, 3, m_one));
        ASSERT_TRUE(m_document->setCharFormat(3, 6, m_two));
        // The expected values in the tests below start from this table, so a wrong setup ends the
        // test before its body runs.
        ASSERT_EQ(runs(*m_document), "0:0 1:1 3:2");
    }

    // The format each unit is drawn in, one digit per unit.
    std::string formatsPerUnit() const
    {
        std::string out;
        // Two lookups are needed: formatAt turns the position into a run index, and runFormat
        // turns that into a format index. Adding to '0' gives one digit only for formats 0 to 9.
        for (int i = 0; i < m_document->length(); ++i)
            out += char('0' + m_document->runFormat(m_document->formatAt(i)));
        return out;
    }

    std::unique_ptr<KmTextDocument> m_document;
    int m_one = -1;
    int m_two = -1;
};

// The end of the text, 6, has no unit but still belongs to the last run. With three runs the valid
// indices are 0 to 2, so runStart(3) gives -1 and runCharFormat(7) gives null.
TEST_F(KmTextDocumentRunsTest, FormatAtIsTheLastRunStartingAtOrBeforeThePosition)
{
    EXPECT_EQ(m_document->formatAt(0), 0);
    EXPECT_EQ(m_document->formatAt(1), 1);
    EXPECT_EQ(m_document->formatAt(2), 1);
    EXPECT_EQ(m_document->formatAt(3), 2);
    EXPECT_EQ(m_document->formatAt(6), 2);
    EXPECT_EQ(m_document->runEnd(0), 1);
    EXPECT_EQ(m_document->runEnd(2), 6);
    EXPECT_EQ(m_document->runStart(3), -1);
    EXPECT_EQ(m_document->runCharFormat(1), m_document->charFormat(m_one));
    EXPECT_EQ(m_document->runCharFormat(7), nullptr);
}

// Position 3 is both the end of "bc" and the start of "def", and the new unit joins "def": the
// starts stay put and the last run grows to four units. Inserting at 2, inside the middle run,
// lengthens that one and pushes the last start from 3 to 4.
TEST_F(KmTextDocumentRunsTest, AnInsertionAtARunStartGoesIntoThatRun)
{
    EXPECT_TRUE(m_document->insert(L'x', 3));
    EXPECT_EQ(runs(*m_document), "0:0 1:1 3:2");
    EXPECT_EQ(formatsPerUnit(), "0112222");
    EXPECT_TRUE(m_document->insert(L'y', 2));
    EXPECT_EQ(runs(*m_document), "0:0 1:1 4:2");
}

// The middle run starts at 1 and holds two units. The first removal shrinks it, and the second
// empties it; its entry must then go while the last run moves to 1 and keeps format 2.
TEST_F(KmTextDocumentRunsTest, ARemovalThatEmptiesARunRemovesThatRunAndTheRestKeepTheirFormats)
{
    // Empty the middle run unit by unit: the text after it stays in format 2.
    EXPECT_TRUE(m_document->remove(1));
    EXPECT_EQ(formatsPerUnit(), "01222");
    EXPECT_TRUE(m_document->remove(1));
    EXPECT_EQ(runs(*m_document), "0:0 1:2");
    EXPECT_EQ(formatsPerUnit(), "0222");
    EXPECT_EQ(visible(m_document->toString()), "adef");
}

// The first run holds only a. When that goes, the run with format 1 must take over position 0,
// because the table has to cover the text from its beginning.
TEST_F(KmTextDocumentRunsTest, EmptyingTheFirstRunLetsTheNextOneStartAtZero)
{
    EXPECT_TRUE(m_document->remove(0));
    EXPECT_EQ(runs(*m_document), "0:1 2:2");
    EXPECT_EQ(formatsPerUnit(), "11222");
}

TEST_F(KmTextDocumentRunsTest, EmptyingTheLastRunDropsIt)
{
    // Removing at 3 each time takes d, e and f in turn, as the rest of the text slides down into
    // the gap.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_document->remove(3));
    EXPECT_EQ(runs(*m_document), "0:0 1:1");
    // Emptied completely, one run is left.
    m_document->clear();
    EXPECT_EQ(m_document->runCount(), 1);
    EXPECT_EQ(m_document->runStart(0), 0);
}

TEST_F(KmTextDocumentRunsTest, NeighboursLeftWithOneFormatBecomeOneRun)
{
    // Giving "bc" format 0 makes it match the run before it, so the two merge and the start at 1
    // disappears. The next call covers units 2 and 3, which cuts the end off the first run and the
    // beginning off the last.
    ASSERT_TRUE(m_document->setCharFormat(1, 3, 0));
    EXPECT_EQ(runs(*m_document), "0:0 3:2");
    ASSERT_TRUE(m_document->setCharFormat(2, 4, m_one));
    EXPECT_EQ(runs(*m_document), "0:0 2:1 4:2");
    EXPECT_EQ(formatsPerUnit(), "001122");
}

// A range from the first position up to, but not including, the second, with the index of the
// format to apply.
struct BadRangeRow {
    int from;
    int to;
    int format;
};

void PrintTo(const BadRangeRow& row, std::ostream* os)
{
    *os << "from " << row.from << " to " << row.to << " format " << row.format;
}

class KmTextDocumentBadRangeTest : public ::testing::TestWithParam<BadRangeRow> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

TEST_P(KmTextDocumentBadRangeTest, SetCharFormatRefusesItAndChangesNothing)
{
    KmTextDocument document;
    document.appendString(KmString(L"abc"));
    // This makes index 1 valid, so 2 is the first index without a format.
    document.addCharFormat(new KmCharFormat());
    // Read after the format has been added, so the comparison covers only the refused call.
    const unsigned revision = document.revision();
    EXPECT_FALSE(document.setCharFormat(GetParam().from, GetParam().to, GetParam().format));
    EXPECT_EQ(document.runCount(), 1);
    EXPECT_EQ(document.revision(), revision);
}

// Each row breaks one rule for a text of three units and two formats: a start below zero, an end
// past the text, an empty range, a reversed range, an index past the last format and a negative
// index.
INSTANTIATE_TEST_SUITE_P(Rows, KmTextDocumentBadRangeTest,
                         ::testing::Values(BadRangeRow{-1, 2, 1}, BadRangeRow{0, 4, 1}, BadRangeRow{2, 2, 1},
                                           BadRangeRow{2, 1, 1}, BadRangeRow{0, 3, 2},
                                           BadRangeRow{0, 3, -1}));

// The argument comes from the very text being changed, so the edit must not alter what it is
// reading. Inserting "abc" at 1 gives a, abc, bc, and appending the six units to themselves gives
// twelve.
TEST_F(KmTextDocumentTest, InsertingTheDocumentsOwnTextReadsTheTextAsItWasBefore)
{
    auto document = documentWith(L"abc");
    EXPECT_EQ(document->insertString(document->toString(), 1), 3);
    EXPECT_EQ(document->toString(), KmString(L"aabcbc"));
    EXPECT_EQ(document->appendString(document->toString()), 6);
    EXPECT_EQ(document->toString(), KmString(L"aabcbcaabcbc"));
}

TEST_F(KmTextDocumentTest, AListenerAddedWhileListenersAreCalledHearsOfLaterChanges)
{
    KmTextDocument document;
    bool added = false;
    document.addListener(
        new RecordingListener(&m_calls, "adder", Kind::KindInsert, Phase::PhaseAfter, [&](wchar_t, int) {
            // Without this flag a further insertion would add another 64 listeners.
            if (!added) {
                added = true;
                // Adding this many makes the list grow while the document is still in the middle
                // of calling it, and that call has to finish correctly.
                for (int i = 0; i < 64; ++i)
                    document.addListener(
                        new RecordingListener(&m_calls, "late", Kind::KindRemove, Phase::PhaseAfter));
            }
            return true;
        }));
    EXPECT_TRUE(document.insert(L'a', 0));
    // The adder plus the 64 new ones. The adder hears only insertions, so the removal below is
    // recorded 64 times and not 65.
    EXPECT_EQ(document.listenerCount(), 65);
    m_calls.clear();
    EXPECT_TRUE(document.remove(0));
    EXPECT_EQ(m_calls.size(), 64u);
}

TEST_F(KmTextDocumentTest, AListenerToldOfAnInsertionMayClearTheDocument)
{
    KmTextDocument document;
    document.appendString(KmString(L"abc"));
    document.addListener(new RecordingListener(&m_calls, "clearer", Kind::KindInsert, Phase::PhaseAfter,
                                               [&](wchar_t unit, int) {
                                                   // Reacts only to '!', so the other units pass
                                                   // without another clear. The clear itself causes
                                                   // removals, which this listener does not hear.
                                                   if (unit == L'!')
                                                       document.clear();
                                                   return true;
                                               }));
    // The count includes units that went in and were cleared again: all four were inserted
    // although only two remain. After the clear, y can no longer go where it was headed, at 3,
    // because the text is empty by then.
    EXPECT_EQ(document.insertString(KmString(L"x!yz"), 1), 4);
    // x and ! went in, the clear took everything, then y and z went into the emptied text.
    EXPECT_EQ(document.toString(), KmString(L"yz"));
    EXPECT_EQ(runs(document), "0:0");
}
