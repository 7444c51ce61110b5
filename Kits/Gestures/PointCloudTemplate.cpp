#include "Kits/Gestures/PointCloudTemplate.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

void PointCloudTemplate::AddPoint(int32_t strokeId, MirelEngine::Vector2 position)
{
    strokeIds->Add(strokeId);
    positions->Add(position);
}

void PointCloudTemplate::Clear()
{
    strokeIds->Clear();
    positions->Clear();
    strokeCount = 0;
    normalizedSize = ME::Vector2{0.0f, 0.0f};
}

int32_t PointCloudTemplate::Normalize()
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    ME::Vector2 min{kInf, kInf};
    ME::Vector2 max{-kInf, -kInf};
    const int32_t count = positions->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const ME::Vector2 p = positions->get_Item(i);
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
    }
    const float dx = max.x - min.x;
    const float dy = max.y - min.y;
    const float m = std::max(dx, dy);
    // No points leave the box inverted (m is -inf), one spot leaves it empty (m is 0): either way
    // there is no extent to divide by.
    const bool extent = m > 0.0f;
    normalizedSize = extent ? ME::Vector2{dx / m, dy / m} : ME::Vector2{0.0f, 0.0f};
    const ME::Vector2 half{normalizedSize.x * 0.5f, normalizedSize.y * 0.5f};
    for (int32_t i = 0; i < count; ++i)
    {
        const ME::Vector2 offset = positions->get_Item(i) - min;
        positions->set_Item(i, extent ? ME::Vector2{offset.x / m - half.x, offset.y / m - half.y} : ME::Vector2{0.0f, 0.0f});
    }
    std::unordered_set<int32_t> distinct;
    for (int32_t i = 0; i < strokeIds->get_Count(); ++i)
        distinct.insert(strokeIds->get_Item(i));
    strokeCount = static_cast<int32_t>(distinct.size());
    return strokeCount;
}

int32_t PointCloudTemplate::get_PointCount() const
{
    // The two lists go index for index; a stored asset whose lists differ in length (damaged, or
    // written by hand) has as many points as the shorter one.
    if (positions.IsNull() || strokeIds.IsNull())
        return 0;
    return std::min(positions->get_Count(), strokeIds->get_Count());
}

int32_t PointCloudTemplate::GetStrokeId(int32_t index) const
{
    return strokeIds->get_Item(index);
}

MirelEngine::Vector2 PointCloudTemplate::GetPosition(int32_t index) const
{
    return positions->get_Item(index);
}

} // namespace Kits::Gestures
