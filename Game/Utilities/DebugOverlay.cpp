#include "Game/Utilities/DebugOverlay.h"

namespace Game
{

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

MirelEngine::Rect DebugOverlay::NextRow(DebugLayoutCursor& cursor)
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
