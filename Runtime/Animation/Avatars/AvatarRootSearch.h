#pragma once

// Which transform of a hierarchy plays an avatar skeleton's root: every transform is scored by the
// skeleton nodes found below it at their expected relative paths (or, matching by names, by its
// children named like skeleton nodes), and the best one is taken. The running path hash the search
// (and the clip curve bindings) build paths with lives here too.

#include "Runtime/Veltrin/Skeleton.h"

#include <cstdint>

class Transform;

namespace animation
{
// The running hash state of the path "parent/name" (just "name" when the parent state is the empty
// path's, 0xFFFFFFFF). The path's hash is the complement of the state.
uint32_t AppendPathHash(uint32_t parentState, const char* name);

// The best-scoring transform at or below root, or null when none scores above 0. nameIDs holds one
// name hash per skeleton node (read only when matching by names).
Transform* FindAvatarRoot(const veltrin::Skeleton& skeleton, const uint32_t* nameIDs, Transform& root, bool matchByPath);
} // namespace animation
