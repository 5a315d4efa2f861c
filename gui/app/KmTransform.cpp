#include "gui/app/KmTransform.h"

#include "gui/core/KmMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Values this close to zero come from rounding (a rotation by 90 degrees leaves cos() at
// about 6e-17), so they must not turn a matrix into a more expensive kind.
bool isFuzzyZero(double value)
{
    return std::fabs(value) <= 1e-12;
}

// The smallest w a projective rectangle mapping accepts; a corner at or behind the viewer's
// plane would otherwise turn the bounding box inside out.
constexpr double kMinimumW = 1e-6;

} // namespace

KmTransform::KmTransform()
    : m_type(TypeIdentity)
    , m_dirty(TypeIdentity)
{
}

KmTransform::KmTransform(double m11, double m12, double m21, double m22, double dx, double dy)
    : m_m11(m11)
    , m_m12(m12)
    , m_m21(m21)
    , m_m22(m22)
    , m_dx(dx)
    , m_dy(dy)
    , m_type(TypeIdentity)
    , m_dirty(TypeShear)
{
}

KmTransform::KmTransform(double m11, double m12, double m13, double m21, double m22, double m23, double dx,
                         double dy, double m33)
    : m_type(TypeIdentity)
    , m_dirty(TypeIdentity)
{
    setMatrix(m11, m12, m13, m21, m22, m23, dx, dy, m33);
}

KmTransform KmTransform::fromTranslate(double dx, double dy)
{
    KmTransform transform;
    transform.m_dx = dx;
    transform.m_dy = dy;
    // The kind is known here, so it is stored as settled and type() has nothing to check. The
    // comparison is exact: an offset of 1e-13 counts as a translation here, although type() would
    // treat it as zero.
    transform.m_type = (dx == 0.0 && dy == 0.0) ? TypeIdentity : TypeTranslate;
    transform.m_dirty = TypeIdentity;
    return transform;
}

void KmTransform::reset()
{
    *this = KmTransform();
}

void KmTransform::setMatrix(double m11, double m12, double m13, double m21, double m22, double m23, double dx,
                            double dy, double m33)
{
    m_m11 = m11;
    m_m12 = m12;
    m_m13 = m13;
    m_m21 = m21;
    m_m22 = m22;
    m_m23 = m23;
    m_dx = dx;
    m_dy = dy;
    m_m33 = m33;
    m_type = TypeIdentity;
    m_dirty = TypeProject;
}

KmTransform::Type KmTransform::type() const
{
    if (m_dirty == TypeIdentity || m_dirty < m_type)
        return Type(m_type);

    // Each level falls through to the cheaper checks below it until one decides.
    Type result = TypeIdentity;
    switch (m_dirty) {
    case TypeProject:
        if (!isFuzzyZero(m_m13) || !isFuzzyZero(m_m23) || !isFuzzyZero(m_m33 - 1.0)) {
            result = TypeProject;
            break;
        }
        [[fallthrough]];
    case TypeShear:
    case TypeRotate:
        if (!isFuzzyZero(m_m12) || !isFuzzyZero(m_m21)) {
            result = isFuzzyZero(m_m11 * m_m12 + m_m21 * m_m22) ? TypeRotate : TypeShear;
            break;
        }
        [[fallthrough]];
    case TypeScale:
        if (!isFuzzyZero(m_m11 - 1.0) || !isFuzzyZero(m_m22 - 1.0)) {
            result = TypeScale;
            break;
        }
        [[fallthrough]];
    case TypeTranslate:
        if (!isFuzzyZero(m_dx) || !isFuzzyZero(m_dy)) {
            result = TypeTranslate;
            break;
        }
        [[fallthrough]];
    default: result = TypeIdentity; break;
    }
    m_type = result;
    m_dirty = TypeIdentity;
    return result;
}

KmTransform& KmTransform::translate(double tx, double ty)
{
    if (tx == 0.0 && ty == 0.0)
        return *this;

    switch (type()) {
    case TypeIdentity:
        m_dx = tx;
        m_dy = ty;
        break;
    case TypeTranslate:
        m_dx += tx;
        m_dy += ty;
        break;
    case TypeScale:
        m_dx += tx * m_m11;
        m_dy += ty * m_m22;
        break;
    case TypeProject: m_m33 += tx * m_m13 + ty * m_m23; [[fallthrough]];
    case TypeShear:
    case TypeRotate:
        m_dx += tx * m_m11 + ty * m_m21;
        m_dy += tx * m_m12 + ty * m_m22;
        break;
    }
    if (m_dirty < TypeTranslate)
        m_dirty = TypeTranslate;
    return *this;
}

KmTransform& KmTransform::scale(double sx, double sy)
{
    if (sx == 1.0 && sy == 1.0)
        return *this;

    switch (type()) {
    case TypeIdentity:
    case TypeTranslate:
        m_m11 = sx;
        m_m22 = sy;
        break;
    case TypeProject:
        m_m13 *= sx;
        m_m23 *= sy;
        [[fallthrough]];
    case TypeShear:
    case TypeRotate:
        m_m12 *= sx;
        m_m21 *= sy;
        [[fallthrough]];
    case TypeScale:
        m_m11 *= sx;
        m_m22 *= sy;
        break;
    }
    if (m_dirty < TypeScale)
        m_dirty = TypeScale;
    return *this;
}

KmTransform& KmTransform::operator*=(double factor)
{
    if (factor == 1.0)
        return *this;
    m_m11 *= factor;
    m_m12 *= factor;
    m_m13 *= factor;
    m_m21 *= factor;
    m_m22 *= factor;
    m_m23 *= factor;
    m_dx *= factor;
    m_dy *= factor;
    m_m33 *= factor;
    if (m_dirty < TypeScale)
        m_dirty = TypeScale;
    return *this;
}

KmTransform& KmTransform::operator/=(double divisor)
{
    if (divisor == 0.0)
        return *this;
    return *this *= 1.0 / divisor;
}

double KmTransform::determinant() const
{
    // Expands along the first row. For an affine matrix (m13 = m23 = 0, m33 = 1) this reduces to
    // m11 * m22 - m12 * m21, the form inverted() uses for rotations and shears.
    return m_m11 * (m_m22 * m_m33 - m_m23 * m_dy) - m_m12 * (m_m21 * m_m33 - m_m23 * m_dx)
        + m_m13 * (m_m21 * m_dy - m_m22 * m_dx);
}

KmTransform KmTransform::adjoint() const
{
    // Each entry is a cofactor, already placed in transposed position. The product of the matrix
    // and its adjoint is the determinant times the identity, so inverted() only has to divide by
    // the determinant. No division happens here, so a singular matrix has an adjoint too.
    const double h11 = m_m22 * m_m33 - m_m23 * m_dy;
    const double h12 = m_m13 * m_dy - m_m12 * m_m33;
    const double h13 = m_m12 * m_m23 - m_m13 * m_m22;
    const double h21 = m_m23 * m_dx - m_m21 * m_m33;
    const double h22 = m_m11 * m_m33 - m_m13 * m_dx;
    const double h23 = m_m13 * m_m21 - m_m11 * m_m23;
    const double h31 = m_m21 * m_dy - m_m22 * m_dx;
    const double h32 = m_m12 * m_dx - m_m11 * m_dy;
    const double h33 = m_m11 * m_m22 - m_m12 * m_m21;
    return KmTransform(h11, h12, h13, h21, h22, h23, h31, h32, h33);
}

KmTransform KmTransform::inverted(bool* invertible) const
{
    KmTransform result;
    bool ok = true;
    const Type kind = type();
    switch (kind) {
    case TypeIdentity: break;
    case TypeTranslate:
        result.m_dx = -m_dx;
        result.m_dy = -m_dy;
        break;
    case TypeScale:
        if (isFuzzyZero(m_m11) || isFuzzyZero(m_m22)) {
            ok = false;
            break;
        }
        result.m_m11 = 1.0 / m_m11;
        result.m_m22 = 1.0 / m_m22;
        result.m_dx = -m_dx / m_m11;
        result.m_dy = -m_dy / m_m22;
        break;
    case TypeRotate:
    case TypeShear: {
        // Only an exact zero is singular here: a tiny but real determinant still inverts.
        const double det = m_m11 * m_m22 - m_m12 * m_m21;
        if (det == 0.0) {
            ok = false;
            break;
        }
        result.m_m11 = m_m22 / det;
        result.m_m12 = -m_m12 / det;
        result.m_m21 = -m_m21 / det;
        result.m_m22 = m_m11 / det;
        result.m_dx = (m_m21 * m_dy - m_m22 * m_dx) / det;
        result.m_dy = (m_m12 * m_dx - m_m11 * m_dy) / det;
        break;
    }
    case TypeProject: {
        const double det = determinant();
        if (isFuzzyZero(det)) {
            ok = false;
            break;
        }
        result = adjoint();
        result /= det;
        break;
    }
    }

    if (!ok) {
        result = KmTransform();
    } else {
        result.m_type = kind;
        result.m_dirty = TypeIdentity;
    }
    if (invertible)
        *invertible = ok;
    return result;
}

KmTransform KmTransform::operator*(const KmTransform& other) const
{
    const Type mine = type();
    const Type theirs = other.type();
    if (theirs == TypeIdentity)
        return *this;
    if (mine == TypeIdentity)
        return other;

    const Type kind = std::max(mine, theirs);
    KmTransform result;
    switch (kind) {
    case TypeIdentity: break;
    case TypeTranslate:
        result.m_dx = m_dx + other.m_dx;
        result.m_dy = m_dy + other.m_dy;
        break;
    case TypeScale:
        result.m_m11 = m_m11 * other.m_m11;
        result.m_m22 = m_m22 * other.m_m22;
        result.m_dx = m_dx * other.m_m11 + other.m_dx;
        result.m_dy = m_dy * other.m_m22 + other.m_dy;
        break;
    case TypeRotate:
    case TypeShear:
        result.m_m11 = m_m11 * other.m_m11 + m_m12 * other.m_m21;
        result.m_m12 = m_m11 * other.m_m12 + m_m12 * other.m_m22;
        result.m_m21 = m_m21 * other.m_m11 + m_m22 * other.m_m21;
        result.m_m22 = m_m21 * other.m_m12 + m_m22 * other.m_m22;
        result.m_dx = m_dx * other.m_m11 + m_dy * other.m_m21 + other.m_dx;
        result.m_dy = m_dx * other.m_m12 + m_dy * other.m_m22 + other.m_dy;
        break;
    case TypeProject:
        result.m_m11 = m_m11 * other.m_m11 + m_m12 * other.m_m21 + m_m13 * other.m_dx;
        result.m_m12 = m_m11 * other.m_m12 + m_m12 * other.m_m22 + m_m13 * other.m_dy;
        result.m_m13 = m_m11 * other.m_m13 + m_m12 * other.m_m23 + m_m13 * other.m_m33;
        result.m_m21 = m_m21 * other.m_m11 + m_m22 * other.m_m21 + m_m23 * other.m_dx;
        result.m_m22 = m_m21 * other.m_m12 + m_m22 * other.m_m22 + m_m23 * other.m_dy;
        result.m_m23 = m_m21 * other.m_m13 + m_m22 * other.m_m23 + m_m23 * other.m_m33;
        result.m_dx = m_dx * other.m_m11 + m_dy * other.m_m21 + m_m33 * other.m_dx;
        result.m_dy = m_dx * other.m_m12 + m_dy * other.m_m22 + m_m33 * other.m_dy;
        result.m_m33 = m_dx * other.m_m13 + m_dy * other.m_m23 + m_m33 * other.m_m33;
        break;
    }
    result.m_type = kind;
    result.m_dirty = kind;
    return result;
}

KmTransform& KmTransform::operator*=(const KmTransform& other)
{
    *this = *this * other;
    return *this;
}

bool KmTransform::operator==(const KmTransform& other) const
{
    return m_m11 == other.m_m11 && m_m12 == other.m_m12 && m_m13 == other.m_m13 && m_m21 == other.m_m21
        && m_m22 == other.m_m22 && m_m23 == other.m_m23 && m_dx == other.m_dx && m_dy == other.m_dy
        && m_m33 == other.m_m33;
}

void KmTransform::mapAffine(double x, double y, double* outX, double* outY) const
{
    *outX = m_m11 * x + m_m21 * y + m_dx;
    *outY = m_m12 * x + m_m22 * y + m_dy;
}

KmPointF KmTransform::map(const KmPointF& point) const
{
    const double x = point.x();
    const double y = point.y();
    switch (type()) {
    case TypeIdentity: return point;
    case TypeTranslate: return KmPointF(x + m_dx, y + m_dy);
    case TypeScale: return KmPointF(m_m11 * x + m_dx, m_m22 * y + m_dy);
    case TypeRotate:
    case TypeShear: {
        double outX = 0.0;
        double outY = 0.0;
        mapAffine(x, y, &outX, &outY);
        return KmPointF(outX, outY);
    }
    case TypeProject: break;
    }
    double outX = 0.0;
    double outY = 0.0;
    mapAffine(x, y, &outX, &outY);
    const double w = m_m13 * x + m_m23 * y + m_m33;
    return KmPointF(outX / w, outY / w);
}

KmPoint KmTransform::map(const KmPoint& point) const
{
    if (type() == TypeIdentity)
        return point;
    const KmPointF mapped = map(KmPointF(point.x(), point.y()));
    return KmPoint(kmRound(mapped.x()), kmRound(mapped.y()));
}

KmRectF KmTransform::map(const KmRectF& rect) const
{
    const Type kind = type();
    if (kind == TypeIdentity)
        return rect;
    if (kind == TypeTranslate)
        return KmRectF(rect.x() + m_dx, rect.y() + m_dy, rect.width(), rect.height());
    if (kind == TypeScale) {
        double x = m_m11 * rect.x() + m_dx;
        double y = m_m22 * rect.y() + m_dy;
        double width = m_m11 * rect.width();
        double height = m_m22 * rect.height();
        if (width < 0.0) {
            width = -width;
            x -= width;
        }
        if (height < 0.0) {
            height = -height;
            y -= height;
        }
        return KmRectF(x, y, width, height);
    }

    const double cornersX[4] = {rect.x(), rect.x() + rect.width(), rect.x() + rect.width(), rect.x()};
    const double cornersY[4] = {rect.y(), rect.y(), rect.y() + rect.height(), rect.y() + rect.height()};
    double mappedX[4];
    double mappedY[4];
    double smallestW = 1.0;
    for (int i = 0; i < 4; ++i) {
        mapAffine(cornersX[i], cornersY[i], &mappedX[i], &mappedY[i]);
        if (kind == TypeProject) {
            const double w = m_m13 * cornersX[i] + m_m23 * cornersY[i] + m_m33;
            smallestW = i == 0 ? w : std::min(smallestW, w);
            const double divisor = std::max(w, kMinimumW);
            mappedX[i] /= divisor;
            mappedY[i] /= divisor;
        }
    }
    if (kind == TypeProject && smallestW < kMinimumW)
        return KmRectF(0.0, 0.0, 0.0, 0.0);

    const double left = std::min(std::min(mappedX[0], mappedX[1]), std::min(mappedX[2], mappedX[3]));
    const double right = std::max(std::max(mappedX[0], mappedX[1]), std::max(mappedX[2], mappedX[3]));
    const double top = std::min(std::min(mappedY[0], mappedY[1]), std::min(mappedY[2], mappedY[3]));
    const double bottom = std::max(std::max(mappedY[0], mappedY[1]), std::max(mappedY[2], mappedY[3]));
    return KmRectF(left, top, right - left, bottom - top);
}
