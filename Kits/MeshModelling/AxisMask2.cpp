/*
 * Implements the flag pair's arithmetic, comparison and text, and the text of the int span. The
 * mask operations leave their operands unchanged and return new values, except that get_All hands
 * out one shared mask.
 */
#include "Kits/MeshModelling/AxisMask2.h"

#include "Kits/MeshModelling/KitUtility.h"

#include <string>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Vector2;

// Every caller gets the same object, so writing to its fields would change the mask for all of
// them.
Ref<AxisMask2> AxisMask2::get_All()
{
    if (s_All.IsNull())
        s_All = Ref<AxisMask2>(SR::New<AxisMask2>(1, 1));
    return s_All;
}

Ref<AxisMask2> AxisMask2::Inverse() const
{
    return Ref<AxisMask2>(SR::New<AxisMask2>(x != 1 ? 1 : 0, y != 1 ? 1 : 0));
}

// Scales by the stored ints: mask (1, 0) turns (3, 5) into (3, 0), while MultiplyInverse gives (0,
// 5).
Vector2 AxisMask2::Multiply(Vector2 v) const
{
    return Vector2{v.x * float(x), v.y * float(y)};
}

Vector2 AxisMask2::MultiplyInverse(Vector2 v) const
{
    return Vector2{v.x * (x == 1 ? 0.0f : 1.0f), v.y * (y == 1 ? 0.0f : 1.0f)};
}

bool AxisMask2::AreEqual(const Ref<AxisMask2>& a, const Ref<AxisMask2>& b)
{
    return a->x == b->x && a->y == b->y;
}

// A null or a different type fails the cast and compares unequal.
bool AxisMask2::Equals(System::Object* other)
{
    Ref<AxisMask2> mask = SR::RefCast<AxisMask2>(Ref<System::Object>(other));
    return !mask.IsNull() && mask->x == x && mask->y == y;
}

Ref<System::String> AxisMask2::ToString()
{
    const std::string text = "AxisMask2" + std::string(kOpenBracket) + std::to_string(x) + kSeparator +
                             std::to_string(y) + kCloseBracket;
    return Ref<System::String>(System::String::New(text.c_str()));
}

Ref<System::String> IntSpan::ToString() const
{
    const std::string text = std::string(kOpenBracket) + std::to_string(first) + kSeparator + std::to_string(last) +
                             kCloseBracket;
    return Ref<System::String>(System::String::New(text.c_str()));
}

} // namespace Kits::MeshModelling
