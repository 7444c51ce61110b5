#pragma once

#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingApi.h"

#include <cstddef>
#include <cstdint>

// What the scripts' physics queries share: direction checks, trigger modes, hit arrays.

class Collider;

// What the physics query calls share: the direction check, the trigger interaction as scripts
// pass it, the hit arrays and the texture coordinate at a hit. Main thread.

// A direction of this length or less makes no query.
constexpr float kMinQueryDirectionLength = 1e-5f;
// The unit direction; false (and no query) for a length not above kMinQueryDirectionLength,
// NaN included.
bool NormalizeQueryDirection(const Vector3f& direction, Vector3f& unit);
// 1 and 2 as they are; any other value, which the script API never passes, as 0.
QueryTriggerInteraction ScriptingTriggerInteraction(int32_t value);
// A managed RaycastHit array of the records: one block copy, then each native collider replaced
// by its twin. Zero records give a zero-length array; null only when the script assembly has no
// RaycastHit class.
ScriptingArray* CreateScriptingHitArray(const RaycastHit* hits, size_t count);
// The texture coordinate of the set (1: the second when the mesh has one, else the first) at a
// hit of face faceIndex with barycentric (u, v) on a mesh collider's mesh; (0, 0) for any other
// collider, a missing mesh or triangle, or a mesh without texture coordinates.
Vector2f CalculateHitTextureCoord(Collider* collider, const Vector2f& barycentric, int32_t faceIndex,
                                  int32_t textureChannel);
