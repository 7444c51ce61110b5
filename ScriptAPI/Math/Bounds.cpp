/*
 * Prints a box's centre and half-size, not its full size, to one decimal.
 */
#include "ScriptAPI/Math/Bounds.h"

#include <cstdio>

namespace MirelEngine
{

Ref<System::String> Bounds::BoundsToString() const
{
    // Longer text is cut at 199 characters plus the terminator.
    char text[200];
    std::snprintf(text, sizeof(text), "Center: (%.1f, %.1f, %.1f), Extents: (%.1f, %.1f, %.1f)", double(m_Center.x),
                  double(m_Center.y), double(m_Center.z), double(m_Extents.x), double(m_Extents.y), double(m_Extents.z));
    return System::String::New(text);
}

} // namespace MirelEngine
