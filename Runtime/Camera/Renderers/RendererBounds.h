#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

// Renderer bounds in a game object's own space, and the list of renderers made at run time.

class GameObject;
class Renderer;

// The bounds of a game object's renderer in the game object's own space: its local box through the
// renderer's cached local-to-world matrix and then the game object's world-to-local one, refreshed
// first when out of date. A zero box and false without a renderer or when the local box is empty.
// Colliders and joints fit themselves to it (through CalculateLocalBounds, which the renderer
// installs for the layers below). Main thread.
bool GetRendererBoundsInObjectSpace(const GameObject& gameObject, AABB& box);

// Appends every live renderer made at run time (not loaded from a file), disabled ones and those
// of inactive game objects included, in the order found; the array's capacity is first raised to
// the number of renderers. The lighting code shifts their lightmap indices when lightmaps change.
// Main thread.
void GetNonPersistentRenderers(dynamic_array<Renderer*>& out);
