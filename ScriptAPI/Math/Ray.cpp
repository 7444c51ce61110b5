/*
 * Builds a ray's text form, the origin followed by the stored direction, with one decimal for each
 * component.
 */
#include "ScriptAPI/Math/Ray.h"

#include <cstdio>

namespace MirelEngine
{

Ref<System::String> Ray::RayToString() const
{
    char text[200];
    // Longer text is cut to 199 characters and stays terminated.
    std::snprintf(text, sizeof(text), "Origin: (%.1f, %.1f, %.1f), Dir: (%.1f, %.1f, %.1f)", double(m_Origin.x),
                  double(m_Origin.y), double(m_Origin.z), double(m_Direction.x), double(m_Direction.y), double(m_Direction.z));
    return System::String::New(text);
}

} // namespace MirelEngine
