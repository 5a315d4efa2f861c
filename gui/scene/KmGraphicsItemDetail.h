#pragma once

// What the files that define KmGraphicsItem and KmGraphicsScene share; nothing outside this
// folder includes it.
namespace KmGraphicsItemDetail {

// Erases the last element equal to `value`; false when there is none.
template <class List, class T>
bool eraseOne(List& list, const T& value)
{
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (*it == value) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace KmGraphicsItemDetail
