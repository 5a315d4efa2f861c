#include "gui/app/KmDeferredDelete.h"

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmSingleton.h"

namespace {

const int kProcessInterval = 16;
// Deletions that keep queueing further objects could otherwise hold up the exit for ever.
const int kMaxFlushRounds = 1000;

} // namespace

KmDeferredDelete* KmDeferredDelete::instance()
{
    return KmSingleton<KmDeferredDelete>::instance();
}

KmDeferredDelete* KmDeferredDelete::existing()
{
    return KmSingleton<KmDeferredDelete>::existing();
}

KmDeferredDelete::KmDeferredDelete()
{
    m_timer.timeout().connect(this, &KmDeferredDelete::process);
    // The first step comes as soon as the system allows; it finds nothing and stops the timer.
    m_timer.start(0);
}

KmDeferredDelete::~KmDeferredDelete()
{
    m_timer.stop();
}

void KmDeferredDelete::deleteLater(KmRttiObject* object)
{
    if (!object)
        return;
    m_queue.push_back(KmWeakPtr<KmRttiObject>(object));
    if (!m_timer.isActive())
        m_timer.start(kProcessInterval);
}

void KmDeferredDelete::process()
{
    Queue batch;
    batch.swap(m_queue);
    for (const KmWeakPtr<KmRttiObject>& entry : batch) {
        // An earlier deletion in this batch may have taken this object with it.
        if (KmRttiObject* object = entry.data())
            delete object;
    }
    if (m_queue.empty())
        m_timer.stop();
}

void KmDeferredDelete::flush()
{
    m_timer.stop();
    for (int round = 0; !m_queue.empty(); ++round) {
        if (round == kMaxFlushRounds) {
            KmDebugMessage(0) << "KmDeferredDelete::flush: deletions keep queueing objects;"
                              << static_cast<int>(m_queue.size()) << "left";
            m_queue.clear();
            break;
        }
        process();
    }
    m_timer.stop();
}
