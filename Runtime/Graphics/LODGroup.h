#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <vector>

// The level-of-detail group: renderers drawn at several levels of detail and how the levels fade.

class Renderer;

// What the level-of-detail manager reads of a group of renderers drawn at several levels of detail:
// per level the screen-relative height below which the next level takes over, the width of its fade
// and the instance ids of its renderers; how the levels fade; whether cross-fades are animated over
// time; and the group's index in the manager. The renderers of the group point back to it, and it
// keeps them. Owned by the group's game object; main thread.
class LODGroup
{
public:
    enum FadeMode : int32_t
    {
        kFadeModeNone = 0,
        kFadeModeCrossFade = 1,
        // Every level but the last (or the last two, when the last is a billboard) fades
        // continuously into the next.
        kFadeModeSpeedTree = 2,
    };

    struct LOD
    {
        float screenRelativeHeight = 0.0f;
        float fadeTransitionWidth = 0.0f;
        std::vector<InstanceID> renderers;
    };

    std::vector<LOD> m_LODs;
    FadeMode m_FadeMode = kFadeModeNone;
    bool m_AnimateCrossFading = false;
    InstanceID m_InstanceID = 0;
    // Given by LODGroupManager::AddLODGroup; 0 while the group is not registered.
    uint32_t m_LODGroupIndex = 0;
    dynamic_array<Renderer*> m_Renderers;
};

// The destroyed renderer leaves the group's renderer array (the last one takes its place).
void RemoveRendererFromGroup(LODGroup& group, const Renderer* renderer);
// The levels whose renderer lists hold the renderer, bit i for level i, and the group's index.
uint8_t GetRendererLODMask(const LODGroup& group, InstanceID renderer, uint32_t& groupIndex);
