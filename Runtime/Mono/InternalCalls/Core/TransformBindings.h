#pragma once

// The internal calls of "MirelEngine.Transform": local and world position, rotation, scale and
// matrices (value types through addresses), the hierarchy (parent, root, children, siblings,
// finding by path) and the point, direction and rotation helpers.
void RegisterTransformBindings();
