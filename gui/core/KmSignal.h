#pragma once

#include <vector>

#include "gui/core/KmConnection.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"

// An ordered list of connections to member functions of receivers; emitting calls each one
// whose receiver still exists, in connection order. Connections never keep receivers alive:
// one whose receiver is gone is skipped, and pruned at the next connect or emit.
//
// The list is implicitly shared with the snapshot each emission takes, and copied before it
// is changed while shared. So connecting or disconnecting from inside a slot applies from
// the next emission on, a receiver destroyed by a slot is skipped for the rest of the
// emission, and a slot may even destroy the signal itself: the emission finishes on its
// snapshot and touches nothing of the signal afterwards.
//
// GUI thread only; the list has no lock.
template <class... Args>
class KmSignal : public KmPoolAllocated {
public:
    using Connection = KmConnection<Args...>;

    KmSignal() = default;
    virtual ~KmSignal() { disconnectAll(); }

    // Appends a connection to `member` of `receiver` (after pruning dead ones). Connecting
    // the same pair twice makes two connections. False for a null or dying receiver, a null
    // member, or when memory for the connection is exhausted; the list itself grows through
    // the aborting pool allocator.
    template <class R, class Result>
    bool connect(R* receiver, Result (R::*member)(Args...))
    {
        prune();
        return append(KmMemberConnection<R, Result, Args...>::make(receiver, member));
    }

    // Appends `connection`, a connection of another kind made by the caller, and takes it
    // (pruning as connect does). False for null, or when memory is exhausted (the connection
    // is deleted then).
    bool connectConnection(Connection* connection)
    {
        prune();
        return append(connection);
    }

    // Removes every connection bound to `receiver`, and every connection whose receiver is
    // gone.
    void disconnect(const KmSlotReceiver* receiver)
    {
        removeWhere([receiver](const Connection* c) { return !c->isAlive() || c->receiver() == receiver; });
    }

    // Removes every connection.
    void disconnectAll()
    {
        List::release(m_list);
        m_list = nullptr;
    }

    // Prunes, then calls every live connection of a snapshot of the list.
    void emit(Args... args)
    {
        prune();
        List* snapshot = m_list;
        if (!snapshot)
            return;
        ++snapshot->references;
        // From here on `this` may be destroyed by a slot; only the snapshot is used.
        for (const Connection* connection : snapshot->connections)
            connection->invoke(args...);
        List::release(snapshot);
    }

    // Connections in the list, dead ones included until they are pruned.
    int connectionCount() const { return m_list ? int(m_list->connections.size()) : 0; }
    // Connections whose receiver still exists.
    int liveConnectionCount() const
    {
        int count = 0;
        if (m_list) {
            for (const Connection* connection : m_list->connections)
                count += connection->isAlive() ? 1 : 0;
        }
        return count;
    }

private:
    KmSignal(const KmSignal&) = delete;
    KmSignal& operator=(const KmSignal&) = delete;

    struct List : KmPoolAllocated {
        int references = 1;
        std::vector<Connection*, KmPoolAllocator<Connection*>> connections;

        static void release(List* list)
        {
            if (!list || --list->references > 0)
                return;
            for (Connection* connection : list->connections)
                delete connection;
            delete list;
        }
    };

    bool append(Connection* connection)
    {
        if (!connection)
            return false;
        if (!detach()) {
            delete connection;
            return false;
        }
        m_list->connections.push_back(connection);
        return true;
    }

    // Makes the list exclusive to this signal (creating it when there is none), copying the
    // connections of a shared one. False when memory is exhausted; the list is then unchanged.
    bool detach()
    {
        if (m_list && m_list->references == 1)
            return true;
        List* copy = new List;
        if (!copy)
            return false;
        if (m_list) {
            copy->connections.reserve(m_list->connections.size());
            for (const Connection* connection : m_list->connections) {
                Connection* cloned = connection->clone();
                if (!cloned) {
                    List::release(copy);
                    return false;
                }
                copy->connections.push_back(cloned);
            }
        }
        List::release(m_list);
        m_list = copy;
        return true;
    }

    template <class Predicate>
    void removeWhere(Predicate predicate)
    {
        if (!m_list)
            return;
        bool any = false;
        for (const Connection* connection : m_list->connections) {
            if (predicate(connection)) {
                any = true;
                break;
            }
        }
        if (!any || !detach())
            return;
        auto& connections = m_list->connections;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (predicate(connections[i]))
                delete connections[i];
            else
                connections[kept++] = connections[i];
        }
        connections.resize(kept);
    }

    void prune()
    {
        removeWhere([](const Connection* c) { return !c->isAlive(); });
    }

    List* m_list = nullptr;
};
