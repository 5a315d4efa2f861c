#pragma once

#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmPoolAllocated.h"

class KmString;

// Root of the library's described classes. An object knows its most derived class's record
// (metaObject), answers kind tests against any record or class name, and can be the target
// of weak pointers (KmWeakPtr), which read null once the object is dying.
//
// Instances are allocated from the memory pool with their class's instance size; an object
// made by a factory is deleted with `delete` like any other.
//
// The dying rule. Destructors run from the most derived class down, and this class's
// destructor runs last; so without help, every derived destructor would still see live weak
// pointers to the object, and code it calls out to (a focus-out or hover-leave notification,
// a change signal, a handler) could take a weak pointer to the half-destroyed object and use
// it. A class whose destructor calls out, or reaches code that may, therefore calls
// markDying() as the first statement of its destructor: from then on every weak pointer to
// the object reads null and no new one can be made. A class that is also a KmSlotReceiver
// calls markReceiverDying() next to it. Both are idempotent, so each class of a hierarchy
// may call them; this destructor still retires the weak pointers of classes that don't.
class KmRttiObject : public KmPoolAllocated {
public:
    KmRttiObject() = default;
    // Copies share no weak-reference state: weak pointers follow the object they were made
    // for, not its copies.
    KmRttiObject(const KmRttiObject&) {}
    KmRttiObject& operator=(const KmRttiObject&) { return *this; }
    // Weak pointers to the object read null from here on.
    virtual ~KmRttiObject();

    static const KmMetaClass* staticMetaObject();
    virtual const KmMetaClass* metaObject() const;
    static KmRttiObject* createInstance();

    // True when the object's class is `record` or derives from it.
    bool isA(const KmMetaClass* record) const;
    // The same against a class name; false when no class of that name is registered.
    bool isA(const KmString& className) const;

protected:
    // Starts the object's dying (see the rule above): weak pointers to it read null from
    // here on and none can be made any more. Calling it again does nothing.
    void markDying();
};

// Safe cast: the object as a T when it is not null and is a T (or derives from T), else null.
template <class T>
T* kmCast(KmRttiObject* object)
{
    return object && object->isA(T::staticMetaObject()) ? static_cast<T*>(object) : nullptr;
}

template <class T>
const T* kmCast(const KmRttiObject* object)
{
    return object && object->isA(T::staticMetaObject()) ? static_cast<const T*>(object) : nullptr;
}

// ---- Declaring a described class -------------------------------------------------------
//
// In the class body (it leaves the access at private, like the first line of a class):
//     class KmPushButton : public KmWidgetItem {
//         KM_OBJECT(KmPushButton)
//     public:
//         ...
// In the class's source file, one of
//     KM_DEFINE_CLASS(KmPushButton, KmWidgetItem, kmTag("PBTN"))       // created by name
//     KM_DEFINE_ABSTRACT_CLASS(KmAbstractAnimation, KmRttiObject, kmTag("AANN"))  // no factory
// and, for classes that must be known by name before main runs,
//     KM_REGISTER_CLASS(KmPushButton)
// The factory of KM_DEFINE_CLASS uses the default constructor. A tag of 0 takes the next
// number of the tag counter when the record is first built.
//
// For classes whose KmObject part comes first, the factory returns the address of the
// KmRttiObject part; that is the pointer the registry and kmCast work with.

#define KM_OBJECT(Class)                                                                        \
public:                                                                                         \
    static const KmMetaClass* staticMetaObject();                                               \
    const KmMetaClass* metaObject() const override;                                             \
    static KmRttiObject* createInstance();                                                      \
                                                                                                \
private:

#define KM_DEFINE_CLASS_WITH_FACTORY_(Class, Base, tag, factory)                                \
    const KmMetaClass* Class::staticMetaObject()                                                \
    {                                                                                           \
        static const KmMetaClass* const record =                                                \
            KmMetaClass::build(#Class, (tag), (factory), Base::staticMetaObject(), int(sizeof(Class))); \
        return record;                                                                          \
    }                                                                                           \
    const KmMetaClass* Class::metaObject() const { return Class::staticMetaObject(); }

#define KM_DEFINE_CLASS(Class, Base, tag)                                                       \
    KmRttiObject* Class::createInstance()                                                       \
    {                                                                                           \
        const KmMetaClass* record = Class::staticMetaObject();                                  \
        void* memory = record ? record->allocate() : nullptr;                                   \
        if (!memory)                                                                            \
            return nullptr;                                                                     \
        return new (memory) Class();                                                            \
    }                                                                                           \
    KM_DEFINE_CLASS_WITH_FACTORY_(Class, Base, tag, &Class::createInstance)

#define KM_DEFINE_ABSTRACT_CLASS(Class, Base, tag)                                              \
    KmRttiObject* Class::createInstance() { return nullptr; }                                   \
    KM_DEFINE_CLASS_WITH_FACTORY_(Class, Base, tag, nullptr)

// A static constructor in the unit that runs the class's registration before main. The
// build links every library whole (cmake/QXTargets.cmake), so a unit that nothing else
// references still brings its registration into each executable.
#define KM_REGISTER_CLASS(Class)                                                                \
    namespace {                                                                                 \
    [[maybe_unused]] const bool kmRegistered_##Class =                                          \
        KmClassRegistry::registerAtStartup(#Class, &Class::staticMetaObject);                   \
    }
