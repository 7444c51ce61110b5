#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"

// The engine's default mouse cursor and its hotspot.

class Object;

// The engine's default cursor: the texture drawn for the mouse when no script sets one, and the
// point of it that marks the position. Set from the player settings; main thread.
void SetDefaultCursor(Object* texture, const Vector2f& hotspot);
// The texture's instance id, 0 for none (also before anything was set).
InstanceID GetDefaultCursorTextureID();
Vector2f GetDefaultCursorHotspot();
// True once SetDefaultCursor ran.
bool HasDefaultCursorBeenSet();
// Back to nothing set, for the tests of the callers.
void ClearDefaultCursor();
