/*
 * Keeps the default cursor in one global record that setting overwrites and clearing resets.
 */
#include "Runtime/Graphics/Cursor.h"

#include "Runtime/BaseClasses/Object.h"

namespace
{
struct DefaultCursor
{
    InstanceID texture = 0;
    Vector2f hotspot;
    bool set = false;
};
DefaultCursor g_DefaultCursor;
}

void SetDefaultCursor(Object* texture, const Vector2f& hotspot)
{
    // The id is kept, not the pointer; a null texture gives id 0 but still counts as set.
    g_DefaultCursor.texture = texture != nullptr ? texture->GetInstanceID() : 0;
    g_DefaultCursor.hotspot = hotspot;
    g_DefaultCursor.set = true;
}

InstanceID GetDefaultCursorTextureID()
{
    return g_DefaultCursor.texture;
}

Vector2f GetDefaultCursorHotspot()
{
    return g_DefaultCursor.hotspot;
}

bool HasDefaultCursorBeenSet()
{
    return g_DefaultCursor.set;
}

void ClearDefaultCursor()
{
    g_DefaultCursor = DefaultCursor();
}
