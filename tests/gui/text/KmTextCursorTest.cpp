/*
 * Drives a text cursor through a document by character, word, line and absolute position, and
 * checks where it lands. A table of rows feeds one parameterised test, which fills a document,
 * places the document's own cursor, runs one move through apply and compares the result. The tests
 * after it cover what one row cannot express: cursors made apart from the document's own, a change
 * of document, text that shrinks under a cursor, and a document deleted first. Positions count
 * wchar_t units, so a surrogate pair takes two of them.
 */
#include "gui/text/KmTextCursor.h"

#include "gui/text/KmTextDocument.h"
#include "tests/gui/text/TextTestSupport.h"
#include "tests/support/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both moveName and apply switch over these values, so a new one needs a case in each: without it
// the printed name falls back to "?" and apply does nothing.
enum class Move { Left, Right, WordLeft, WordRight, LineStart, LineEnd, LineUp, LineDown, Set, Start, End };

const char* moveName(Move move)
{
    switch (move) {
    case Move::Left: return "moveLeft";
    case Move::Right: return "moveRight";
    case Move::WordLeft: return "wordLeft";
    case Move::WordRight: return "wordRight";
    case Move::LineStart: return "lineStart";
    case Move::LineEnd: return "lineEnd";
    case Move::LineUp: return "lineUp";
    case Move::LineDown: return "lineDown";
    case Move::Set: return "setPosition";
    case Move::Start: return "moveToStart";
    case Move::End: return "moveToEnd";
    }
    return "?";
}

// The meaning of count depends on the move: it is a number of steps for the character, word, up
// and down moves, but the target position for Set. LineStart, LineEnd, Start and End ignore it,
// and their rows pass 0.
void apply(KmTextCursor& cursor, Move move, int count)
{
    switch (move) {
    case Move::Left: cursor.moveLeft(count); break;
    case Move::Right: cursor.moveRight(count); break;
    case Move::WordLeft: cursor.wordLeft(count); break;
    case Move::WordRight: cursor.wordRight(count); break;
    case Move::LineStart: cursor.lineStart(); break;
    case Move::LineEnd: cursor.lineEnd(); break;
    case Move::LineUp: cursor.lineUp(count); break;
    case Move::LineDown: cursor.lineDown(count); break;
    case Move::Set: cursor.setPosition(count); break;
    case Move::Start: cursor.moveToStart(); break;
    case Move::End: cursor.moveToEnd(); break;
    }
}

} // namespace

// One move and its outcome. The start has to be a position inside the text and not between the
// halves of a pair, because the test insists that the cursor really gets there.
struct MoveRow {
    const char* name;
    const wchar_t* text;
    int from;
    Move move;
    int count;
    int expected;
};

// GoogleTest finds this through the row's own namespace, so it has to stay beside MoveRow;
// otherwise a failing row would be printed as raw bytes.
void PrintTo(const MoveRow& row, std::ostream* os)
{
    *os << row.name << ": \"" << visible(row.text) << "\" from " << row.from << ' ' << moveName(row.move)
        << '(' << row.count << ") -> " << row.expected;
}

class KmTextCursorMoveTest : public ::testing::TestWithParam<MoveRow> {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

TEST_P(KmTextCursorMoveTest, LandsWhereTheMoveSays)
{
    const MoveRow& row = GetParam();
    KmTextDocument document;
    document.setSuppressListeners(true);
    document.appendString(KmString(row.text));
    // This is a reference to the cursor the document owns, so the moves act on that one and not on
    // a copy.
    KmTextCursor& cursor = document.cursor();
    cursor.setPosition(row.from);
    // setPosition clamps and steps back to the start of a pair, so a wrong start would quietly
    // test another move: 9 in "abcd" would begin at 4. Stopping here exposes the bad row.
    ASSERT_EQ(cursor.position(), row.from) << "the row starts inside the text";
    apply(cursor, row.move, row.count);
    EXPECT_EQ(cursor.position(), row.expected);
    // These bounds do not depend on the row, so they also catch an expected value that lies
    // outside the text.
    EXPECT_GE(cursor.position(), 0);
    EXPECT_LE(cursor.position(), document.length());
}

// One character made of two units. Being a plain literal it joins its neighbours, so L"a" PAIR
// L"b" has four units with the pair at 1 and 2. The separate literals also end the hex escape,
// which would otherwise swallow a following b as another digit.
#define PAIR L"\xD83D\xDE00"

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores. Going up counts from the line start: in UpTwice, 9 is column 1 of the line starting
// at 8, giving 5 and then 1. Going down counts back from the line feed or the end of the text: in
// DownTwice, 1 is two units before the line feed at 3, giving 5 before the one at 7, then 8 before
// the end at 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, KmTextCursorMoveTest,
    ::testing::Values(
        // Characters, clamped at both ends.
        MoveRow{"RightByTwo", L"abcd", 1, Move::Right, 2, 3},
        MoveRow{"RightPastTheEnd", L"abcd", 3, Move::Right, 5, 4},
        MoveRow{"LeftPastTheStart", L"abcd", 2, Move::Left, 9, 0},
        MoveRow{"LeftAtZero", L"abcd", 0, Move::Left, 1, 0},
        MoveRow{"SetBelowZero", L"abcd", 2, Move::Set, -5, 0},
        MoveRow{"SetPastTheEnd", L"abcd", 2, Move::Set, 99, 4},
        MoveRow{"ToStart", L"abcd", 3, Move::Start, 0, 0}, MoveRow{"ToEnd", L"abcd", 1, Move::End, 0, 4},
        // Surrogate pairs are one step; combining marks are steps of their own.
        MoveRow{"RightOverPair", L"a" PAIR L"b", 1, Move::Right, 1, 3},
        MoveRow{"LeftOverPair", L"a" PAIR L"b", 3, Move::Left, 1, 1},
        MoveRow{"RightOverTwoPairs", PAIR PAIR, 0, Move::Right, 2, 4},
        MoveRow{"LeftOverTwoPairs", PAIR PAIR, 4, Move::Left, 1, 2},
        MoveRow{"SetInsidePairGoesToItsStart", L"a" PAIR L"b", 0, Move::Set, 2, 1},
        MoveRow{"RightOverCombiningMark", L"e\x0301x", 1, Move::Right, 1, 2},
        MoveRow{"LeftOntoCombiningMark", L"e\x0301x", 3, Move::Left, 1, 2},
        MoveRow{"LoneHighSurrogateIsOneStep", L"a\xD83Dz", 1, Move::Right, 1, 2},
        // Words: two words and one space.
        MoveRow{"WordLeftFromTheEnd", L"ab cd", 5, Move::WordLeft, 1, 3},
        MoveRow{"WordRightFromZero", L"ab cd", 0, Move::WordRight, 1, 3},
        MoveRow{"WordLeftFromZero", L"ab cd", 0, Move::WordLeft, 1, 0},
        MoveRow{"WordRightFromTheEnd", L"ab cd", 5, Move::WordRight, 1, 5},
        MoveRow{"WordLeftTwice", L"ab cd ef", 8, Move::WordLeft, 2, 3},
        MoveRow{"WordRightThrice", L"ab cd ef", 0, Move::WordRight, 3, 8},
        MoveRow{"WordLeftManyStopsAtZero", L"ab cd", 5, Move::WordLeft, 100, 0},
        MoveRow{"WordLeftOverTrailingSpaces", L"ab  \t", 5, Move::WordLeft, 1, 0},
        MoveRow{"WordLeftFromOne", L"ab", 1, Move::WordLeft, 1, 0},
        MoveRow{"WordLeftAllSpaces", L"   ", 3, Move::WordLeft, 1, 0},
        MoveRow{"WordRightAllSpaces", L"   ", 0, Move::WordRight, 1, 3},
        MoveRow{"WordRightOverLineFeed", L"ab\ncd", 0, Move::WordRight, 1, 3},
        MoveRow{"WordLeftOverPairWord", L"x " PAIR PAIR, 6, Move::WordLeft, 1, 2},
        MoveRow{"WordRightOverPairWord", PAIR L" x", 0, Move::WordRight, 1, 3},
        MoveRow{"WordMovesInEmpty", L"", 0, Move::WordRight, 1, 0},
        // Lines with LF.
        MoveRow{"LineEndStopsOnTheLineFeed", L"ab\ncd", 0, Move::LineEnd, 0, 2},
        MoveRow{"LineEndOnTheLineFeedStays", L"ab\ncd", 2, Move::LineEnd, 0, 2},
        MoveRow{"LineEndOfTheLastLine", L"ab\ncd", 3, Move::LineEnd, 0, 5},
        MoveRow{"LineStartAfterTheLineFeed", L"ab\ncd", 5, Move::LineStart, 0, 3},
        MoveRow{"LineStartOfTheFirstLine", L"ab\ncd", 2, Move::LineStart, 0, 0},
        MoveRow{"LineStartRightAfterTheLineFeed", L"ab\ncd", 3, Move::LineStart, 0, 3},
        // Lines with CR LF: the up and down steps of two units fit them.
        MoveRow{"UpKeepsTheColumnCrLf", L"abcd\r\nefgh", 8, Move::LineUp, 1, 2},
        // Going down, the column counts back from the LF, so the CR of the line left counts
        // as a unit of it: two units before the end of "abcd\r" is one before the end of "efgh".
        MoveRow{"DownKeepsTheColumnFromTheEndCrLf", L"abcd\r\nefgh", 2, Move::LineDown, 1, 7},
        MoveRow{"UpOnTheFirstLineStays", L"abcd\r\nefgh", 2, Move::LineUp, 1, 2},
        MoveRow{"DownOnTheLastLineStays", L"abcd\r\nefgh", 8, Move::LineDown, 1, 8},
        MoveRow{"UpFromAShortLineToALongOne", L"abcdef\r\nxy", 10, Move::LineUp, 1, 2},
        MoveRow{"UpTwice", L"ab\r\ncd\r\nef", 9, Move::LineUp, 2, 1},
        MoveRow{"DownTwice", L"ab\r\ncd\r\nef", 1, Move::LineDown, 2, 8},
        MoveRow{"LineEndOnCrLfStopsOnTheLineFeed", L"ab\r\ncd", 0, Move::LineEnd, 0, 3},
        // The column is not cut to a shorter line: going up from a long line lands past the
        // short line's end.
        MoveRow{"UpFromALongLineIsNotCut", L"ab\r\ncdefg", 9, Move::LineUp, 1, 5},
        // Seven units back from the end of "xy" is still on the first line.
        MoveRow{"DownFromTheStartOfALongLine", L"abcdef\r\nxy", 0, Move::LineDown, 1, 3},
        MoveRow{"DownLf", L"abcd\nefgh", 2, Move::LineDown, 1, 7},
        MoveRow{"UpLf", L"abcd\nefgh", 7, Move::LineUp, 1, 2},
        // A column that would land inside a pair goes to the pair's start.
        MoveRow{"UpIntoAPair", L"a" PAIR L"\r\nxyz", 7, Move::LineUp, 1, 1},
        MoveRow{"UpInEmpty", L"", 0, Move::LineUp, 1, 0},
        MoveRow{"DownInEmpty", L"", 0, Move::LineDown, 3, 0}),
    [](const ::testing::TestParamInfo<MoveRow>& info) { return std::string(info.param.name); });

class KmTextCursorTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

// All five moves run on one cursor before the single check, so each has to cope with having no
// text to measure.
TEST_F(KmTextCursorTest, ACursorWithoutADocumentStaysAtZero)
{
    KmTextCursor cursor;
    EXPECT_EQ(cursor.document(), nullptr);
    cursor.setPosition(5);
    cursor.moveRight(3);
    cursor.wordRight(2);
    cursor.lineDown(1);
    cursor.moveToEnd();
    EXPECT_EQ(cursor.position(), 0);
}

// The second text is longer than the first, so the old position 3 would be valid in it too;
// reading 0 therefore shows a reset and not a clamp. The last move gives 6, the length of the new
// document.
TEST_F(KmTextCursorTest, SetDocumentMovesToTheStart)
{
    KmTextDocument document;
    document.appendString(KmString(L"abc"));
    KmTextCursor cursor(&document);
    cursor.moveToEnd();
    EXPECT_EQ(cursor.position(), 3);
    KmTextDocument other;
    other.appendString(KmString(L"abcdef"));
    cursor.setDocument(&other);
    EXPECT_EQ(cursor.document(), &other);
    EXPECT_EQ(cursor.position(), 0);
    cursor.moveToEnd();
    EXPECT_EQ(cursor.position(), 6);
}

// The text has 16 units, and three of its 17 positions lie inside pairs, which leaves 14 starts
// with eight moves each.
TEST_F(KmTextCursorTest, EveryMoveOverEveryPositionOfAMixedTextStaysOnACharacterBoundary)
{
    KmTextDocument document;
    document.appendString(KmString(L"a " PAIR L"\r\n\xD83C\xDF89 e\x0301\tz\n" PAIR));
    const Move moves[] = {Move::Left,      Move::Right,   Move::WordLeft, Move::WordRight,
                          Move::LineStart, Move::LineEnd, Move::LineUp,   Move::LineDown};
    for (int from = 0; from <= document.length(); ++from) {
        // setPosition would move such a start back to the beginning of the pair, which the loop
        // has already covered.
        if (document.isInsidePair(from))
            continue;
        for (Move move : moves) {
            // A new cursor for each move keeps the result of one from becoming the start of the
            // next.
            KmTextCursor cursor(&document);
            cursor.setPosition(from);
            apply(cursor, move, 1);
            EXPECT_GE(cursor.position(), 0) << moveName(move) << " from " << from;
            EXPECT_LE(cursor.position(), document.length()) << moveName(move) << " from " << from;
            EXPECT_FALSE(document.isInsidePair(cursor.position())) << moveName(move) << " from " << from;
        }
    }
}

// Three removals cut eight units to five, and the cursor left at 8 reads 5.
TEST_F(KmTextCursorTest, ACursorOfItsOwnReadsTheEndAfterTheTextShrankAndMovesFromThere)
{
    KmTextDocument document;
    document.appendString(KmString(L"ab cd ef"));
    KmTextCursor cursor(&document);
    cursor.moveToEnd();
    for (int i = 0; i < 3; ++i)
        document.remove(document.length() - 1);
    EXPECT_EQ(cursor.position(), 5);
    cursor.wordLeft(1);
    EXPECT_EQ(cursor.position(), 3);
    cursor.moveToEnd();
    // The text is now four units long while the cursor was last put at 5. Its position is not read
    // before the move, so moveLeft itself has to begin at the new end: 4 gives 3, where a stale 5
    // would give 4.
    document.remove(4);
    cursor.moveLeft(1);
    EXPECT_EQ(cursor.position(), 3);
}

// The document is on the heap so that it can die while the cursor is still in scope. After that
// the cursor must report no document, and further moves must not reach into the freed one.
TEST_F(KmTextCursorTest, ACursorThatOutlivesItsDocumentHasNoneAndStaysAtZero)
{
    auto* document = new KmTextDocument();
    document->appendString(KmString(L"abc def"));
    KmTextCursor cursor(document);
    cursor.moveToEnd();
    delete document;
    EXPECT_EQ(cursor.document(), nullptr);
    EXPECT_EQ(cursor.position(), 0);
    cursor.wordLeft(1);
    cursor.lineUp(1);
    cursor.moveRight(2);
    EXPECT_EQ(cursor.position(), 0);
}
