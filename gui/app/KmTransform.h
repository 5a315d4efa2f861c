#pragma once

#include "gui/core/KmPoint.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRectF.h"

#include <cstdint>

// A 2-D transformation as a 3 x 3 matrix applied to row vectors:
//   x' = m11*x + m21*y + dx,  y' = m12*x + m22*y + dy,  w = m13*x + m23*y + m33,
// and for a projective transform x' and y' are divided by w.
//
// The kind of the matrix (identity, translation, scale, rotation, shear, projective) is cached,
// because mapping, inverting and multiplying pick the cheapest formula for it and items map
// many points through the same transform. Changes do not reclassify at once: they record the
// lowest kind that has to be examined again, and `type` does the work on its next call.
class KmTransform {
public:
    enum Type : uint32_t {
        TypeIdentity = 0,
        TypeTranslate = 1,
        TypeScale = 2,
        TypeRotate = 4,
        TypeShear = 8,
        TypeProject = 16,
    };

    KmTransform();
    // The six affine values in the order GDI+ uses for its matrices.
    KmTransform(double m11, double m12, double m21, double m22, double dx, double dy);
    // All nine values, row by row: (m11 m12 m13), (m21 m22 m23), (dx dy m33).
    KmTransform(double m11, double m12, double m13, double m21, double m22, double m23, double dx, double dy,
                double m33);

    static KmTransform fromTranslate(double dx, double dy);

    void reset();
    // Sets all nine values, row by row as in the nine-value constructor.
    void setMatrix(double m11, double m12, double m13, double m21, double m22, double m23, double dx,
                   double dy, double m33);

    double m11() const { return m_m11; }
    double m12() const { return m_m12; }
    double m13() const { return m_m13; }
    double m21() const { return m_m21; }
    double m22() const { return m_m22; }
    double m23() const { return m_m23; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }
    double m33() const { return m_m33; }

    // The cached classification, brought up to date first.
    Type type() const;
    bool isIdentity() const { return type() == TypeIdentity; }

    // Both operate in the transform's own coordinates: the translation or scaling is applied to
    // a point before the transform's existing effect.
    KmTransform& translate(double tx, double ty);
    KmTransform& scale(double sx, double sy);

    KmTransform& operator*=(double factor);
    // Division by 0 is ignored and leaves the transform unchanged.
    KmTransform& operator/=(double divisor);

    double determinant() const;
    KmTransform adjoint() const;
    // The inverse; a singular transform gives the identity and sets *invertible to false.
    KmTransform inverted(bool* invertible = nullptr) const;

    // The product of this transform and `other`: this one applied first, then `other`.
    KmTransform operator*(const KmTransform& other) const;
    KmTransform& operator*=(const KmTransform& other);

    bool operator==(const KmTransform& other) const;
    bool operator!=(const KmTransform& other) const { return !(*this == other); }

    KmPointF map(const KmPointF& point) const;
    // Maps in double precision and rounds each coordinate to the nearest integer, halves up.
    KmPoint map(const KmPoint& point) const;
    // The bounding rectangle of the mapped rectangle.
    KmRectF map(const KmRectF& rect) const;

private:
    void mapAffine(double x, double y, double* outX, double* outY) const;

    double m_m11 = 1.0;
    double m_m12 = 0.0;
    double m_m21 = 0.0;
    double m_m22 = 1.0;
    double m_dx = 0.0;
    double m_dy = 0.0;
    double m_m13 = 0.0;
    double m_m23 = 0.0;
    double m_m33 = 1.0;
    // The classification cache in one word: `type` is the cached kind and `dirty` the lowest
    // kind that must be examined again (0 when the cache is valid). `type()` updates both from
    // const code, so they are mutable. C++17 bit-fields take no default initialisers: every
    // constructor sets them.
    mutable uint32_t m_type : 5;
    mutable uint32_t m_dirty : 5;
};
