/*
 * Moves a position through a document by reading its units one at a time. Word and line movements
 * scan for a target index and hand it to setPosition, which clamps it and steps off the middle of
 * a surrogate pair; character steps ask the document for the neighbouring position instead.
 * Without a document the length is 0 and units read as 0, so the scans end at once.
 */
#include "gui/text/KmTextCursor.h"

#include "gui/text/KmTextDocument.h"

KM_DEFINE_CLASS(KmTextCursor, KmRttiObject, kmTag("KTCR"))
KM_REGISTER_CLASS(KmTextCursor)

namespace {

constexpr wchar_t kLineFeed = 10;

bool isWhitespace(wchar_t unit)
{
    return unit == 9 || unit == kLineFeed || unit == 32;
}

} // namespace

KmTextCursor::KmTextCursor(KmTextDocument* document)
    : m_document(document)
{
}

KmTextDocument* KmTextCursor::document() const
{
    return m_document.data();
}

int KmTextCursor::length() const
{
    const KmTextDocument* document = m_document.data();
    return document ? document->length() : 0;
}

wchar_t KmTextCursor::unitAt(int index) const
{
    const KmTextDocument* document = m_document.data();
    return document ? document->charAt(index) : wchar_t(0);
}

void KmTextCursor::setDocument(KmTextDocument* document)
{
    m_document = document;
    m_position = 0;
}

int KmTextCursor::position() const
{
    const int end = length();
    return m_position < end ? m_position : end;
}

void KmTextCursor::setPosition(int position)
{
    const int end = length();
    if (position > end)
        position = end;
    if (position < 0)
        position = 0;
    const KmTextDocument* document = m_document.data();
    // The document answers false at 0 and at the end, so stepping back one cannot go below 0.
    if (document && document->isInsidePair(position))
        --position;
    m_position = position;
}

void KmTextCursor::moveLeft(int count)
{
    const KmTextDocument* document = m_document.data();
    if (!document) {
        m_position = 0;
        return;
    }
    // Pulls a position left past the end by a shrunken text back to the end, so the first step
    // counts from there.
    m_position = position();
    for (int i = 0; i < count && m_position > 0; ++i)
        m_position = document->previousPosition(m_position);
}

void KmTextCursor::moveRight(int count)
{
    const KmTextDocument* document = m_document.data();
    if (!document) {
        m_position = 0;
        return;
    }
    const int end = document->length();
    m_position = position();
    for (int i = 0; i < count && m_position < end; ++i)
        m_position = document->nextPosition(m_position);
}

void KmTextCursor::moveToStart()
{
    m_position = 0;
}

void KmTextCursor::moveToEnd()
{
    m_position = length();
}

// Whitespace is ASCII, so a scan that stops on or after whitespace never stops inside a pair;
// both scans stay within 0..length.
void KmTextCursor::wordLeft(int count)
{
    for (int i = 0; i < count && position() > 0; ++i) {
        // With "ab cd " and position 6, the first scan skips the space to index 4, the second
        // skips "cd" to index 2, and the position becomes 3.
        int j = position() - 1;
        while (j >= 0 && isWhitespace(unitAt(j)))
            --j;
        while (j >= 0 && !isWhitespace(unitAt(j)))
            --j;
        setPosition(j + 1);
    }
}

void KmTextCursor::wordRight(int count)
{
    const int end = length();
    for (int i = 0; i < count && position() < end; ++i) {
        int j = position();
        while (j < end && isWhitespace(unitAt(j)))
            ++j;
        while (j < end && !isWhitespace(unitAt(j)))
            ++j;
        while (j < end && isWhitespace(unitAt(j)))
            ++j;
        setPosition(j);
    }
}

int KmTextCursor::lineStartOf(int position) const
{
    // The scan starts one before the position, so a position on an LF still belongs to the line
    // that LF ends.
    int j = position - 1;
    while (j >= 0 && unitAt(j) != kLineFeed)
        --j;
    return j + 1;
}

int KmTextCursor::lineEndOf(int position) const
{
    const int end = length();
    int j = position;
    while (j < end && unitAt(j) != kLineFeed)
        ++j;
    return j;
}

void KmTextCursor::lineStart()
{
    setPosition(lineStartOf(position()));
}

void KmTextCursor::lineEnd()
{
    setPosition(lineEndOf(position()));
}

void KmTextCursor::lineUp(int count)
{
    for (int i = 0; i < count; ++i) {
        const int start = lineStartOf(position());
        const int column = position() - start;
        // Two back from the line's start is the CR of the line above. In "abc", CR LF, "def",
        // position 7 has start 5 and column 2; above is 3, its line starts at 0, and the position
        // becomes 2. On the first line it stays put.
        int above = start - 2;
        if (above < 0)
            above = 0;
        setPosition(lineStartOf(above) + column);
    }
}

void KmTextCursor::lineDown(int count)
{
    const int end = length();
    for (int i = 0; i < count; ++i) {
        const int lineEndHere = lineEndOf(position());
        const int fromEnd = lineEndHere - position();
        // Two past the LF is beyond the first unit of the next line, yet on the LF itself if that
        // line holds just CR LF, so an empty line is not skipped. On the last line both ends are
        // the text's end and the position stays.
        int below = lineEndHere + 2;
        if (below > end)
            below = end;
        setPosition(lineEndOf(below) - fromEnd);
    }
}
