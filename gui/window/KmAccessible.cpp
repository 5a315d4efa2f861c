/*
 * Finds the accessible interface for an object. Installed factories are asked first, from the
 * object's own class up through its bases, and then the built-in interfaces for items and the
 * application. Each request also sets the process-wide flag that isActive() reads.
 */
#include "gui/window/KmAccessible.h"

#include "gui/app/KmApplication.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmSingleton.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/window/KmAccessibleApplication.h"
#include "gui/window/KmAccessibleItem.h"

namespace {

struct FactoryTable : KmPoolAllocated {
    KmMap<const KmMetaClass*, KmAccessible::Factory> factories;
};

volatile long g_active = 0;

} // namespace

KmAccessiblePtr KmAccessible::accessibleFor(KmRttiObject* object)
{
    // Set before the null test, so even a request without an object counts.
    InterlockedExchange(&g_active, 1);
    if (!object)
        return nullptr;
    // existing() may give null when no factory was installed; the built-in choices below then
    // apply.
    if (FactoryTable* table = KmSingleton<FactoryTable>::existing()) {
        if (!table->factories.isEmpty()) {
            for (const KmMetaClass* type = object->metaObject(); type; type = type->base()) {
                const Factory* factory = table->factories.find(type);
                // A null factory counts as none, and the walk goes on to the base class.
                if (!factory || !*factory)
                    continue;
                if (KmAccessiblePtr made = (*factory)(object))
                    return made;
            }
        }
    }
    if (KmGraphicsItem* item = kmCast<KmGraphicsItem>(object))
        return KmAccessiblePtr(new KmAccessibleItem(item));
    if (KmApplication* application = kmCast<KmApplication>(object))
        return KmAccessiblePtr(new KmAccessibleApplication(application));
    return nullptr;
}

void KmAccessible::installAccessibleFactory(const KmMetaClass* metaClass, Factory factory)
{
    FactoryTable* table = KmSingleton<FactoryTable>::instance();
    if (!metaClass || !table)
        return;
    if (Factory* existing = table->factories.find(metaClass))
        *existing = factory;
    else
        table->factories.insert(metaClass, factory);
}

bool KmAccessible::isActive()
{
    // Swapping 0 for 0 changes nothing; it serves as an atomic read.
    return InterlockedCompareExchange(&g_active, 0, 0) != 0;
}
