/*
 * Edits pass through a fixed sequence: check the request, ask the listeners, change the text and
 * the run starts, take a new revision, then tell the listeners. Runs live in two parallel arrays,
 * m_runStarts and m_runFormats, which must keep equal length and at least one entry. Listeners run
 * in the middle of an edit and may delete the document, so code after a callback checks that it
 * still exists before touching a member. While m_asking is set, edits of text and runs are
 * refused.
 */
#include "gui/text/KmTextDocument.h"

#include "gui/core/KmWeakPtr.h"
#include "gui/text/KmCharFormat.h"
#include "gui/text/KmDocumentValidater.h"
#include "gui/text/KmTextFormat.h"

#include <algorithm>
#include <cstring>

KM_DEFINE_CLASS(KmTextDocument, KmRttiObject, kmTag("TDNT"))
KM_REGISTER_CLASS(KmTextDocument)

namespace {

bool isHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

KmTextDocument::KmTextDocument()
    : m_cursor(this)
    , m_anchor(this)
    , m_revision(KmCharFormat::nextRevision())
{
    // Even an empty text has one run, with format 0, so the code that reads entry 0 of the run
    // arrays needs no check.
    m_runStarts.push_back(0);
    m_runFormats.push_back(0);
    m_charFormats.emplace_back(new KmCharFormat());
    m_textFormats.emplace_back(new KmTextFormat());
}

KmTextDocument::~KmTextDocument()
{
    // Listeners and formats are deleted below; anything they reach must already see the
    // document as gone.
    markDying();
}

KmDocumentValidater* KmTextDocument::listener(int index) const
{
    return index >= 0 && index < listenerCount() ? m_listeners[size_t(index)].get() : nullptr;
}

void KmTextDocument::addListener(KmDocumentValidater* listener)
{
    if (!listener)
        return;
    listener->m_document = this;
    m_listeners.emplace_back(listener);
}

bool KmTextDocument::isInsidePair(int position) const
{
    // The bounds are tested first, so both reads fall within the text and either end of it gives
    // false.
    return position > 0 && position < length() && isHighSurrogate(m_text.at(position - 1))
        && isLowSurrogate(m_text.at(position));
}

int KmTextDocument::previousPosition(int position) const
{
    if (position <= 0)
        return 0;
    if (position > length())
        position = length();
    const int before = position - 1;
    // With a pair at 3 and 4, going back from 5 gives 4, which is inside the pair, so the result
    // is 3.
    return isInsidePair(before) ? before - 1 : before;
}

int KmTextDocument::nextPosition(int position) const
{
    if (position < 0)
        return 0;
    if (position >= length())
        return length();
    const int after = position + 1;
    return isInsidePair(after) ? after + 1 : after;
}

// Before a change, the first refusal ends the loop and later listeners are not asked. After a
// change, all matching listeners are told and their answers are combined, since the change can no
// longer be stopped.
bool KmTextDocument::callListeners(unsigned kind, unsigned phase, wchar_t character, int position,
                                   bool* alive)
{
    *alive = true;
    if (m_suppressListeners)
        return true;
    bool agreed = true;
    const KmWeakPtr<KmTextDocument> self(this);
    // By index: a listener may add another while it is called.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        KmDocumentValidater* listener = m_listeners[i].get();
        if (!listener->isEnabled() || !(listener->kinds() & kind) || !(listener->phases() & phase))
            continue;
        if (phase == KmDocumentValidater::PhaseBefore)
            ++m_asking;
        const bool answer = kind == KmDocumentValidater::KindInsert ? listener->onInsert(character, position)
                                                                    : listener->onRemove(character, position);
        // The callee may have deleted the document, and this listener with it.
        if (!self) {
            *alive = false;
            return false;
        }
        if (phase == KmDocumentValidater::PhaseBefore) {
            --m_asking;
            if (!answer)
                return false;
        }
        agreed = agreed && answer;
    }
    return agreed;
}

bool KmTextDocument::insertUnits(const wchar_t* units, int count, int position)
{
    const int old = length();
    // Written as a subtraction because old + count could overflow an int. A failed resize returns
    // before any unit or run has moved.
    if (old > KmSharedArray<wchar_t>::kLargestLength - count || !m_text.resize(old + count))
        return false;
    wchar_t* data = m_text.data();
    // The source and target of the tail overlap, hence memmove. Inserting one unit at 1 in "abcd"
    // shifts three units from 1 to 2 and leaves index 1 free.
    std::memmove(data + position + count, data + position, size_t(old - position) * sizeof(wchar_t));
    std::memcpy(data + position, units, size_t(count) * sizeof(wchar_t));
    for (int& start : m_runStarts) {
        // A run that starts exactly at the position does not move, so the new unit joins that run:
        // with starts 0 and 3, a unit inserted at 3 takes the second run's format.
        if (start > position)
            start += count;
    }
    touch();
    return true;
}

int KmTextDocument::insertString(const KmString& text, int position)
{
    if (position < -1 || position > length())
        return 0;
    const KmWeakPtr<KmTextDocument> self(this);
    // Remembered separately because position is overwritten as units go in.
    const bool atEnd = position == -1;
    int count = 0;
    for (int i = 0; i < text.length(); ++i) {
        // Worked out again for each unit, since listeners told afterwards may have changed the
        // length. A refused unit is skipped and the rest are still tried.
        const int at = atEnd ? length() : position;
        const wchar_t unit = text.at(i);
        const bool pair = isHighSurrogate(unit) && i + 1 < text.length() && isLowSurrogate(text.at(i + 1));
        if (!pair) {
            const int before = length();
            const bool inserted = insert(unit, at);
            if (!self)
                return count;
            // A unit counts, and the position moves past it, once it went in, even if a
            // listener told afterwards objected: otherwise the next unit would go in before it.
            if (inserted || length() > before) {
                ++count;
                position = at + 1;
            }
            if (!atEnd && position > length())
                position = length();
            continue;
        }
        // A pair goes in whole or not at all: the limit and the listeners asked first see both
        // units before either goes in.
        const wchar_t low = text.at(++i);
        if (m_asking || at < 0 || at > length() || isInsidePair(at))
            continue;
        // With a limit of 10, a pair goes in at length 9 and makes 11, but is refused at length
        // 10, where a single ordinary unit would still fit.
        if (m_maxLength > 0 && length() + 1 > m_maxLength)
            continue;
        bool alive = true;
        // The low unit is asked about at the place it will take, before the high one is there. The
        // text cannot change while listeners are asked, so the position checked above still holds
        // for the insertion.
        const bool allowed = callListeners(KmDocumentValidater::KindInsert, KmDocumentValidater::PhaseBefore,
                                           unit, at, &alive)
            && callListeners(KmDocumentValidater::KindInsert, KmDocumentValidater::PhaseBefore, low, at + 1,
                             &alive);
        if (!alive)
            return count;
        const wchar_t units[2] = {unit, low};
        if (!allowed || !insertUnits(units, 2, at))
            continue;
        // Counted before the listeners are told, so an early return after the document is deleted
        // still reports both units.
        count += 2;
        position = at + 2;
        callListeners(KmDocumentValidater::KindInsert, KmDocumentValidater::PhaseAfter, unit, at, &alive);
        if (!alive)
            return count;
        callListeners(KmDocumentValidater::KindInsert, KmDocumentValidater::PhaseAfter, low, at + 1, &alive);
        if (!alive)
            return count;
        if (!atEnd && position > length())
            position = length();
    }
    return count;
}

int KmTextDocument::appendString(const KmString& text)
{
    return insertString(text, -1);
}

bool KmTextDocument::insert(wchar_t character, int position)
{
    if (m_asking)
        return false;
    // With a limit of 10, a unit goes in at length 10 and makes 11; the next is refused.
    if (m_maxLength > 0 && length() > m_maxLength)
        return false;
    if (position == -1)
        position = length();
    if (position < 0 || position > length() || isInsidePair(position))
        return false;
    // A high surrogate that used the last unit of room would leave its low half refused.
    if (isHighSurrogate(character) && m_maxLength > 0 && length() + 1 > m_maxLength)
        return false;
    bool alive = true;
    if (!callListeners(KmDocumentValidater::KindInsert, KmDocumentValidater::PhaseBefore, character, position,
                       &alive))
        return false;
    if (!insertUnits(&character, 1, position))
        return false;
    // No member is used after this call, so the alive flag needs no check here.
    return callListeners(KmDocumentValidater::KindInsert, KmDocumentValidater::PhaseAfter, character,
                         position, &alive);
}

bool KmTextDocument::remove(int position)
{
    if (m_asking || position < 0 || position >= length())
        return false;
    const wchar_t character = m_text.at(position);
    bool alive = true;
    if (!callListeners(KmDocumentValidater::KindRemove, KmDocumentValidater::PhaseBefore, character, position,
                       &alive))
        return false;
    const int old = length();
    if (old == 1) {
        m_text = KmString();
    } else {
        wchar_t* data = m_text.data();
        // Without a writable buffer the removal stops while the text and the runs are still
        // unchanged.
        if (!data)
            return false;
        std::memmove(data + position, data + position + 1, size_t(old - position - 1) * sizeof(wchar_t));
        if (!m_text.resize(old - 1))
            return false;
    }
    for (int& start : m_runStarts) {
        // With starts 0, 3 and 4, removing the unit at 3 gives 0, 3 and 3: the second run is now
        // empty and removeEmptiedRuns drops it.
        if (start > position)
            --start;
    }
    // Runs after the text has shrunk, because the last run's end is the current length. Runs,
    // cursors and revision are all settled before listeners are told, as they may read or edit the
    // document.
    removeEmptiedRuns();
    clampCursors();
    touch();
    return callListeners(KmDocumentValidater::KindRemove, KmDocumentValidater::PhaseAfter, character,
                         position, &alive);
}

void KmTextDocument::clear()
{
    if (m_asking)
        return;
    const KmWeakPtr<KmTextDocument> self(this);
    // Bounded by the length at the start, in case a listener told afterwards puts text back.
    int steps = length();
    for (int i = length() - 1; i >= 0 && steps > 0; --steps) {
        remove(i);
        if (!self)
            return;
        // Moves on to the unit before, even if this one was refused, and drops to the new end if a
        // listener shortened the text further.
        i = std::min(i - 1, length() - 1);
    }
    m_text = KmString();
    // The first run stays with its format, so text typed after clearing takes that format and not
    // necessarily format 0.
    m_runStarts.resize(1);
    m_runFormats.resize(1);
    m_runStarts[0] = 0;
    m_cursor.m_position = 0;
    m_anchor.m_position = 0;
    touch();
}

void KmTextDocument::removeEmptiedRuns()
{
    // A run is empty when the next one starts where it does, or when it starts at or past the
    // end. The emptied run itself goes, so the text after it keeps its own format. The first
    // run left starts at 0 because every run before it was empty.
    Vector<int> starts;
    Vector<int> formats;
    const int count = runCount();
    for (int i = 0; i < count; ++i) {
        if (runEnd(i) > m_runStarts[size_t(i)]) {
            starts.push_back(m_runStarts[size_t(i)]);
            formats.push_back(m_runFormats[size_t(i)]);
        }
    }
    // Happens when the text is empty: the first run's format is kept for what is inserted next.
    if (starts.empty()) {
        starts.push_back(0);
        formats.push_back(m_runFormats[0]);
    }
    starts[0] = 0;
    m_runStarts.swap(starts);
    m_runFormats.swap(formats);
    // Dropping a run can bring two runs of the same format together.
    joinRuns();
}

// Compacts both arrays in place; kept counts the runs retained so far. Starts 0, 3, 5, 8 with
// formats 0, 1, 1, 0 become 0, 3, 8 with 0, 1, 0. The arrays must not be empty, since entry 0 is
// retained unread.
void KmTextDocument::joinRuns()
{
    size_t kept = 1;
    for (size_t i = 1; i < m_runStarts.size(); ++i) {
        if (m_runFormats[i] == m_runFormats[kept - 1])
            continue;
        m_runStarts[kept] = m_runStarts[i];
        m_runFormats[kept] = m_runFormats[i];
        ++kept;
    }
    m_runStarts.resize(kept);
    m_runFormats.resize(kept);
}

void KmTextDocument::clampCursors()
{
    for (KmTextCursor* cursor : {&m_cursor, &m_anchor}) {
        if (cursor->m_position > length())
            cursor->m_position = length();
    }
}

void KmTextDocument::touch()
{
    m_revision = KmCharFormat::nextRevision();
}

int KmTextDocument::formatAt(int position) const
{
    // Finds the first run starting after the position and takes the one before it. With starts 0,
    // 3 and 8, position 3 gives run 1, a position past the end gives the last run, and a negative
    // one gives -1.
    const auto after = std::upper_bound(m_runStarts.begin(), m_runStarts.end(), position);
    return after == m_runStarts.begin() ? -1 : int(after - m_runStarts.begin()) - 1;
}

int KmTextDocument::runStart(int run) const
{
    return run >= 0 && run < runCount() ? m_runStarts[size_t(run)] : -1;
}

int KmTextDocument::runEnd(int run) const
{
    if (run < 0 || run >= runCount())
        return -1;
    return run + 1 < runCount() ? m_runStarts[size_t(run) + 1] : length();
}

int KmTextDocument::runFormat(int run) const
{
    return run >= 0 && run < runCount() ? m_runFormats[size_t(run)] : -1;
}

KmCharFormat* KmTextDocument::runCharFormat(int run) const
{
    // For a run that does not exist, runFormat's -1 passes through charFormat and becomes null.
    return charFormat(runFormat(run));
}

KmCharFormat* KmTextDocument::charFormat(int index) const
{
    return index >= 0 && index < charFormatCount() ? m_charFormats[size_t(index)].get() : nullptr;
}

int KmTextDocument::addCharFormat(KmCharFormat* format)
{
    if (!format)
        return -1;
    // Formats are only ever appended, so an index held by a run stays valid.
    m_charFormats.emplace_back(format);
    return charFormatCount() - 1;
}

KmTextFormat* KmTextDocument::textFormat(int index) const
{
    return index >= 0 && index < textFormatCount() ? m_textFormats[size_t(index)].get() : nullptr;
}

// Builds new arrays from the runs before the range, the range itself and what is left after it.
// Starts 0 and 5 with formats 0 and 1 over ten units, given format 2 from 3 to 7, become 0, 3, 7
// with 0, 2, 1. Listeners are not called.
bool KmTextDocument::setCharFormat(int from, int to, int formatIndex)
{
    if (m_asking || from < 0 || to > length() || from >= to || !charFormat(formatIndex))
        return false;
    Vector<int> starts;
    Vector<int> formats;
    const int count = runCount();
    for (int i = 0; i < count; ++i) {
        // A run reaching into the range needs no cutting, as it ends where the next start is. If
        // from is 0, nothing is copied and the new run starts at 0.
        if (runStart(i) < from) {
            starts.push_back(runStart(i));
            formats.push_back(runFormat(i));
        }
    }
    starts.push_back(from);
    formats.push_back(formatIndex);
    for (int i = 0; i < count; ++i) {
        // A run that spans the whole range was copied above and is added again here from its end,
        // which splits it in two.
        const int start = std::max(runStart(i), to);
        if (start < runEnd(i)) {
            starts.push_back(start);
            formats.push_back(runFormat(i));
        }
    }
    m_runStarts.swap(starts);
    m_runFormats.swap(formats);
    joinRuns();
    touch();
    return true;
}
