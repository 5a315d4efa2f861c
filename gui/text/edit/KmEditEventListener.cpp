#include "gui/text/edit/KmEditEventListener.h"

#include "gui/event/KmEventDispatcher.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/text/edit/KmSimpleEdit.h"

KM_DEFINE_CLASS(KmEditEventListener, KmDocumentValidater, kmTag("EELR"))
KM_REGISTER_CLASS(KmEditEventListener)

KmEditEventListener::KmEditEventListener(KmSimpleEdit* edit)
    : m_edit(edit)
{
    setKinds(KindInsert | KindRemove);
    setPhases(PhaseAfter);
    enable();
}

KmEditEventListener::~KmEditEventListener()
{
    markDying();
}

KmSimpleEdit* KmEditEventListener::edit() const
{
    return m_edit.data();
}

bool KmEditEventListener::reportsEdits() const
{
    return true;
}

void KmEditEventListener::report(int changeKind, wchar_t character)
{
    KmSimpleEdit* edit = m_edit.data();
    KmEventDispatcher* dispatcher = KmEventDispatcher::instance();
    if (!edit || !dispatcher)
        return;
    KmTextEditEvent event(changeKind, static_cast<std::uint16_t>(character));
    // May delete the edit, its document and this listener: nothing of this is touched after.
    dispatcher->sendToItem(edit, &event);
}

bool KmEditEventListener::onInsert(wchar_t character, int)
{
    report(KmTextEditEvent::Inserted, character);
    return true;
}

bool KmEditEventListener::onRemove(wchar_t character, int)
{
    report(KmTextEditEvent::Removed, character);
    return true;
}
