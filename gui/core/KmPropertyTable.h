#pragma once

#include "gui/core/KmDynamicProperties.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPropertyAccessor.h"
#include "gui/core/KmSingleton.h"
#include "gui/core/KmString.h"
#include "gui/core/KmVariant.h"

// The named properties one class declares: an ordered map from property name to the
// accessor that reads and writes it. Each class that declares properties has one table,
// created on first use and filled once per process by the class's registration step.
class KmPropertyTable : public KmPoolAllocated {
public:
    KmPropertyTable() = default;
    // Deletes the accessors.
    ~KmPropertyTable();

    // Enters `accessor` (which the table then owns) under `name`. False, and the accessor is
    // deleted, for a null accessor, a name already in the table, or when memory ran out.
    bool registerProperty(const KmString& name, KmPropertyAccessor* accessor);
    // The accessor of `name`, or null.
    const KmPropertyAccessor* accessor(const KmString& name) const;
    bool contains(const KmString& name) const { return accessor(name) != nullptr; }
    int count() const { return m_accessors.count(); }

    // True the first time only: the class's own accessors are registered then.
    bool beginRegistration();

private:
    KmPropertyTable(const KmPropertyTable&) = delete;
    KmPropertyTable& operator=(const KmPropertyTable&) = delete;

    KmMap<KmString, KmPropertyAccessor*> m_accessors;
    bool m_registered = false;
};

// The table of class C, one per class (KmSingleton gives each its own instance).
template <class C>
class KmClassPropertyTable : public KmPropertyTable {
};

// ---- Declaring named properties ---------------------------------------------------------
//
// The class that holds the dynamic properties (the graphics item) declares
//     KM_PROPERTIES_ROOT(KmGraphicsItem)
//     KmDynamicProperties m_dynamicProperties;
// in its body; a subclass with properties of its own declares KM_PROPERTIES(KmMessageBox).
// The source file defines the operations with KM_DEFINE_PROPERTIES_ROOT(Class) or
// KM_DEFINE_PROPERTIES(Class, Base) and lists the class's own properties:
//     void KmMessageBox::registerOwnProperties(KmPropertyTable& table)
//     {
//         table.registerProperty("flash", kmPropertyAccessor(&KmMessageBox::flash,
//                                                            &KmMessageBox::setFlash));
//     }
// Every property operation first runs the registration step, which runs the base class's
// step and then, once per process, registers the class's own accessors. A name found in
// the class's table goes through its accessor; otherwise the base class's operation runs,
// and at the root a name in no table is a dynamic property.
// Both macros leave the access at private.

#define KM_PROPERTIES_ROOT(Class)                                                               \
public:                                                                                         \
    static KmPropertyTable* propertyTable();                                                    \
    virtual void registerProperties() const;                                                    \
    virtual void setProperty(const KmString& name, const KmVariant& value);                     \
    virtual KmVariant property(const KmString& name) const;                                     \
    virtual bool hasProperty(const KmString& name) const;                                       \
                                                                                                \
private:                                                                                        \
    static void registerOwnProperties(KmPropertyTable& table);

#define KM_PROPERTIES(Class)                                                                    \
public:                                                                                         \
    static KmPropertyTable* propertyTable();                                                    \
    void registerProperties() const override;                                                   \
    void setProperty(const KmString& name, const KmVariant& value) override;                    \
    KmVariant property(const KmString& name) const override;                                    \
    bool hasProperty(const KmString& name) const override;                                      \
                                                                                                \
private:                                                                                        \
    static void registerOwnProperties(KmPropertyTable& table);

#define KM_DEFINE_PROPERTY_TABLE_(Class)                                                        \
    KmPropertyTable* Class::propertyTable()                                                     \
    {                                                                                           \
        return KmSingleton<KmClassPropertyTable<Class>>::instance();                            \
    }

#define KM_DEFINE_PROPERTIES_ROOT(Class)                                                        \
    KM_DEFINE_PROPERTY_TABLE_(Class)                                                            \
    void Class::registerProperties() const                                                      \
    {                                                                                           \
        KmPropertyTable* table = propertyTable();                                               \
        if (table && table->beginRegistration())                                                \
            registerOwnProperties(*table);                                                      \
    }                                                                                           \
    void Class::setProperty(const KmString& name, const KmVariant& value)                       \
    {                                                                                           \
        registerProperties();                                                                   \
        KmPropertyTable* table = propertyTable();                                               \
        if (const KmPropertyAccessor* accessor = table ? table->accessor(name) : nullptr)       \
            accessor->set(this, value);                                                         \
        else                                                                                    \
            m_dynamicProperties.set(name, value);                                               \
    }                                                                                           \
    KmVariant Class::property(const KmString& name) const                                       \
    {                                                                                           \
        registerProperties();                                                                   \
        KmPropertyTable* table = propertyTable();                                               \
        if (const KmPropertyAccessor* accessor = table ? table->accessor(name) : nullptr)       \
            return accessor->get(this);                                                         \
        return m_dynamicProperties.value(name);                                                 \
    }                                                                                           \
    bool Class::hasProperty(const KmString& name) const                                         \
    {                                                                                           \
        registerProperties();                                                                   \
        KmPropertyTable* table = propertyTable();                                               \
        return (table && table->contains(name)) || m_dynamicProperties.contains(name);          \
    }

#define KM_DEFINE_PROPERTIES(Class, Base)                                                       \
    KM_DEFINE_PROPERTY_TABLE_(Class)                                                            \
    void Class::registerProperties() const                                                      \
    {                                                                                           \
        Base::registerProperties();                                                             \
        KmPropertyTable* table = propertyTable();                                               \
        if (table && table->beginRegistration())                                                \
            registerOwnProperties(*table);                                                      \
    }                                                                                           \
    void Class::setProperty(const KmString& name, const KmVariant& value)                       \
    {                                                                                           \
        registerProperties();                                                                   \
        KmPropertyTable* table = propertyTable();                                               \
        if (const KmPropertyAccessor* accessor = table ? table->accessor(name) : nullptr)       \
            accessor->set(this, value);                                                         \
        else                                                                                    \
            Base::setProperty(name, value);                                                     \
    }                                                                                           \
    KmVariant Class::property(const KmString& name) const                                       \
    {                                                                                           \
        registerProperties();                                                                   \
        KmPropertyTable* table = propertyTable();                                               \
        if (const KmPropertyAccessor* accessor = table ? table->accessor(name) : nullptr)       \
            return accessor->get(this);                                                         \
        return Base::property(name);                                                            \
    }                                                                                           \
    bool Class::hasProperty(const KmString& name) const                                         \
    {                                                                                           \
        registerProperties();                                                                   \
        KmPropertyTable* table = propertyTable();                                               \
        return (table && table->contains(name)) || Base::hasProperty(name);                     \
    }
