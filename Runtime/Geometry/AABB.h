#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Axis-aligned boxes, as minimum and maximum corners and as centre and extent.

struct AABB;

// A box given by its minimum and maximum corners. Plain value, any thread.
struct BoundsMinMax
{
    Vector3f m_Min;
    Vector3f m_Max;

    constexpr BoundsMinMax() = default;
    constexpr BoundsMinMax(const Vector3f& minimum, const Vector3f& maximum) : m_Min(minimum), m_Max(maximum) {}

    // In the order (l,l,l), (h,l,l), (h,h,l), (l,h,l), (l,l,h), (h,l,h), (h,h,h), (l,h,h), l being
    // the minimum and h the maximum on each axis.
    void Corners(Vector3f out[8]) const;
    // Grown to hold the box as well (an empty box, minimum above maximum, becomes the box).
    void Encapsulate(const AABB& box);
};

// An axis-aligned box as centre and half size (extent) per axis; a valid box has no negative
// extent. Stored as "m_Center" and "m_Extent". Plain value, any thread.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    // Zero centre and zero extent.
    static const AABB Zero;

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // The squared distance from the point to the box (0 inside) and the box's closest point, which
    // is the point itself when it lies inside.
    float ClosestPointTo(const Vector3f& point, Vector3f* outClosest) const;
    float SquaredDistanceTo(const Vector3f& point) const;
    // The surface counts as inside.
    bool ContainsPoint(const Vector3f& point) const;
    // True when the box lies inside the outer one; faces may touch.
    bool LiesWithin(const AABB& outer) const;
    // Corner k is the centre plus (+-extent.x, +-extent.y, +-extent.z), the plus sign on x when bit
    // 0 of k is set, on y with bit 1 and on z with bit 2.
    void Corners(Vector3f out[8]) const;
};

// The box of the posed box: rotated by the quaternion's matrix, then moved by the position.
AABB TransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The box of a world-space box in the pose's local space.
AABB UntransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// Through the matrix's upper 3x4 (the last row is taken as (0, 0, 0, 1)).
AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix);
// The bounds of the eight corners transformed as points (upper 3x4, no projection).
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix);
// The box of a world box in the space the matrix leads into: the same rule as TransformAABB, the
// matrix being the world-to-local one.
AABB InverseTransformAABB(const AABB& box, const Matrix4x4f& worldToLocal);
// 0 inside the box.
inline float SqrDistanceToAABB(const AABB& box, const Vector3f& point) { return box.SquaredDistanceTo(point); }
// The order of AABB::Corners.
inline void GetBoxCorners(const AABB& box, Vector3f out[8]) { box.Corners(out); }
BoundsMinMax TransformBoundsMinMax(const BoundsMinMax& box, const Matrix4x4f& matrix);
