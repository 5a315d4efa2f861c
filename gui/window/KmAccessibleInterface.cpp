#include "gui/window/KmAccessibleInterface.h"

KmAccessibleInterface::KmAccessibleInterface(KmRttiObject* object)
    : m_object(object)
{
}

KmAccessibleInterface::~KmAccessibleInterface() = default;

bool KmAccessibleInterface::isValid() const
{
    return !m_object.isNull();
}

KmRttiObject* KmAccessibleInterface::object() const
{
    return m_object.object();
}

std::uint32_t KmAccessibleInterface::relationTo(int, const KmAccessibleInterface*, int) const
{
    return 0;
}

int KmAccessibleInterface::userActionCount(int) const
{
    return 0;
}

KmString KmAccessibleInterface::actionText(int action, int kind, int child) const
{
    // The table answers for the object itself only.
    return child == 0 ? standardActionText(action, kind) : KmString();
}

void KmAccessibleInterface::performAction(int) {}

KmString KmAccessibleInterface::standardActionText(int action, int kind)
{
    if (action == DefaultAction)
        action = SetFocus;
    switch (kind) {
    case Name:
        switch (action) {
        case Press:
            return KmString(L"Press");
        case SetFocus:
            return KmString(L"SetFocus");
        case Increase:
            return KmString(L"Increase");
        case Decrease:
            return KmString(L"Decrease");
        case Accept:
            return KmString(L"Accept");
        case Cancel:
            return KmString(L"Cancel");
        case Select:
            return KmString(L"Select");
        case ClearSelection:
            return KmString(L"ClearSelection");
        case RemoveSelection:
            return KmString(L"RemoveSelection");
        case ExtendSelection:
            return KmString(L"ExtendSelection");
        case AddToSelection:
            return KmString(L"AddToSelection");
        default:
            return KmString();
        }
    case Description:
        return action == SetFocus ? KmString(L"Passes focus to this widget") : KmString();
    case KeyboardShortcut:
        return action == Press ? KmString(L"Space") : KmString();
    default:
        return KmString();
    }
}
