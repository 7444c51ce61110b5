#pragma once

#include <cstdint>

// Renderers as culling sees them: scene nodes, the scene node lists and the visible index lists.

class BaseRenderer;

// One renderer as the culling code sees it, in the renderer scene or an intermediate list.
struct SceneNode
{
    // Null for a static placeholder.
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    // Position in the occlusion data, -1 for a dynamic node.
    int32_t staticIndex = -1;
    // Written by the renderer from its LOD group, 0 without one.
    uint16_t lodIndexA = 0;
    uint16_t lodIndexB = 0;
    uint32_t lodMask = 0;
    uint8_t needsWillRenderMessage = 0;
    uint8_t boundsDirty = 0;
    // Set when the node's removal was deferred.
    uint8_t disabled = 0;
};

struct AABB;

// The scene node lists culling reads: 0 the renderer scene's static nodes, 1 its dynamic nodes, 2
// the scene's shared intermediate renderers, 3 the camera's own, 4 the terrain's.
constexpr int32_t kSceneNodeListCount = 5;

struct SceneNodeList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

// The indices, within one scene node list, of its nodes a camera sees.
struct VisibleIndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
