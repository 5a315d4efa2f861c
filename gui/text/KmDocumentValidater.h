#pragma once

#include "gui/core/KmRttiObject.h"
#include "gui/text/KmForward.h"

// Base of the document listeners: a listener is asked before a code unit goes into or out of
// its document (and may refuse it), told afterwards, or both, as its masks say. The document
// owns its listeners (KmTextDocument::addListener) and deletes them with itself.
//
// A listener is called only once it is enabled, and only for the kinds and phases in its
// masks. Callbacks run while the document is changing: during a before-change callback the
// document refuses further changes; an after-change callback may change it again.
class KmDocumentValidater : public KmRttiObject {
    KM_OBJECT(KmDocumentValidater)
public:
    // Bits of `kinds`.
    enum Kind {
        KindInsert = 1,
        KindRemove = 2,
    };
    // Bits of `phases`.
    enum Phase {
        PhaseBefore = 1,
        PhaseAfter = 2,
    };

    KmDocumentValidater() = default;
    ~KmDocumentValidater() override = default;

    // The document that owns the listener; null until it is added to one.
    KmTextDocument* document() const { return m_document; }
    unsigned kinds() const { return m_kinds; }
    void setKinds(unsigned kinds) { m_kinds = kinds; }
    unsigned phases() const { return m_phases; }
    void setPhases(unsigned phases) { m_phases = phases; }
    bool isEnabled() const { return m_enabled; }
    // Enabling is for good: nothing disables a listener again.
    void enable() { m_enabled = true; }

    // True for listeners that report every change on to an edit widget; false here.
    virtual bool reportsEdits() const;
    // `character` is about to go in at `position` (before the change; false refuses it) or has
    // gone in there (after the change; false only turns the insertion's result to false).
    virtual bool onInsert(wchar_t character, int position) = 0;
    // The same for the code unit `character` that is about to leave, or has left, `position`.
    virtual bool onRemove(wchar_t character, int position) = 0;

private:
    friend class KmTextDocument;

    KmTextDocument* m_document = nullptr;
    unsigned m_kinds = 0;
    unsigned m_phases = PhaseBefore;
    bool m_enabled = false;
};
