/*
 * Chooses the ambient harmonics a renderer is drawn with: light probes where its usage asks for
 * them, otherwise the ambient passed in. RendererUsesLightProbes makes the yes-or-no choice,
 * GetRendererSH takes it as a flag, and GetRendererLightProbeSH reads the active lightmap
 * settings. Interpolation stores its last cell on the renderer, so asking for harmonics can change
 * the renderer.
 */
#include "Runtime/Camera/Lights/RendererProbes.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Transform/Transform.h"

namespace
{
bool IsLightmapped(const BaseRenderer& renderer)
{
    // The stored 16-bit indices; 0xFFFF reads back as -1.
    const uint32_t baked = uint32_t(renderer.GetLightmapIndex(0)) & 0xFFFFu;
    const uint32_t realtime = uint32_t(renderer.GetLightmapIndex(1)) & 0xFFFFu;
    // One real index is enough. An index of -1 masks to 65535, which is not below the limit of
    // 65534, while index 0 does name a lightmap.
    return baked < kFirstLightmapMarkerIndex || realtime < kFirstLightmapMarkerIndex;
}

const Transform* ResolveAnchor(const BaseRenderer& renderer)
{
    const InstanceID id = renderer.GetProbeAnchor().GetInstanceID();
    if (id == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(id);
    // The id may belong to an object of another class, so the class is checked before the cast.
    return object != nullptr && IsDerivedFrom(*object, Transform::kClassID) ? static_cast<Transform*>(object) : nullptr;
}
} // namespace

bool RendererUsesLightProbes(const BaseRenderer& renderer, bool probesTetrahedralized, bool probesPresent)
{
    const int32_t usage = renderer.GetLightProbeUsage();
    const bool probeLit = (usage == 1 && probesTetrahedralized) || (usage == 2 && probesPresent);
    return probeLit && !IsLightmapped(renderer);
}

bool GetRendererLightProbeSH(BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& harmonics)
{
    const int32_t usage = renderer.GetLightProbeUsage();
    if (usage != 1 && usage != 2)
        return false;
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    // The index goes in as unsigned, so a stored -1 arrives as 4294967295.
    if (usage == 2)
        return settings->GetLightProbeCoefficients(unsigned(renderer.GetLightProbeIndex()), harmonics);

    const Transform* anchor = ResolveAnchor(renderer);
    const Vector3f position = anchor != nullptr ? anchor->GetPosition() : bounds.m_Center;
    int hint = renderer.GetLightProbeIndex();
    settings->InterpolateLightProbes(position, hint, harmonics);
    renderer.SetLightProbeIndex(hint);
    return true;
}

void GetRendererSH(const VisibleNode& node, const SphericalHarmonicsL2& ambient, bool usesProbes,
                   SphericalHarmonicsL2& harmonics)
{
    // The renderer is tested before it is dereferenced. A failed probe lookup falls through to the
    // ambient copy, so harmonics is written on both paths.
    if (usesProbes && node.renderer != nullptr &&
        GetRendererLightProbeSH(*node.renderer, node.transformInfo.worldAABB, harmonics))
        return;
    harmonics = ambient;
}
