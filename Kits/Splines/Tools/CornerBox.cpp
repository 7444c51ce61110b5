/*
 * Keeps a box as a centre plus min and max offsets from it, with eight corner points cached in an
 * array. SetSize refreshes the cache itself. Code that writes center, min or max directly has to
 * call ComputeCorners before GetCorner gives matching points.
 */
#include "Kits/Splines/Tools/CornerBox.h"

#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
ME::Vector3 Signed(ME::Vector3 half, int32_t index)
{
    // A negative index also takes row 7, so the lookup stays inside the table. Half size (1, 2, 3)
    // with index 2 gives (1, 2, -3).
    const float* s = CornerBox::kCornerSigns[index < 0 || index > 7 ? 7 : index];
    return ME::Vector3{half.x * s[0], half.y * s[1], half.z * s[2]};
}
} // namespace

CornerBox::CornerBox()
{
    corners = PointArray::New(8);
}

void CornerBox::SetSize(ME::Vector3 size)
{
    min = -(size * 0.5f);
    max = size * 0.5f;
    center = ME::Vector3Zero();
    radius = size.Vector3Magnitude();
    ComputeCorners();
}

float CornerBox::GetRadius()
{
    if (radius <= 0.0f)
        radius = max.Vector3Magnitude();
    return radius;
}

ME::Vector3 CornerBox::ComputeCorner(int32_t index) const
{
    return center + Signed((max - min) * 0.5f, index);
}

void CornerBox::ComputeCorners()
{
    for (int32_t i = 0; i < 8; ++i)
        (*corners)[i] = ComputeCorner(i);
}

Ref<System::String> CornerBox::ToString()
{
    const std::string text = "CornerBox centre " + center.Vector3ToString()->ToUTF8() + " min " +
                             min.Vector3ToString()->ToUTF8() + " max " + max.Vector3ToString()->ToUTF8();
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

ME::Vector3 CornerBox::BoundsCorner(const ME::Bounds& bounds, int32_t index)
{
    return bounds.BoundsGetCenter() + Signed(bounds.BoundsGetExtents(), index);
}

} // namespace Kits::Splines
