#pragma once

#include <cstdint>

#include "gui/scene/KmSceneEvent.h"

// A key pressed or released (WM_KEYDOWN, WM_KEYUP and their system forms). It goes to the
// scene's key grabber, else to the item it was addressed to, else to the focus item, and
// only the item that has the focus (or grabs the mouse) takes it.
class KmKeyEvent : public KmSceneEvent {
    KM_OBJECT(KmKeyEvent)

public:
    enum ModifierFlag : std::uint8_t { ShiftModifier = 0x1, ControlModifier = 0x2, AltModifier = 0x4 };
    // Masks of isModifierKeyDown.
    static constexpr std::uint32_t kShiftMask = 0x02000000;
    static constexpr std::uint32_t kControlMask = 0x04000000;
    static constexpr std::uint32_t kAltMask = 0x08000000;

    // The modifiers are sampled from the thread's key state (GetKeyState) here.
    explicit KmKeyEvent(std::uint32_t virtualKey = 0, std::uint32_t keyData = 0);
    ~KmKeyEvent() override;

    // The message's wParam and lParam.
    std::uint32_t virtualKey() const { return m_virtualKey; }
    void setVirtualKey(std::uint32_t key) { m_virtualKey = key; }
    std::uint32_t keyData() const { return m_keyData; }
    void setKeyData(std::uint32_t data) { m_keyData = data; }
    // Bit 0 Shift, bit 1 Ctrl, bit 2 Alt, as they were when the event was made.
    std::uint8_t modifierFlags() const { return m_modifierFlags; }
    void setModifierFlags(std::uint8_t flags) { m_modifierFlags = flags; }
    bool hasModifier(ModifierFlag flag) const { return (m_modifierFlags & flag) != 0; }

    // Whether the key of `mask` (kShiftMask, kControlMask or kAltMask) is down now; false
    // for any other mask.
    static bool isModifierKeyDown(std::uint32_t mask);
    // The modifier flags of the thread's current key state.
    static std::uint8_t currentModifierFlags();

    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    std::uint32_t m_virtualKey;
    std::uint32_t m_keyData;
    std::uint8_t m_modifierFlags;
};

class KmKeyDownEvent : public KmKeyEvent {
    KM_OBJECT(KmKeyDownEvent)
public:
    explicit KmKeyDownEvent(std::uint32_t virtualKey = 0, std::uint32_t keyData = 0) : KmKeyEvent(virtualKey, keyData) {}
    ~KmKeyDownEvent() override;
};

class KmKeyUpEvent : public KmKeyEvent {
    KM_OBJECT(KmKeyUpEvent)
public:
    explicit KmKeyUpEvent(std::uint32_t virtualKey = 0, std::uint32_t keyData = 0) : KmKeyEvent(virtualKey, keyData) {}
    ~KmKeyUpEvent() override;
};

// A typed character (WM_CHAR). It finds its item as key events do: typing goes to the key
// grabber or the focus item, which an edit box is while it has the focus.
class KmCharEvent : public KmSceneEvent {
    KM_OBJECT(KmCharEvent)

public:
    explicit KmCharEvent(std::uint32_t charCode = 0, std::uint32_t keyData = 0)
        : m_charCode(charCode)
        , m_keyData(keyData)
    {
    }
    ~KmCharEvent() override;

    // The message's wParam (one UTF-16 code unit) and lParam.
    std::uint32_t charCode() const { return m_charCode; }
    void setCharCode(std::uint32_t code) { m_charCode = code; }
    std::uint32_t keyData() const { return m_keyData; }
    void setKeyData(std::uint32_t data) { m_keyData = data; }

    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    std::uint32_t m_charCode;
    std::uint32_t m_keyData;
};
