#include "gui/scene/KmItemChangeListener.h"

#include <algorithm>

#include "gui/scene/KmGraphicsItem.h"

KmItemChangeListener::~KmItemChangeListener()
{
    for (KmGraphicsItem* item : m_watchedItems)
        item->unregisterListener(this);
    m_watchedItems.clear();
}

bool KmItemChangeListener::isWatching(const KmGraphicsItem* item) const
{
    return std::find(m_watchedItems.begin(), m_watchedItems.end(), item) != m_watchedItems.end();
}

void KmItemChangeListener::watch(KmGraphicsItem* item)
{
    if (!item || isWatching(item))
        return;
    m_watchedItems.push_back(item);
    item->registerListener(this);
    attached(item);
}

void KmItemChangeListener::unwatch(KmGraphicsItem* item)
{
    const auto it = std::find(m_watchedItems.begin(), m_watchedItems.end(), item);
    if (it == m_watchedItems.end())
        return;
    m_watchedItems.erase(it);
    item->unregisterListener(this);
    detached(item);
}

void KmItemChangeListener::unwatchAll()
{
    const ItemList snapshot = m_watchedItems;
    for (KmGraphicsItem* item : snapshot)
        unwatch(item);
}
