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

int KmAccessibleInterface::nearestInDirection(const std::vector<KmRect>& places, int from, std::uint32_t direction)
{
    if (from < 0 || from >= int(places.size()) || places[std::size_t(from)].isNull())
        return -1;
    // Centres in doubled coordinates, so that halves stay exact.
    const KmRect& start = places[std::size_t(from)];
    const long long startX = 2LL * start.x() + start.width();
    const long long startY = 2LL * start.y() + start.height();
    int best = -1;
    long long bestDistance = 0;
    for (int i = 0; i < int(places.size()); ++i) {
        const KmRect& place = places[std::size_t(i)];
        if (i == from || place.isNull())
            continue;
        const long long dx = 2LL * place.x() + place.width() - startX;
        const long long dy = 2LL * place.y() + place.height() - startY;
        bool inDirection = false;
        switch (direction) {
        case Up:
            inDirection = dy < 0;
            break;
        case Down:
            inDirection = dy > 0;
            break;
        case Left:
            inDirection = dx < 0;
            break;
        case Right:
            inDirection = dx > 0;
            break;
        default:
            return -1;
        }
        if (!inDirection)
            continue;
        const long long distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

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
