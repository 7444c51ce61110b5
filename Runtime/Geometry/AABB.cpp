/*
 * Measures and transforms boxes held as centre and extent or as two corners. The distance queries
 * work on the point's offset from the centre and add up the overshoot axis by axis. Transforms
 * take one of two routes: TransformExtent turns the half size through absolute matrix entries, or
 * eight corners are transformed and BoundsOfPoints encloses them. Both enclose the turned box, so
 * a rotation can enlarge the result and repeated transforms can keep growing it.
 */
#include "Runtime/Geometry/AABB.h"

#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Constant-initialised: nothing runs at start-up for it.
constinit const AABB AABB::Zero = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// Clamps the offset to the extent on each axis. With centre 0 and extent 1, the point (3, 0, -2)
// overshoots by 2 and -1, giving 4 + 1 = 5 and the closest point (1, 0, -1).
float AABB::ClosestPointTo(const Vector3f& point, Vector3f* outClosest) const
{
    Vector3f offset = point - m_Center;
    float squaredDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (offset[i] < -m_Extent[i])
        {
            const float delta = offset[i] + m_Extent[i];
            squaredDistance += delta * delta;
            offset[i] = -m_Extent[i];
        }
        else if (offset[i] > m_Extent[i])
        {
            const float delta = offset[i] - m_Extent[i];
            squaredDistance += delta * delta;
            offset[i] = m_Extent[i];
        }
    }
    // No axis added a distance, so the point is handed back as it came; rebuilding it as centre
    // plus offset could change its last bits.
    if (squaredDistance == 0.0f)
    {
        *outClosest = point;
        return 0.0f;
    }
    *outClosest = m_Center + offset;
    return squaredDistance;
}

// The sum of ClosestPointTo without the clamped point; the two must keep the same comparisons to
// agree.
float AABB::SquaredDistanceTo(const Vector3f& point) const
{
    const Vector3f offset = point - m_Center;
    float squaredDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (offset[i] < -m_Extent[i])
        {
            const float delta = offset[i] + m_Extent[i];
            squaredDistance += delta * delta;
        }
        else if (offset[i] > m_Extent[i])
        {
            const float delta = offset[i] - m_Extent[i];
            squaredDistance += delta * delta;
        }
    }
    return squaredDistance;
}

bool AABB::ContainsPoint(const Vector3f& point) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < m_Center[i] - m_Extent[i] || point[i] > m_Center[i] + m_Extent[i])
            return false;
    }
    return true;
}

bool AABB::LiesWithin(const AABB& outer) const
{
    const Vector3f minimum = GetMin();
    const Vector3f maximum = GetMax();
    const Vector3f outerMinimum = outer.GetMin();
    const Vector3f outerMaximum = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (minimum[i] < outerMinimum[i] || maximum[i] > outerMaximum[i])
            return false;
    }
    return true;
}

// The numbering differs from BoundsMinMax::Corners: 2 and 3 trade places, as do 6 and 7. Code that
// picks corners by index can't swap one for the other.
void AABB::Corners(Vector3f out[8]) const
{
    for (int k = 0; k < 8; ++k)
    {
        out[k] = Vector3f(m_Center.x + ((k & 1) ? m_Extent.x : -m_Extent.x),
                          m_Center.y + ((k & 2) ? m_Extent.y : -m_Extent.y),
                          m_Center.z + ((k & 4) ? m_Extent.z : -m_Extent.z));
    }
}

void BoundsMinMax::Encapsulate(const AABB& box)
{
    const Vector3f low = box.GetMin();
    const Vector3f high = box.GetMax();
    m_Min = Vector3f(std::min(m_Min.x, low.x), std::min(m_Min.y, low.y), std::min(m_Min.z, low.z));
    m_Max = Vector3f(std::max(m_Max.x, high.x), std::max(m_Max.y, high.y), std::max(m_Max.z, high.z));
}

void BoundsMinMax::Corners(Vector3f out[8]) const
{
    const Vector3f& l = m_Min;
    const Vector3f& h = m_Max;
    out[0] = Vector3f(l.x, l.y, l.z);
    out[1] = Vector3f(h.x, l.y, l.z);
    out[2] = Vector3f(h.x, h.y, l.z);
    out[3] = Vector3f(l.x, h.y, l.z);
    out[4] = Vector3f(l.x, l.y, h.z);
    out[5] = Vector3f(h.x, l.y, h.z);
    out[6] = Vector3f(h.x, h.y, h.z);
    out[7] = Vector3f(l.x, h.y, h.z);
}

namespace
{
// Each output extent is the sum of the input extents weighted by the absolute matrix entries of
// its row: the half size of the rotated (and scaled) box along that axis.
Vector3f TransformExtent(const Matrix3x3f& m, const Vector3f& extent)
{
    Vector3f result;
    for (int row = 0; row < 3; ++row)
    {
        // Without the absolute values, terms of opposite sign would cancel and the box would come
        // out too small. A quarter turn about z takes the extent (1, 2, 3) to (2, 1, 3).
        result[row] = std::fabs(m.Get(row, 0)) * extent.x + std::fabs(m.Get(row, 1)) * extent.y +
                      std::fabs(m.Get(row, 2)) * extent.z;
    }
    return result;
}

void BoundsOfPoints(const Vector3f* points, int count, Vector3f* outMin, Vector3f* outMax)
{
    // Inverted infinities let the first point replace both limits; with a count of 0 they are
    // returned as they are.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Vector3f minimum(kInfinity, kInfinity, kInfinity);
    Vector3f maximum(-kInfinity, -kInfinity, -kInfinity);
    for (int i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            if (points[i][axis] < minimum[axis])
                minimum[axis] = points[i][axis];
            // Not an else branch: the first point has to set the minimum and the maximum.
            if (points[i][axis] > maximum[axis])
                maximum[axis] = points[i][axis];
        }
    }
    *outMin = minimum;
    *outMax = maximum;
}
} // namespace

AABB TransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    return AABB(m.MultiplyVector3(box.m_Center) + position, TransformExtent(m, box.m_Extent));
}

AABB UntransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f m;
    // The conjugate is the inverse only for a unit quaternion. The position is subtracted before
    // rotating, undoing the pose in reverse order.
    QuaternionToMatrix(Conjugate(rotation), m);
    return AABB(m.MultiplyVector3(box.m_Center - position), TransformExtent(m, box.m_Extent));
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix)
{
    const Matrix3x3f m(matrix);
    return AABB(matrix.MultiplyPoint3(box.m_Center), TransformExtent(m, box.m_Extent));
}

// Bounding the corners also gives a non-negative extent when the input's extent is negative, which
// TransformExtent does not.
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    box.Corners(corners);
    for (Vector3f& corner : corners)
        corner = matrix.MultiplyPoint3(corner);
    Vector3f minimum;
    Vector3f maximum;
    BoundsOfPoints(corners, 8, &minimum, &maximum);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

BoundsMinMax TransformBoundsMinMax(const BoundsMinMax& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    box.Corners(corners);
    for (Vector3f& corner : corners)
        corner = matrix.MultiplyPoint3(corner);
    BoundsMinMax result;
    BoundsOfPoints(corners, 8, &result.m_Min, &result.m_Max);
    return result;
}

AABB InverseTransformAABB(const AABB& box, const Matrix4x4f& worldToLocal)
{
    // Nothing is inverted here; the caller passes the matrix already inverted.
    return TransformAABB(box, worldToLocal);
}
