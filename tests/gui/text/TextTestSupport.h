#pragma once

#include "gui/core/KmString.h"
#include "gui/text/KmDocumentValidater.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// What the document-model tests share: readable text for failure messages, and a listener
// that writes down every call it gets and answers as its test tells it.

// The text with every unit outside printable ASCII written as \uXXXX.
std::string visible(const KmString& text);
std::string visible(const wchar_t* text);

// One call a listener got: which listener, insert or remove, before or after, the unit and
// the position.
struct ListenerCall {
    std::string listener;
    char kind;  // 'i' or 'r'
    char phase; // 'b' (before) or 'a' (after)
    wchar_t unit;
    int position;
    bool operator==(const ListenerCall& other) const
    {
        return listener == other.listener && kind == other.kind && phase == other.phase && unit == other.unit
            && position == other.position;
    }
};
void PrintTo(const ListenerCall& call, std::ostream* os);

// Answers with `verdict` (true when empty). Which phase a call belongs to is read from the
// listener's masks: a listener that has both phases cannot tell them apart, so the tests give
// each listener one phase.
class RecordingListener : public KmDocumentValidater {
public:
    using Verdict = std::function<bool(wchar_t unit, int position)>;

    RecordingListener(std::vector<ListenerCall>* calls, std::string name, unsigned kinds, unsigned phases,
                      Verdict verdict = Verdict());

    bool onInsert(wchar_t unit, int position) override;
    bool onRemove(wchar_t unit, int position) override;

    Verdict verdict;

private:
    bool record(char kind, wchar_t unit, int position);

    std::vector<ListenerCall>* m_calls;
    std::string m_name;
};
