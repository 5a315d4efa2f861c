#pragma once

#include <cstdint>
#include <vector>

#include "gui/core/KmMap.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/scene/KmOwnedEventHandler.h"

class KmGraphicsItem;
class KmMetaClass;

// The handler an item owns (KmGraphicsItem::setEventHandler). Callbacks are connected per
// exact event class and run in connection order before the handler's own handleEvent.
class KmItemEventHandler : public KmOwnedEventHandler<KmGraphicsItem> {
    KM_OBJECT(KmItemEventHandler)

public:
    using CallbackList = std::vector<Callback, KmPoolAllocator<Callback>>;

    enum HandlerFlag : std::uint32_t {
        // Handles events bubbling up from descendants (nothing in this system sets it).
        ReceivesBubbling = 0x1,
        // Handles events tunnelling down from ancestors (nothing in this system sets it).
        ReceivesTunnelling = 0x2,
        Enabled = 0x4,
    };

    explicit KmItemEventHandler(KmGraphicsItem* item = nullptr);
    ~KmItemEventHandler() override;

    KmGraphicsItem* item() const { return owner(); }
    // Set by the item that takes ownership of the handler.
    void setItem(KmGraphicsItem* item) { setOwner(item); }

    std::uint32_t handlerFlags() const { return m_handlerFlags; }
    void setHandlerFlags(std::uint32_t flags) { m_handlerFlags = flags; }
    bool isEnabled() const { return (m_handlerFlags & Enabled) != 0; }
    // Called by the item whenever its enabled state changes.
    virtual void setEnabled(bool enabled);

    // Appends `callback` to the list of `eventClass`; false for a null class or callback.
    bool connect(const KmMetaClass* eventClass, Callback callback);
    // The callbacks of exactly `eventClass` (an empty list when there are none).
    CallbackList callbacks(const KmMetaClass* eventClass) const;

    // Handles `event` as the item phase of a dispatch does: nothing while disabled; else the
    // callbacks of the event's exact class run in order on a copy of the list until one
    // accepts, and handleEvent runs when none did. Callbacks may connect, disconnect or
    // delete the handler and its item; the rest of the run is then skipped.
    void deliver(KmSceneEvent* event);

private:
    KmMap<const KmMetaClass*, CallbackList> m_callbacks;
    std::uint32_t m_handlerFlags = Enabled;
};
