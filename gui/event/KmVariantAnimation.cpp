/*
 * Turns the animation's time into a KmVariant: updateCurrentTime leads to
 * recalculateCurrentInterval, which eases the progress, finds the two keys around it, mixes their
 * values and hands the result to updateCurrentValue. The keys stay sorted by step with no
 * duplicates, because both setKeyValueAt and the interval search use binary search on them. The
 * current interval is kept as copies, along with the interpolator and number type chosen for it,
 * so a tick inside the same interval skips the search. Any change to the keys must therefore force
 * a new choice.
 */
#include "gui/event/KmVariantAnimation.h"

#include <algorithm>

KM_DEFINE_ABSTRACT_CLASS(KmVariantAnimation, KmAbstractAnimation, kmTag("VANN"))

namespace {

// The weighted sum gives exactly a at t = 0 and exactly b at t = 1 for finite values, where a + t
// * (b - a) could miss b by rounding. A t outside 0 to 1 extrapolates.
double mix(double a, double b, double t)
{
    return (1 - t) * a + t * b;
}

// The cast truncates toward zero: from 0 to 10 at t = 0.39 the mix is 3.9 and the result 3. The
// end value is thus reached only when the mix gets there.
KmVariant interpolateInt(const KmVariant& from, const KmVariant& to, double t)
{
    return KmVariant(static_cast<int>(mix(from.toInt(), to.toInt(), t)));
}

KmVariant interpolateUInt(const KmVariant& from, const KmVariant& to, double t)
{
    return KmVariant(static_cast<unsigned>(mix(from.toUInt(), to.toUInt(), t)));
}

KmVariant interpolateDouble(const KmVariant& from, const KmVariant& to, double t)
{
    return KmVariant(mix(from.toDouble(), to.toDouble(), t));
}

KmVariant interpolateFloat(const KmVariant& from, const KmVariant& to, double t)
{
    return KmVariant(static_cast<float>(mix(from.toFloat(), to.toFloat(), t)));
}

KmVariant interpolateInt64(const KmVariant& from, const KmVariant& to, double t)
{
    return KmVariant(static_cast<long long>(mix(double(from.toInt64()), double(to.toInt64()), t)));
}

KmVariant interpolateUInt64(const KmVariant& from, const KmVariant& to, double t)
{
    return KmVariant(static_cast<unsigned long long>(mix(double(from.toUInt64()), double(to.toUInt64()), t)));
}

KmVariant interpolateRectF(const KmVariant& from, const KmVariant& to, double t)
{
    const KmRectF a = from.toRectF();
    const KmRectF b = to.toRectF();
    return KmVariant(KmRectF(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t), mix(a.width(), b.width(), t),
                             mix(a.height(), b.height(), t)));
}

KmVariant interpolateRect(const KmVariant& from, const KmVariant& to, double t)
{
    const KmRect a = from.toRect();
    const KmRect b = to.toRect();
    return KmVariant(KmRect(static_cast<int>(mix(a.x(), b.x(), t)), static_cast<int>(mix(a.y(), b.y(), t)),
                            static_cast<int>(mix(a.width(), b.width(), t)),
                            static_cast<int>(mix(a.height(), b.height(), t))));
}

KmVariant interpolatePointF(const KmVariant& from, const KmVariant& to, double t)
{
    const KmPointF a = from.toPointF();
    const KmPointF b = to.toPointF();
    return KmVariant(KmPointF(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t)));
}

KmVariant interpolateSizeF(const KmVariant& from, const KmVariant& to, double t)
{
    const KmSizeF a = from.toSizeF();
    const KmSizeF b = to.toSizeF();
    return KmVariant(KmSizeF(mix(a.width(), b.width(), t), mix(a.height(), b.height(), t)));
}

// Integer points and sizes round the mixed coordinate once. Rounding the two scaled terms
// separately would drift: between (1, 1) and (1, 1) at t = 0.5 each half rounds up and the
// point becomes (2, 2).
KmVariant interpolatePoint(const KmVariant& from, const KmVariant& to, double t)
{
    const KmPoint a = from.toPoint();
    const KmPoint b = to.toPoint();
    return KmVariant(KmPoint(kmRound(mix(a.x(), b.x(), t)), kmRound(mix(a.y(), b.y(), t))));
}

KmVariant interpolateSize(const KmVariant& from, const KmVariant& to, double t)
{
    const KmSize a = from.toSize();
    const KmSize b = to.toSize();
    return KmVariant(KmSize(kmRound(mix(a.width(), b.width(), t)), kmRound(mix(a.height(), b.height(), t))));
}

// Relies on the order of the enumerators: the types from Int8 to UInt64 must stay together and be
// numbers.
bool isNumeric(KmVariant::Type type)
{
    return type >= KmVariant::Int8 && type <= KmVariant::UInt64;
}

// Bool counts as unsigned, so pairing it with UInt does not make the common type signed.
bool isUnsigned(KmVariant::Type type)
{
    return type == KmVariant::UInt8 || type == KmVariant::Bool || type == KmVariant::UInt
        || type == KmVariant::UInt64;
}

bool isFloating(KmVariant::Type type)
{
    return type == KmVariant::Double || type == KmVariant::Float;
}

bool is64Bit(KmVariant::Type type)
{
    return type == KmVariant::Int64 || type == KmVariant::UInt64;
}

// A numeric value in `type` (one of commonNumericType's results).
KmVariant convertNumber(const KmVariant& value, KmVariant::Type type)
{
    if (value.type() == type)
        return value;
    switch (type) {
    case KmVariant::Double:
        return KmVariant(value.asDouble());
    case KmVariant::Int:
        return KmVariant(value.asInt());
    case KmVariant::UInt:
        return KmVariant(static_cast<unsigned>(value.asDouble()));
    case KmVariant::Int64:
        // Read at full width; the asInt path below is for the narrower types, since an Int64 value
        // has already returned unchanged.
        if (value.type() == KmVariant::UInt64)
            return KmVariant(static_cast<long long>(value.toUInt64()));
        return KmVariant(static_cast<long long>(value.asInt()));
    // commonNumericType gives UInt64 only for two unsigned types, so what arrives here is at most
    // 32 bits wide, which a double holds exactly.
    case KmVariant::UInt64:
        return KmVariant(static_cast<unsigned long long>(value.asDouble()));
    default:
        return KmVariant();
    }
}

} // namespace

KmVariantAnimation::KmVariantAnimation(KmObject* parent)
    : KmAbstractAnimation(parent)
{
    setDuration(250);
}

KmVariantAnimation::~KmVariantAnimation() = default;

KmVariantAnimation::Interpolator KmVariantAnimation::interpolatorFor(KmVariant::Type type)
{
    switch (type) {
    case KmVariant::Int:
        return &interpolateInt;
    case KmVariant::UInt:
        return &interpolateUInt;
    case KmVariant::Double:
        return &interpolateDouble;
    case KmVariant::Float:
        return &interpolateFloat;
    case KmVariant::Int64:
        return &interpolateInt64;
    case KmVariant::UInt64:
        return &interpolateUInt64;
    case KmVariant::RectF:
        return &interpolateRectF;
    case KmVariant::Rect:
        return &interpolateRect;
    case KmVariant::PointF:
        return &interpolatePointF;
    case KmVariant::Point:
        return &interpolatePoint;
    case KmVariant::SizeF:
        return &interpolateSizeF;
    case KmVariant::Size:
        return &interpolateSize;
    // Int8, UInt8 and Bool also end here; chooseInterpolator then falls back to their common type.
    default:
        return nullptr;
    }
}

KmVariant::Type KmVariantAnimation::commonNumericType(KmVariant::Type a, KmVariant::Type b)
{
    if (!isNumeric(a) || !isNumeric(b))
        return KmVariant::Invalid;
    // Tested before the width, so Int64 with Float gives Double. Below, one signed side makes the
    // result signed: UInt with Int gives Int, and UInt64 with Int gives Int64.
    if (isFloating(a) || isFloating(b))
        return KmVariant::Double;
    const bool bothUnsigned = isUnsigned(a) && isUnsigned(b);
    if (is64Bit(a) || is64Bit(b))
        return bothUnsigned ? KmVariant::UInt64 : KmVariant::Int64;
    return bothUnsigned ? KmVariant::UInt : KmVariant::Int;
}

void KmVariantAnimation::setKeyValueAt(double step, const KmVariant& value)
{
    // Written as a negation so that NaN is refused too; it would break the sorted order.
    if (!(step >= 0 && step <= 1))
        return;
    // The first key not before `step`: either the key to replace or remove, or the place where an
    // insertion keeps the order. Steps match only when exactly equal.
    auto at = std::lower_bound(m_keyValues.begin(), m_keyValues.end(), step,
                               [](const KeyValue& key, double s) { return key.step < s; });
    if (at == m_keyValues.end() || at->step != step) {
        // A null key would only ever produce null values.
        if (value.isNull())
            return;
        KeyValue key;
        key.step = step;
        key.value = value;
        m_keyValues.insert(at, key);
    } else if (value.isNull()) {
        m_keyValues.erase(at);
    } else {
        at->value = value;
    }
    // Forced, because the current interval holds copies of the keys that may now be stale. It
    // comes last, as applying the value may delete this animation.
    recalculateCurrentInterval(true);
}

KmVariant KmVariantAnimation::keyValueAt(double step) const
{
    for (const KeyValue& key : m_keyValues) {
        if (key.step == step)
            return key.value;
    }
    return KmVariant();
}

void KmVariantAnimation::updateCurrentTime(int)
{
    // The parameter goes unused because the recalculation reads currentTime() itself.
    recalculateCurrentInterval(false);
}

void KmVariantAnimation::chooseInterpolator()
{
    const KmVariant::Type a = m_intervalStart.value.type();
    const KmVariant::Type b = m_intervalEnd.value.type();
    // Two Int8 ends first get type Int8 and no interpolator, then Int from the fallback below. An
    // Int and a Double end go straight to the fallback and become Double.
    m_intervalType = a == b ? a : KmVariant::Invalid;
    m_interpolator = a == b ? interpolatorFor(a) : nullptr;
    if (!m_interpolator) {
        // Numbers of different types (or of a type without its own interpolation, such as
        // 8-bit integers) still make a smooth animation in their common type.
        const KmVariant::Type common = commonNumericType(a, b);
        if (common != KmVariant::Invalid) {
            m_intervalType = common;
            m_interpolator = interpolatorFor(common);
        }
    }
    // Both ends are converted once here, also for mixed pairs whose common type is Double, so
    // ticks need no conversion.
    m_doubleInterval = m_intervalType == KmVariant::Double;
    if (m_doubleInterval) {
        m_intervalFrom = m_intervalStart.value.asDouble();
        m_intervalTo = m_intervalEnd.value.asDouble();
    }
}

KmVariant KmVariantAnimation::interpolated(const KmVariant& from, const KmVariant& to, double progress) const
{
    if (!m_interpolator) {
        // Values that cannot be mixed hold the start value until the interval ends.
        return progress < 1 ? from : to;
    }
    // Compared by address: the cached numbers describe only the stored interval ends, so a
    // subclass passing other values takes the general path below.
    if (m_doubleInterval && &from == &m_intervalStart.value && &to == &m_intervalEnd.value)
        return KmVariant(mix(m_intervalFrom, m_intervalTo, progress));
    if (from.type() == m_intervalType && to.type() == m_intervalType)
        return m_interpolator(from, to, progress);
    // Int8 ends 10 and 20 at progress 0.5 are converted to Int and give an Int 15, not an Int8.
    return m_interpolator(convertNumber(from, m_intervalType), convertNumber(to, m_intervalType), progress);
}

void KmVariantAnimation::recalculateCurrentInterval(bool force)
{
    // An interval needs two ends; a single key is enough only when m_defaultStartValue can serve
    // as the other.
    const std::size_t count = m_keyValues.size();
    if (count < 2 && !(count == 1 && !m_defaultStartValue.isNull()))
        return;

    // In floating point: an integer division would stay at 0 until the very end and then
    // jump to the end value.
    const double progress = duration() == 0 ? 1.0 : double(currentTime()) / double(duration());
    const double eased = m_easingCurve.valueForProgress(progress);

    // With keys at 0, 0.5 and 1, an eased 0.6 leaves the interval 0 to 0.5 and starts a search.
    // The tests against 0 and 1 keep the outermost intervals when easing overshoots, as no key
    // lies beyond them.
    if (force || (eased < m_intervalStart.step && m_intervalStart.step > 0)
        || (eased > m_intervalEnd.step && m_intervalEnd.step < 1)) {
        auto at = std::lower_bound(m_keyValues.begin(), m_keyValues.end(), eased,
                                   [](const KeyValue& key, double s) { return key.step < s; });
        // Eased progress is at or before the first key. Without a key at 0 the interval starts
        // from the default value; a single key at 0 gives an interval of zero length, which ends
        // on that key's value.
        if (at == m_keyValues.begin()) {
            if (at->step == 0 && count >= 2) {
                m_intervalStart = m_keyValues[0];
                m_intervalEnd = m_keyValues[1];
            } else {
                m_intervalStart.step = 0;
                m_intervalStart.value = m_defaultStartValue;
                m_intervalEnd = *at;
            }
        } else if (at == m_keyValues.end()) {
            // Eased progress is past the last key. If that key is at 1, the last pair stays and
            // the mix extrapolates: values 0 and 100 at steps 0 and 1 give 110 for an eased 1.1.
            const KeyValue& last = m_keyValues[count - 1];
            if (last.step == 1 && count >= 2) {
                m_intervalStart = m_keyValues[count - 2];
                m_intervalEnd = last;
            } else {
                m_intervalStart = last;
                m_intervalEnd.step = 1;
                m_intervalEnd.value = m_defaultStartValue;
            }
        } else {
            // An eased value equal to a key's step ends the interval before it: 0.5 with keys 0,
            // 0.5 and 1 picks 0 to 0.5.
            m_intervalStart = *(at - 1);
            m_intervalEnd = *at;
        }
        // Must follow the assignment of both ends, since it reads their types and caches their
        // numbers.
        chooseInterpolator();
    }

    const double span = m_intervalEnd.step - m_intervalStart.step;
    // Rescales to the interval: 0.6 between 0.5 and 1 gives 0.2. A zero span would divide by zero,
    // so it counts as finished.
    const double local = span > 0 ? (eased - m_intervalStart.step) / span : 1.0;
    const KmVariant value = interpolated(m_intervalStart.value, m_intervalEnd.value, local);
    if (value.isNull())
        return;
    // Stored before the call, so currentValue() is already up to date inside updateCurrentValue
    // and no member is touched afterwards.
    m_currentValue = value;
    // A copy goes out: the callee may delete this animation and its current value with it.
    updateCurrentValue(value);
}
