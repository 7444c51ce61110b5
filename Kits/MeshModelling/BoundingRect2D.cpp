/*
 * Fits an axis-aligned rectangle around points and answers containment and overlap queries on it.
 * The fitting constructors gather a minimum and maximum, then store the midpoint as the centre and
 * pass the difference to set_Size, which also derives the extents. Corners, ContainsPoint and
 * IntersectsSegment work from the extents, whereas Intersects works from the size, so a change
 * made through set_Extents reaches only the first group.
 */
#include "Kits/MeshModelling/BoundingRect2D.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshMath.h"

#include <algorithm>
#include <cmath>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
using ME::Vector2;

namespace
{
// A running box. It starts at the origin, so it has to be seeded with a real point before Widen is
// called; otherwise (0, 0) would be counted as one of the points.
struct MinMax
{
    Vector2 min{0.0f, 0.0f};
    Vector2 max{0.0f, 0.0f};
    void Widen(Vector2 p)
    {
        min = Vector2{std::min(min.x, p.x), std::min(min.y, p.y)};
        max = Vector2{std::max(max.x, p.x), std::max(max.y, p.y)};
    }
};
} // namespace

BoundingRect2D::BoundingRect2D(Vector2 rectCenter, Vector2 rectSize)
    : center(rectCenter)
    , size(rectSize)
    , extents(ME::Vector2MultiplyScalar(rectSize, 0.5f))
{
}

BoundingRect2D::BoundingRect2D(Ref<PointArray> points)
{
    FitFirst(points, points->GetLength());
}

// The count is checked up front, so a prefix longer than the array raises before anything is read.
BoundingRect2D::BoundingRect2D(Ref<PointArray> points, int32_t count)
{
    if (count > points->GetLength())
        Mirel::ScriptRuntime::ThrowIndexOutOfRange();
    FitFirst(points, count);
}

BoundingRect2D::BoundingRect2D(Ref<PointArray> points, Ref<IndexArray> indices)
{
    MinMax box;
    if (points->GetLength() > 0)
    {
        const Vector2 first = (*points)[(*indices)[0]];
        box.min = first;
        box.max = first;
        for (int32_t i = 1; i < indices->GetLength(); ++i)
            box.Widen((*points)[(*indices)[i]]);
    }
    center = Vector2{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f};
    set_Size(Vector2{box.max.x - box.min.x, box.max.y - box.min.y});
}

// Points (1, 2) and (5, 4) give centre (3, 3), size (4, 2) and, through set_Size, extents (2, 1).
void BoundingRect2D::FitFirst(Ref<PointArray> points, int32_t count)
{
    MinMax box;
    if (points->GetLength() > 0)
    {
        box.min = (*points)[0];
        box.max = box.min;
        for (int32_t i = 1; i < count; ++i)
            box.Widen((*points)[i]);
    }
    center = Vector2{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f};
    set_Size(Vector2{box.max.x - box.min.x, box.max.y - box.min.y});
}

void BoundingRect2D::set_Size(Vector2 value)
{
    size = value;
    extents = ME::Vector2MultiplyScalar(value, 0.5f);
}

Ref<BoundingRect2D::PointArray> BoundingRect2D::Corners() const
{
    Ref<PointArray> corners(PointArray::New(4));
    const float cx = center.x;
    const float cy = center.y;
    (*corners)[0] = Vector2{cx - extents.x, cy + extents.y};
    (*corners)[1] = Vector2{cx + extents.x, cy + extents.y};
    (*corners)[2] = Vector2{cx - extents.x, cy - extents.y};
    (*corners)[3] = Vector2{cx + extents.x, cy - extents.y};
    return corners;
}

bool BoundingRect2D::ContainsPoint(Vector2 p) const
{
    return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.y >= center.y - extents.y &&
           p.y <= center.y + extents.y;
}

bool BoundingRect2D::IntersectsSegment(Vector2 p0, Vector2 p1) const
{
    // A segment lying wholly inside crosses no side, so the side tests below would miss it; an end
    // inside or on the border settles the answer here.
    if (ContainsPoint(p0) || ContainsPoint(p1))
        return true;
    Ref<PointArray> c = Corners();
    // The four sides: top, right, bottom, left.
    const int32_t sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    // Each pair indexes the array from Corners, so the table depends on that method's corner
    // order.
    for (const auto& side : sides)
        if (MeshMath::SegmentsIntersect((*c)[side[0]], (*c)[side[1]], p0, p1))
            return true;
    return false;
}

// Compares twice the centre distance with the summed sizes, on both axes. Widths 2 and 4 with
// centres 3 apart give 6 < 6, which is false: they only touch.
bool BoundingRect2D::Intersects(const BoundingRect2D& other) const
{
    return std::abs(center.x - other.center.x) * 2.0f < size.x + other.size.x &&
           std::abs(center.y - other.center.y) * 2.0f < size.y + other.size.y;
}

// This is the middle of the bounding box, not the mean of the points: x values 0, 0 and 10 give 5.
// A temporary rectangle is allocated on each call.
Vector2 BoundingRect2D::CenterOf(Ref<PointArray> points, int32_t count)
{
    return Ref<BoundingRect2D>(Mirel::ScriptRuntime::New<BoundingRect2D>(points, count))->center;
}

Vector2 BoundingRect2D::CenterOf(Ref<PointArray> points)
{
    return CenterOf(points, points->GetLength());
}

std::string BoundingRect2D::Text() const
{
    return std::string("[centre ") + center.Vector2ToString()->ToUTF8() + " size " + size.Vector2ToString()->ToUTF8() +
           kCloseBracket;
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> BoundingRect2D::ToString()
{
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
