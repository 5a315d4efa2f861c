/*
 * Keeps the parent and child links that decide ownership, and ties an object's lifetime to the
 * tracked pointer table. A link is made only in setParent, which changes m_parent and the parent's
 * list together. Destruction first informs the table, then deletes the children, and leaves its
 * own parent last.
 */
#include "gui/core/KmObject.h"

#include <algorithm>

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmTrackedPtrTable.h"

KmObject::KmObject(KmObject* parent)
{
    setParent(parent);
    KmTrackedPtrTable::instance();
}

KmObject::~KmObject()
{
    if (KmTrackedPtrTable* table = KmTrackedPtrTable::existing())
        table->objectDestroyed(this);
    // Children leave the list one at a time before they are destroyed, so a child whose
    // destructor deletes or moves a sibling finds the list consistent.
    while (!m_children.empty()) {
        KmObject* child = m_children.front();
        m_children.erase(m_children.begin());
        // Cleared so that the setParent(nullptr) in the child's destructor returns at once; the
        // child is already out of the list.
        child->m_parent = nullptr;
        delete child;
    }
    setParent(nullptr);
}

void KmObject::setParent(KmObject* parent)
{
    if (parent == this || parent == m_parent)
        return;
    // Walks up from the new parent: if A owns B, A.setParent(B) goes from B to A and is refused.
    for (KmObject* ancestor = parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == this) {
            KmDebugMessage(0) << "KmObject::setParent: the new parent is a descendant of the object";
            return;
        }
    }
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = parent;
    if (m_parent)
        m_parent->m_children.push_back(this);
}

void KmObject::removeChild(KmObject* child)
{
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end())
        m_children.erase(found);
}

bool KmObject::registerTrackedPointer(KmObject** variable)
{
    if (!variable || !*variable)
        return false;
    KmTrackedPtrTable* table = KmTrackedPtrTable::instance();
    return table && table->add(*variable, variable);
}

void KmObject::unregisterTrackedPointer(KmObject** variable, const KmObject* object)
{
    if (KmTrackedPtrTable* table = KmTrackedPtrTable::existing())
        table->remove(object, variable);
}
