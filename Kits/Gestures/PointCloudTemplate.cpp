#include "Kits/Gestures/PointCloudTemplate.h"

namespace Kits::Gestures
{

void PointCloudTemplate::AddPoint(int32_t strokeId, MirelEngine::Vector2 position)
{
    strokeIds->Add(strokeId);
    positions->Add(position);
}

void PointCloudTemplate::Clear()
{
    strokeIds->Clear();
    positions->Clear();
}

int32_t PointCloudTemplate::get_PointCount() const
{
    return positions.IsNull() ? 0 : positions->get_Count();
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
