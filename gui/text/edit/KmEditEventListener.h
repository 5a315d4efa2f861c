#pragma once

#include "gui/core/KmWeakPtr.h"
#include "gui/text/KmDocumentValidater.h"

class KmSimpleEdit;

// The document listener of an edit box: after every code unit that goes into or out of the
// document it sends the edit a KmTextEditEvent (change kind 1 inserted, 2 removed, with the
// unit), where application code sees it on the widget's signals. It never refuses a change.
// The edit is held weakly; a handler of the event may delete it.
class KmEditEventListener : public KmDocumentValidater {
    KM_OBJECT(KmEditEventListener)

public:
    explicit KmEditEventListener(KmSimpleEdit* edit = nullptr);
    ~KmEditEventListener() override;

    KmSimpleEdit* edit() const;

    bool reportsEdits() const override;
    bool onInsert(wchar_t character, int position) override;
    bool onRemove(wchar_t character, int position) override;

private:
    void report(int changeKind, wchar_t character);

    KmWeakPtr<KmSimpleEdit> m_edit;
};
