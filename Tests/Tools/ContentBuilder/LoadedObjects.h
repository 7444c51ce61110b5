#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <vector>

// What a content test's loads bring in besides the objects it asks for (a prefab's game objects,
// transforms, meshes and renderers) goes with the test: the live objects are noted before, and
// everything alive after that was not is deleted, transforms unlinked first.
std::vector<InstanceID> LiveObjectIds();
void DeleteObjectsMadeSince(const std::vector<InstanceID>& existing);
