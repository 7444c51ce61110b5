#include "Game/Utilities/DebugOverlay.h"

#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"

#include <cmath>
#include <cstdint>

namespace Game
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

ME::Rect LayoutCursor::TakeRow(float height)
{
    const ME::Rect row = ME::RectCtor(x, y, width, height);
    y += height;
    return row;
}

ME::Rect LayoutCursor::Label(Ref<ME::GUIStyle> style, Ref<ME::GUIContent> content)
{
    return TakeRow(style->CalcHeight(content.IsNull() ? ME::GUIContent::get_none() : content, width));
}

ME::Rect LayoutCursor::Text(Ref<ME::GUIStyle> style, Ref<System::String> text)
{
    if (text.IsNull() || text->GetLength() == 0)
        return Label(style, nullptr);
    return Label(style, ME::GUIContent::Temp(text));
}

ME::Rect LayoutCursor::RectTo(float bottom) const
{
    return ME::RectCtor(x, y, width, bottom - y);
}

float GuiScale::Factor()
{
    const float dpi = ME::Screen::get_dpi();
    return dpi == 0.0f ? 1.0f : dpi / kBaseDpi;
}

int32_t GuiScale::TitleFontSize()
{
    return static_cast<int32_t>(std::ceil(15.0f * Factor()));
}

int32_t GuiScale::FontSize()
{
    return static_cast<int32_t>(std::ceil(12.0f * Factor()));
}

int32_t GuiScale::SpacingPixels()
{
    return static_cast<int32_t>(std::ceil(3.0f * Factor()));
}

float GuiScale::Tenth()
{
    return static_cast<float>(ME::Screen::get_width()) * 0.1f;
}

float GuiScale::MainWidth()
{
    const float width = static_cast<float>(ME::Screen::get_width());
    return width - width * 0.1f;
}

float GuiScale::HeightUnit()
{
    return static_cast<float>(ME::Screen::get_height()) / 1024.0f;
}

bool DebugOverlay::IsEnabled()
{
    if (!Exists())
        return false;
    return get_Instance()->forceEnabled;
}

bool DebugOverlay::IsOptionOn()
{
    return IsEnabled() && get_Instance()->debugInfoOn;
}

bool DebugOverlay::IsCloudDebugOn()
{
    return IsEnabled() && get_Instance()->cloudDebugOn;
}

MirelEngine::Rect DebugOverlay::NextRow(LayoutCursor& cursor)
{
    const float scale = Exists() ? get_Instance()->scaleFactor : 1.0f;
    const float height = scale * kBaseRowHeight;
    MirelEngine::Rect row;
    row.RectSetX(cursor.x);
    row.RectSetY(cursor.y);
    row.RectSetWidth(cursor.width);
    row.RectSetHeight(height);
    cursor.y += height;
    return row;
}

void DebugOverlay::Awake()
{
    InjectableBehaviour::Awake();
    debugInfoOn = false;
}

} // namespace Game
