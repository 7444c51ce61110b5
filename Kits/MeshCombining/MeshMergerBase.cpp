/*
 * Watches over the output renderer and derives the bounds of a skinned output, either from bone
 * positions or from the renderers of the source objects. Both fits grow a box from their first
 * element and end in set_localBounds, so they change the renderer only once the whole box is
 * known.
 */
#include "Kits/MeshCombining/MeshMergerBase.h"

#include "Kits/MeshCombining/MergeUtil.h"
#include "ScriptAPI/Math/Matrix4x4.h"

#include <algorithm>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;

// Compares references, so clearing a set renderer warns as well, while a first assignment or the
// same renderer again is silent. The value is stored either way.
void MeshMergerBase::set_outputRenderer(Ref<ME::Renderer> value)
{
    if (!m_OutputRenderer.IsNull() && m_OutputRenderer.Get() != value.Get())
        MergeLog::PlainWarning("The merger's output renderer is replaced by another one");
    m_OutputRenderer = value;
}

bool MeshMergerBase::UsesSecondaryUvs()
{
    const LightmapHandling handling = get_lightmapHandling();
    return handling == LightmapHandling::KeepExisting || handling == LightmapHandling::CopySecondaryUvs;
}

void MeshMergerBase::FitSkinnedBoundsToBones(const Ref<TransformArray>& bones, const Ref<ME::SkinnedMeshRenderer>& renderer)
{
    // Seeds both corners from the first bone, so at least one bone is required. Starting from zero
    // would pull the box towards the world origin.
    ME::Vector3 high = (*bones)[0]->get_position();
    ME::Vector3 low = high;
    for (int32_t i = 1; i < bones->GetLength(); ++i)
    {
        const ME::Vector3 p = (*bones)[i]->get_position();
        high = ME::Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        low = ME::Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    }
    const ME::Vector3 centre = (high + low) / 2.0f;
    const ME::Vector3 size = high - low;
    // Directions only (w = 0): the matrix's translation does not apply.
    const ME::Matrix4x4 toLocal = renderer->get_worldToLocalMatrix();
    const ME::Vector4 c = toLocal * ME::Vector4{centre.x, centre.y, centre.z, 0.0f};
    const ME::Vector4 s = toLocal * ME::Vector4{size.x, size.y, size.z, 0.0f};
    ME::Bounds bounds{};
    bounds.m_Center = ME::Vector3{c.x, c.y, c.z};
    bounds.m_Extents = ME::Vector3{s.x, s.y, s.z} * 0.5f;
    renderer->set_localBounds(bounds);
}

void MeshMergerBase::FitSkinnedBoundsToObjects(const Ref<GameObjectList>& objects, const Ref<ME::SkinnedMeshRenderer>& renderer)
{
    ME::Bounds total{};
    for (int32_t i = 0; i < objects->Count(); ++i)
    {
        ME::Bounds bounds{};
        if (!MergeUtil::RendererWorldBounds(objects->get_Item(i), bounds))
        {
            MergeLog::PlainError("The skinned output's bounds cannot be fitted: an object has no usable bounds");
            return;
        }
        // The first box replaces the starting value, which would otherwise be counted into the
        // total. An empty list assigns that starting value.
        if (i == 0)
            total = bounds;
        else
            total.BoundsEncapsulateBounds(bounds);
    }
    renderer->set_localBounds(total);
}

} // namespace Kits::MeshCombining
