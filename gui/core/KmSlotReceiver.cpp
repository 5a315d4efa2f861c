#include "gui/core/KmSlotReceiver.h"

#include <windows.h>

#include "gui/core/KmMemPool.h"

void KmReceiverLife::addRef()
{
    InterlockedIncrement(&count);
}

void KmReceiverLife::release()
{
    if (InterlockedDecrement(&count) == 0)
        mp_free(this);
}

namespace {

KmReceiverLife* newLife(KmSlotReceiver* receiver)
{
    auto* life = static_cast<KmReceiverLife*>(mp_alloc(sizeof(KmReceiverLife)));
    if (life) {
        life->receiver = receiver;
        life->count = 1;
    }
    return life;
}

} // namespace

KmSlotReceiver::KmSlotReceiver()
    : m_life(newLife(this))
{
}

KmSlotReceiver::KmSlotReceiver(const KmSlotReceiver&)
    : m_life(newLife(this))
{
}

KmSlotReceiver::~KmSlotReceiver()
{
    if (m_life) {
        // Cleared before the reference is dropped, because connections may keep the block and must
        // find null there instead of a dangling pointer.
        m_life->receiver = nullptr;
        m_life->release();
    }
}

void KmSlotReceiver::markReceiverDying()
{
    // The block stays until the destructor, since connections still hold it; only the
    // receiver pointer goes, which is what every connection tests before calling.
    if (m_life)
        m_life->receiver = nullptr;
}
