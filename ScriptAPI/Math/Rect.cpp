/*
 * Writes a rectangle as its stored corner and size, two decimals each, rather than as four edges.
 */
#include "ScriptAPI/Math/Rect.h"

#include <cstdio>

namespace MirelEngine
{

Ref<System::String> Rect::RectToString() const
{
    char text[200];
    std::snprintf(text, sizeof(text), "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", double(m_XMin), double(m_YMin),
                  double(m_Width), double(m_Height));
    return System::String::New(text);
}

} // namespace MirelEngine
