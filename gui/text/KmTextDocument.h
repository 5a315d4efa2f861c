#pragma once

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"
#include "gui/text/KmForward.h"
#include "gui/text/KmTextCursor.h"

#include <memory>
#include <vector>

// The editable text of an edit control: UTF-16 code units split into runs, each run drawn in
// one character format; the caret and the selection anchor; a length limit; and the
// listeners that see, and may refuse, every code unit that goes in or out.
//
// Positions count UTF-16 code units from the start. The first run always starts at 0 and
// runs never overlap; a run covers the units from its start to the next run's start (the
// last one to the end). The document owns its formats and listeners and deletes them with
// itself.
//
// The limit: an insertion is refused once the text is longer than maxLength, so the text can
// reach maxLength + 1 units (0 or less means no limit). A high surrogate goes in only when its
// low partner would still fit, so the limit never cuts a pair in two, and no unit can go in
// between the two units of a pair.
class KmTextDocument : public KmRttiObject {
    KM_OBJECT(KmTextDocument)
public:
    static constexpr int kDefaultMaxLength = 0x10000;

    KmTextDocument();
    ~KmTextDocument() override;
    KmTextDocument(const KmTextDocument&) = delete;
    KmTextDocument& operator=(const KmTextDocument&) = delete;

    int length() const { return m_text.length(); }
    // The unit at `index`; 0 outside the text.
    wchar_t charAt(int index) const { return m_text.at(index); }
    // The whole text, sharing the document's buffer until either is written.
    KmString toString() const { return m_text; }
    // `count` units from `position` (KmString::mid rules).
    KmString mid(int position, int count = -1) const { return m_text.mid(position, count); }

    // `position` -1 means the end. True when the unit went in and every listener told
    // afterwards agreed; false, with nothing changed, when the limit, a listener asked
    // before, a position outside the text or between a pair's units, or memory refused it.
    bool insert(wchar_t character, int position = -1);
    bool append(wchar_t character) { return insert(character, -1); }
    // Each unit in turn; the count of units that went in.
    int appendString(const KmString& text);
    // Each unit in turn at `position`, which advances only past a unit that went in (-1: the
    // end). A surrogate pair goes in whole or not at all. The count of units that went in.
    int insertString(const KmString& text, int position);
    // Removes the unit at `position`. True when it went out and every listener told afterwards
    // agreed.
    bool remove(int position);
    // Removes every unit from the last to the first, each through the listeners, then empties
    // the text whatever they said and puts both cursors at 0.
    void clear();

    // Takes ownership; listeners are called in the order they were added.
    void addListener(KmDocumentValidater* listener);
    int listenerCount() const { return int(m_listeners.size()); }
    KmDocumentValidater* listener(int index) const;

    KmTextCursor& cursor() { return m_cursor; }
    const KmTextCursor& cursor() const { return m_cursor; }
    KmTextCursor& anchor() { return m_anchor; }
    const KmTextCursor& anchor() const { return m_anchor; }
    bool hasSelection() const { return m_cursor.position() != m_anchor.position(); }

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    bool suppressListeners() const { return m_suppressListeners; }
    void setSuppressListeners(bool suppress) { m_suppressListeners = suppress; }

    // Runs: the index of the run holding `position` (the last run starting at or before it),
    // or -1 when there is none.
    int formatAt(int position) const;
    int runCount() const { return int(m_runStarts.size()); }
    int runStart(int run) const;
    // Where the run ends: the next run's start, or the length for the last run.
    int runEnd(int run) const;
    // The index into the character formats of the run's format; -1 for no such run.
    int runFormat(int run) const;
    // The run's format; null for no such run.
    KmCharFormat* runCharFormat(int run) const;

    // Character formats: entry 0 (the default font) exists from the start.
    int charFormatCount() const { return int(m_charFormats.size()); }
    KmCharFormat* charFormat(int index) const;
    // Takes ownership; the new format's index, or -1 (and the format deleted) for null.
    int addCharFormat(KmCharFormat* format);
    // Gives the units from `from` to `to` the format `formatIndex`, splitting and joining runs
    // so that no run is empty and no two neighbours share a format. False for an empty or
    // invalid range or format index.
    bool setCharFormat(int from, int to, int formatIndex);

    // Text formats: entry 0 exists from the start.
    int textFormatCount() const { return int(m_textFormats.size()); }
    KmTextFormat* textFormat(int index) const;

    // Surrogate-aware steps: the position one character before or after `position` (a pair
    // is one character), clamped to the text; and whether `position` lies between a high and
    // a low surrogate.
    int previousPosition(int position) const;
    int nextPosition(int position) const;
    bool isInsidePair(int position) const;

    // Changes with every change of the text, the runs or their formats, and differs between
    // documents, so that a layout that remembers measurements can tell they still hold.
    unsigned revision() const { return m_revision; }

private:
    template <class T>
    using Vector = std::vector<T, KmPoolAllocator<T>>;

    // Asks (phase before) or tells (phase after) the enabled listeners of `kind`. False as
    // soon as one says false; `alive` turns false when the document went away meanwhile.
    bool callListeners(unsigned kind, unsigned phase, wchar_t character, int position, bool* alive);
    bool insertUnits(const wchar_t* units, int count, int position);
    void removeEmptiedRuns();
    void joinRuns();
    void clampCursors();
    void touch();

    KmString m_text;
    Vector<int> m_runStarts;
    Vector<int> m_runFormats;
    Vector<std::unique_ptr<KmCharFormat>> m_charFormats;
    Vector<std::unique_ptr<KmTextFormat>> m_textFormats;
    KmTextCursor m_cursor;
    KmTextCursor m_anchor;
    int m_maxLength = kDefaultMaxLength;
    Vector<std::unique_ptr<KmDocumentValidater>> m_listeners;
    bool m_suppressListeners = false;
    // Set while listeners are asked before a change: the change they are asked about is
    // pending, so the document refuses any other until they have answered.
    int m_asking = 0;
    unsigned m_revision;
};
