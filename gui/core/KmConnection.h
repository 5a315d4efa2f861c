#pragma once

#include <type_traits>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmSlotReceiver.h"

// One binding of a signal (KmSignal<Args...>) to a member function of a receiver. It holds a
// reference on the receiver's liveness block, never on the receiver itself, so it can tell
// when the receiver is gone and is then skipped and pruned by its signal.
template <class... Args>
class KmConnection : public KmPoolAllocated {
public:
    virtual ~KmConnection()
    {
        if (m_life)
            m_life->release();
    }

    // A new connection with the same receiver and member function; null on exhaustion.
    virtual KmConnection* clone() const = 0;
    // Same receiver and same member function.
    virtual bool equals(const KmConnection& other) const = 0;
    // Calls the member function when the receiver is alive; does nothing otherwise.
    virtual void invoke(Args... args) const = 0;
    // Identifies the concrete connection kind, so that equals can compare member functions
    // of the same type only without run-time type information.
    virtual const void* kindTag() const = 0;

    KmSlotReceiver* receiver() const { return m_life->receiver; }
    bool isAlive() const { return m_life->receiver != nullptr; }
    const KmReceiverLife* life() const { return m_life; }

protected:
    explicit KmConnection(KmReceiverLife* life)
        : m_life(life)
    {
        m_life->addRef();
    }

private:
    KmConnection(const KmConnection&) = delete;
    KmConnection& operator=(const KmConnection&) = delete;

    KmReceiverLife* m_life;
};

// The connection kind for a member function of a receiver class R. The member function's
// result is ignored. The receiver address adjustment that a multiply-derived receiver needs
// is carried by the member-function pointer and the cast from the KmSlotReceiver base.
template <class R, class Result, class... Args>
class KmMemberConnection final : public KmConnection<Args...> {
    static_assert(std::is_base_of<KmSlotReceiver, R>::value, "the receiver must be a KmSlotReceiver");

public:
    using Member = Result (R::*)(Args...);

    // Null when the receiver has no liveness block (it could not get one), when it is
    // already dying, or on exhaustion.
    static KmMemberConnection* make(R* receiver, Member member)
    {
        KmReceiverLife* life = receiver ? static_cast<KmSlotReceiver*>(receiver)->life() : nullptr;
        if (!life || !life->receiver || !member)
            return nullptr;
        return new KmMemberConnection(life, member);
    }

    KmConnection<Args...>* clone() const override
    {
        return new KmMemberConnection(const_cast<KmReceiverLife*>(this->life()), m_member);
    }

    bool equals(const KmConnection<Args...>& other) const override
    {
        if (other.life() != this->life() || other.kindTag() != kindTag())
            return false;
        return static_cast<const KmMemberConnection&>(other).m_member == m_member;
    }

    const void* kindTag() const override
    {
        static const char kind = 0;
        return &kind;
    }

    void invoke(Args... args) const override
    {
        if (KmSlotReceiver* receiver = this->receiver())
            (static_cast<R*>(receiver)->*m_member)(args...);
    }

private:
    KmMemberConnection(KmReceiverLife* life, Member member)
        : KmConnection<Args...>(life)
        , m_member(member)
    {
    }

    Member m_member;
};
