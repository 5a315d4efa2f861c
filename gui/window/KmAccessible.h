#pragma once

#include "gui/window/KmAccessibleInterface.h"

class KmMetaClass;
class KmRttiObject;

// The way from a library object to its accessible interface. Layers above this one (the
// widgets) install factories for their classes: a push button reads its label, a progress
// bar its value, a frame window lists its layers' children. Without a factory for any class
// of an object, an item gets a plain KmAccessibleItem (role client), the application object
// the application interface, and anything else none.
//
// Factories are kept in a process-wide table made on first use (published with an
// interlocked exchange); installing them and asking for interfaces happen on the GUI thread.
class KmAccessible {
public:
    using Factory = KmAccessiblePtr (*)(KmRttiObject* object);

    // The interface of `object`, or null.
    static KmAccessiblePtr accessibleFor(KmRttiObject* object);
    // Registers `factory` for `metaClass` (and so for its subclasses, unless one of them has
    // a factory of its own). A factory may return null to leave the object to the next
    // class up. A second factory for the same class replaces the first.
    static void installAccessibleFactory(const KmMetaClass* metaClass, Factory factory);
    // Whether any interface was ever asked for in this process (a screen reader or a test
    // reads the windows).
    static bool isActive();
};
