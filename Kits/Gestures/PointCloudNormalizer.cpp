#include "Kits/Gestures/PointCloudNormalizer.h"

#include <algorithm>
#include <limits>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

float PointCloudNormalizer::PathLength(Ref<PointCloudPointList> points)
{
    float length = 0.0f;
    for (int32_t i = 1; i < points->get_Count(); ++i)
    {
        const PointCloudPoint& a = (*points)[i - 1];
        const PointCloudPoint& b = (*points)[i];
        if (a.StrokeId == b.StrokeId)
            length += ME::Vector2Distance(a.Position, b.Position);
    }
    return length;
}

Ref<PointCloudPointList> PointCloudNormalizer::Apply(Ref<PointCloudPointList> points, int32_t count)
{
    Resample(points, count);
    Scale();
    TranslateToOrigin();
    return result;
}

void PointCloudNormalizer::Resample(Ref<PointCloudPointList> points, int32_t count)
{
    result->Clear();
    const int32_t size = points->get_Count();
    if (size == 0)
        return;
    const float interval = PathLength(points) / static_cast<float>(count - 1);
    result->Add((*points)[0]);
    // A point placed on a segment splits it: the walk goes on from the placed point, as if it had
    // been inserted into the path before the segment's end.
    PointCloudPoint previous = (*points)[0];
    float walked = 0.0f;
    // The walk places at most count points: on a path whose points lie far from the origin
    // against its length, rounding can leave a placed point short of the interval's end, and
    // the walk would place more.
    for (int32_t i = 1; i < size && result->get_Count() < count;)
    {
        const PointCloudPoint current = (*points)[i];
        if (previous.StrokeId != current.StrokeId)
        {
            previous = current;
            ++i;
            continue;
        }
        const float d = ME::Vector2Distance(previous.Position, current.Position);
        if (walked + d > interval)
        {
            const float t = (interval - walked) / d;
            const PointCloudPoint placed(current.StrokeId, previous.Position + (current.Position - previous.Position) * t);
            result->Add(placed);
            previous = placed;
            walked = 0.0f;
            continue;
        }
        walked += d;
        previous = current;
        ++i;
    }
    if (result->get_Count() == count - 1)
        result->Add((*points)[size - 1]);
}

void PointCloudNormalizer::Scale()
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    ME::Vector2 min{kInf, kInf};
    ME::Vector2 max{-kInf, -kInf};
    for (const PointCloudPoint& p : *result)
    {
        min.x = std::min(min.x, p.Position.x);
        min.y = std::min(min.y, p.Position.y);
        max.x = std::max(max.x, p.Position.x);
        max.y = std::max(max.y, p.Position.y);
    }
    const float size = std::max(max.x - min.x, max.y - min.y);
    for (PointCloudPoint& p : *result)
    {
        const ME::Vector2 offset = p.Position - min;
        p.Position = ME::Vector2{offset.x / size, offset.y / size};
    }
}

void PointCloudNormalizer::TranslateToOrigin()
{
    const int32_t size = result->get_Count();
    if (size == 0)
        return;
    ME::Vector2 centroid{0.0f, 0.0f};
    for (const PointCloudPoint& p : *result)
        centroid = centroid + p.Position;
    centroid = ME::Vector2{centroid.x / static_cast<float>(size), centroid.y / static_cast<float>(size)};
    for (PointCloudPoint& p : *result)
        p.Position = p.Position - centroid;
}

} // namespace Kits::Gestures
