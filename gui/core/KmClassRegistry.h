#pragma once

#include <cstdint>
#include <vector>

#include "gui/core/KmMap.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmString.h"

class KmMetaClass;

// The process-wide directory of library classes: finds a class's record by its name (names
// compare by UTF-16 code unit, so case matters) or by its tag. A name or a tag is entered
// once; a later class with the same name or the same tag is silently left out.
//
// Used on the GUI thread and by static constructors; the maps have no lock.
class KmClassRegistry : public KmPoolAllocated {
public:
    // The registry, built on first use (see KmSingleton).
    static KmClassRegistry* instance();

    bool hasClass(const KmString& name) const;
    const KmMetaClass* findClass(const KmString& name) const;
    const KmMetaClass* findClassByTag(std::uint32_t tag) const;
    // Enters `record` under `name` and `tag` unless either is already present; returns
    // whether it was entered (false also when memory ran out, with neither map changed).
    bool registerClass(const KmMetaClass* record, const KmString& name, std::uint32_t tag);
    int classCount() const { return m_byName.count(); }
    using ClassList = std::vector<const KmMetaClass*, KmPoolAllocator<const KmMetaClass*>>;
    // Every registered class, in name order (a copy: registering a class while walking it is
    // safe).
    ClassList classes() const;

    // The start-up registration step of a class (KM_REGISTER_CLASS): when the name is not
    // yet known, builds the record through the class's accessor (which enters it with its
    // whole base chain) and registers it under its name and tag. Idempotent.
    static bool registerAtStartup(const char* name, const KmMetaClass* (*accessor)());

    KmClassRegistry() = default;
    ~KmClassRegistry() = default;

private:
    KmClassRegistry(const KmClassRegistry&) = delete;
    KmClassRegistry& operator=(const KmClassRegistry&) = delete;

    KmMap<KmString, const KmMetaClass*> m_byName;
    KmMap<std::uint32_t, const KmMetaClass*> m_byTag;
};
