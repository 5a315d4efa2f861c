#pragma once

#include "gui/core/KmRttiObject.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/text/KmForward.h"

// A position in a document, in UTF-16 code units from the start of its text, with the
// movements keyboard editing needs.
//
// Every movement keeps the position between 0 and the text's length, and none ever stops
// between the two units of a surrogate pair: a character outside the Basic Multilingual Plane
// is one step. Combining marks are characters of their own, each one step. Line movements
// take LF (10) as the end of a line and step over two units between lines, which fits text
// that stores its line breaks as CR LF pairs.
//
// A cursor does not keep its document alive: once the document is gone, the cursor has none
// and stays at 0.
class KmTextCursor : public KmRttiObject {
    KM_OBJECT(KmTextCursor)
public:
    KmTextCursor() = default;
    explicit KmTextCursor(KmTextDocument* document);

    KmTextDocument* document() const;
    // Moves to the new document's start.
    void setDocument(KmTextDocument* document);

    // Never past the end: a cursor of its own is not moved by the document when the text
    // shrinks, so it reads as the end until it moves.
    int position() const;
    // Clamped to 0..length; a position between the units of a pair goes to the pair's start.
    void setPosition(int position);

    // By `count` characters (a pair counts as one), stopping at either end.
    void moveLeft(int count = 1);
    void moveRight(int count = 1);
    void moveToStart();
    void moveToEnd();

    // Whitespace is tab (9), LF (10) and space (32). `wordLeft` goes `count` times back over
    // whitespace, then over the word before it, to that word's start. `wordRight` goes
    // `count` times forward over whitespace, a word and the whitespace after it, to the next
    // word's start. Both stop at the ends of the text.
    void wordLeft(int count = 1);
    void wordRight(int count = 1);
    // To just after the LF before the position, or to 0.
    void lineStart();
    // Onto the next LF at or after the position, or to the end.
    void lineEnd();
    // The column counts from the line's start going up and from the line's end going down,
    // and is not cut to the length of the line it lands on.
    void lineUp(int count = 1);
    void lineDown(int count = 1);

private:
    friend class KmTextDocument;

    int length() const;
    wchar_t unitAt(int index) const;
    // The start of the line holding `position` and the LF (or the end) that ends it.
    int lineStartOf(int position) const;
    int lineEndOf(int position) const;

    KmWeakPtr<KmTextDocument> m_document;
    int m_position = 0;
};
