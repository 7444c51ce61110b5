/*
 * Removes renderers from a group and finds which of its levels list a given renderer.
 */
#include "Runtime/Graphics/LODGroup.h"

#include "Runtime/Graphics/LODGroupManager.h"

#include <algorithm>

void RemoveRendererFromGroup(LODGroup& group, const Renderer* renderer)
{
    dynamic_array<Renderer*>& renderers = group.m_Renderers;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        if (renderers[i] == renderer)
        {
            // The order of the array changes, and only the first match goes.
            renderers[i] = renderers.back();
            renderers.pop_back();
            return;
        }
    }
}

uint8_t GetRendererLODMask(const LODGroup& group, InstanceID renderer, uint32_t& groupIndex)
{
    groupIndex = group.m_LODGroupIndex;
    uint32_t mask = 0;
    // Levels past the eighth are left out, as the mask is one byte. A renderer in levels 0 and 2
    // gives 1 | 4 = 5.
    const size_t count = std::min(group.m_LODs.size(), size_t(LODGroupRecord::kMaxLODs));
    for (size_t i = 0; i < count; ++i)
    {
        const std::vector<InstanceID>& renderers = group.m_LODs[i].renderers;
        if (std::find(renderers.begin(), renderers.end(), renderer) != renderers.end())
            mask |= 1u << i;
    }
    return uint8_t(mask);
}
