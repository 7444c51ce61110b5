#pragma once

#include "Runtime/Math/Vector3.h"

// The bounds of a game object's renderer in the game object's own space, as the renderers answer them.

class GameObject;

// A box in a game object's local space.
struct LocalBounds
{
    Vector3f center;
    Vector3f extent;
};

// Answers for the renderer of a game object: its bounds in the game object's local space, and
// true, when it has a renderer with non-empty bounds. The renderers install the
// answer; until then every game object has none.
using LocalBoundsQuery = bool (*)(const GameObject& gameObject, LocalBounds& bounds);
// Returns the query it replaces.
LocalBoundsQuery SetLocalBoundsQuery(LocalBoundsQuery query);

// A zero box and false when the game object has no renderer with bounds.
bool CalculateLocalBounds(const GameObject& gameObject, LocalBounds& bounds);
