// The environment and light hashes the realtime GI runtime compares every frame.
#include "Runtime/GI/Enlighten/GIChangeDetection.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnvironmentCapture.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The hash must split the modes as RenderGIEnvironment does, or a change in what it draws could go
// unnoticed.
constexpr int32_t kAmbientSkybox = 0;
constexpr int32_t kAmbientTrilight = 1;
// Closes every environment hash, so that no ambient setting hashes like another kind of input.
constexpr int32_t kEnvironmentHashVersion = 201507210;
// The lights the realtime solver takes: lightmapping "realtime".
constexpr int32_t kRealtimeBakeMask = 4;
// Stands in for an area light's own lightmapping setting. Since bit 2 lies outside the realtime
// mask 4, UpdateLights does not collect area lights.
constexpr int32_t kAreaBakeBits = 2;
// Material property hashes sorted on the stack up to this many; more go to the heap.
constexpr size_t kInlinePropertyHashes = 64;

// Hashes the value's raw bytes, so T must be a plain type without padding; padding bytes could
// make equal values hash differently.
template <class T>
void HashValue(Hash128& hash, const T& value)
{
    HashInto(hash, &value, sizeof(T));
}

// Copied to an array first, so that exactly the four channels are hashed, in a fixed order.
void HashColour(Hash128& hash, const ColorRGBAf& colour)
{
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    HashInto(hash, values, sizeof(values));
}

int32_t LinearColorSpaceFlag()
{
    return GetActiveColorSpace() == 1 ? 1 : 0;
}

ColorRGBAf Scaled(const ColorRGBAf& colour, float intensity)
{
    return ColorRGBAf(colour.r * intensity, colour.g * intensity, colour.b * intensity, colour.a * intensity);
}

// Scales in gamma space and then converts, the order the environment fillers use. Alpha is scaled
// but stays unconverted.
ColorRGBAf ScaledLinear(const ColorRGBAf& colour, float intensity)
{
    const ColorRGBAf scaled = Scaled(colour, intensity);
    return ColorRGBAf(GammaToLinear(scaled.r), GammaToLinear(scaled.g), GammaToLinear(scaled.b), scaled.a);
}

// A matrix in thousandths, hashed on its own.
Hash128 HashMatrixThousandths(const float* matrix)
{
    // Rounding to thousandths keeps tiny transform jitter from usually counting as a change, which
    // would make the light be sent again.
    int32_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = QuantizeThousandths(matrix[i]);
    Hash128 hash;
    HashInto(hash, values, sizeof(values));
    return hash;
}

// The sun's direction and the colour space are added because they alter the captured faces without
// altering the material.
Hash128 ComputeSkyboxHash(const Mirel::Material& material, float intensity)
{
    Hash128 hash = ComputeMaterialHash(material);
    const Hash128 sun = ComputeSunDirectionHash();
    HashInto(hash, &sun, sizeof(sun));
    HashValue(hash, LinearColorSpaceFlag());
    HashValue(hash, intensity);
    return hash;
}
} // namespace

// Adds a half and truncates towards zero: 0.0016 gives 2 and 1.0 gives 1000, but -1.0 becomes
// -999.5 and gives -999. The results serve as hash input, where what counts is that equal values
// give equal numbers.
int32_t QuantizeThousandths(float value)
{
    const float scaled = value * 1000.0f + 0.5f;
    // NaN and values outside the int range are dealt with before the cast, because converting them
    // is undefined behaviour in C++.
    if (std::isnan(scaled))
        return 0;
    // 2^31 is exact as a float; anything at or past it does not fit.
    if (scaled >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

// Without render settings the result is zero in all four channels; the five functions that follow
// do the same.
ColorRGBAf AmbientSkyColor()
{
    const RenderSettings* s = GetRenderSettings();
    return s ? ScaledLinear(s->GetAmbientSkyColor(), s->GetAmbientIntensity()) : ColorRGBAf(0, 0, 0, 0);
}

ColorRGBAf AmbientEquatorColor()
{
    const RenderSettings* s = GetRenderSettings();
    return s ? ScaledLinear(s->GetAmbientEquatorColor(), s->GetAmbientIntensity()) : ColorRGBAf(0, 0, 0, 0);
}

ColorRGBAf AmbientGroundColor()
{
    const RenderSettings* s = GetRenderSettings();
    return s ? ScaledLinear(s->GetAmbientGroundColor(), s->GetAmbientIntensity()) : ColorRGBAf(0, 0, 0, 0);
}

// The gamma variants apply the intensity but skip the conversion to linear; ComputeEnvironmentHash
// uses the linear ones.
ColorRGBAf AmbientSkyColorGamma()
{
    const RenderSettings* s = GetRenderSettings();
    return s ? Scaled(s->GetAmbientSkyColor(), s->GetAmbientIntensity()) : ColorRGBAf(0, 0, 0, 0);
}

ColorRGBAf AmbientEquatorColorGamma()
{
    const RenderSettings* s = GetRenderSettings();
    return s ? Scaled(s->GetAmbientEquatorColor(), s->GetAmbientIntensity()) : ColorRGBAf(0, 0, 0, 0);
}

ColorRGBAf AmbientGroundColorGamma()
{
    const RenderSettings* s = GetRenderSettings();
    return s ? Scaled(s->GetAmbientGroundColor(), s->GetAmbientIntensity()) : ColorRGBAf(0, 0, 0, 0);
}

// Each property is hashed on its own, name first, and the hashes are sorted before being combined.
// The result therefore does not depend on the order in which the property sheet stores its
// entries.
Hash128 ComputeMaterialHash(const Mirel::Material& material)
{
    const MirelPropertySheet& properties = material.GetSavedProperties();
    // The exact number of hashes written below, one for each texture, float and colour, so n
    // cannot run past either array.
    const size_t count = properties.m_TexEnvs.size() + properties.m_Floats.size() + properties.m_Colors.size();
    Hash128 inlineHashes[kInlinePropertyHashes];
    dynamic_array<Hash128> heapHashes(kMemTempAlloc);
    Hash128* hashes = inlineHashes;
    // 64 properties still fit on the stack; the 65th moves all of them to the heap array.
    if (count > kInlinePropertyHashes)
    {
        heapHashes.resize_uninitialized(count);
        hashes = heapHashes.data();
    }
    size_t n = 0;
    // The name's text is hashed rather than the id, so the result does not depend on the id's
    // number.
    auto hashName = [](Hash128& hash, int32_t id) {
        const char* name = FastPropertyName::GetName(id);
        HashInto(hash, name, std::strlen(name));
    };
    // The texture itself is left out: a new image under the same layout lights the same.
    for (const auto& [id, env] : properties.m_TexEnvs)
    {
        // Each slot is reset before use: the heap array starts uninitialised, and HashInto
        // continues from the value already there.
        Hash128& hash = hashes[n++] = Hash128();
        hashName(hash, id);
        const float layout[4] = {env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y};
        HashInto(hash, layout, sizeof(layout));
    }
    for (const auto& [id, value] : properties.m_Floats)
    {
        Hash128& hash = hashes[n++] = Hash128();
        hashName(hash, id);
        HashValue(hash, value);
    }
    for (const auto& [id, colour] : properties.m_Colors)
    {
        Hash128& hash = hashes[n++] = Hash128();
        hashName(hash, id);
        HashColour(hash, colour);
    }
    // Must come before the combining step, which depends on order.
    std::sort(hashes, hashes + n, Hash128Less);
    Hash128 result;
    HashInto(result, hashes, n * sizeof(Hash128));
    // The flags and keywords are added after the sorted block, always in this order.
    HashValue(result, material.GetLightmapFlags());
    const core::string& keywords = material.GetShaderKeywords();
    HashInto(result, keywords.c_str(), keywords.size());
    return result;
}

// Without a sun, or without its transform, the direction stays (0, 0, -1), which is quantised to
// (0, 0, -999). An unrotated sun therefore hashes the same as none.
Hash128 ComputeSunDirectionHash()
{
    const RenderSettings* settings = GetRenderSettings();
    const Light* sun = settings ? settings->GetSun() : nullptr;
    Vector3f direction(0.0f, 0.0f, -1.0f);
    if (sun)
        if (const GameObject* gameObject = sun->GetGameObjectPtr())
            if (const Transform* transform = gameObject->GetTransformPtr())
                direction = transform->TransformDirection(direction);
    const int32_t values[3] = {QuantizeThousandths(direction.x), QuantizeThousandths(direction.y),
                               QuantizeThousandths(direction.z)};
    Hash128 hash;
    HashInto(hash, values, sizeof(values));
    return hash;
}

// A zero hash means there is no environment; UpdateEnvironment takes it as an order to remove the
// one the solver has.
Hash128 ComputeEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettings();
    if (!settings)
        return Hash128();
    const float intensity = settings->GetAmbientIntensity();
    // Written as a negated comparison so that a NaN intensity also counts as no environment.
    if (!(intensity > 0.0f))
        return Hash128();
    Hash128 hash;
    // Skybox mode without a material leaves this null and is hashed as the flat sky colour, which
    // is also what RenderGIEnvironment then fills in.
    const Mirel::Material* skybox =
        settings->GetAmbientMode() == kAmbientSkybox ? settings->GetSkyboxMaterial() : nullptr;
    if (skybox)
        hash = ComputeSkyboxHash(*skybox, intensity);
    else if (settings->GetAmbientMode() == kAmbientTrilight)
    {
        HashColour(hash, AmbientSkyColor());
        HashColour(hash, AmbientEquatorColor());
        HashColour(hash, AmbientGroundColor());
        HashValue(hash, LinearColorSpaceFlag());
        HashValue(hash, intensity);
    }
    else
    {
        const ColorRGBAf sky = AmbientSkyColor();
        // A black sky is the same in either colour space, so its colour and the colour-space flag
        // are left out. Alpha is not tested.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
        {
            HashColour(hash, sky);
            HashValue(hash, LinearColorSpaceFlag());
        }
        HashValue(hash, intensity);
    }
    HashValue(hash, kEnvironmentHashVersion);
    return hash;
}

Hash128 ComputeRealtimeEnvironmentHash()
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    // Returning zero when the settings need no realtime environment makes switching it off look
    // like a change, and so causes its removal.
    if (!lightmaps || !lightmaps->GetGISettings().NeedsRealtimeEnvironment())
        return Hash128();
    return ComputeEnvironmentHash();
}

// The hash is also the light's GUID in the solver. A light whose hashed data changes thus becomes
// a new light there: UpdateLights removes the old hash and adds the new one. The instance ID is
// not part of it.
Hash128 ComputeLightHash(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    Hash128 hash;
    HashValue(hash, data.m_Type);
    float matrix[16];
    // Works on a copy, so clearing the translation below does not touch the light's own matrix.
    std::memcpy(matrix, data.localToWorld.GetPtr(), sizeof(matrix));
    // Where a directional light stands does not change what it lights.
    if (data.m_Type == kLightDirectional)
    {
        // Elements 12 to 14 of the column-major matrix are the translation.
        matrix[12] = 0.0f;
        matrix[13] = 0.0f;
        matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    const Hash128 matrixHash = HashMatrixThousandths(matrix);
    HashInto(hash, &matrixHash, sizeof(matrixHash));
    HashValue(hash, data.m_Range);
    HashValue(hash, data.m_SpotAngle);
    HashColour(hash, data.m_Color);
    HashValue(hash, data.m_Intensity);
    HashValue(hash, light.GetBounceIntensity());
    HashValue(hash, data.m_Shadows.m_Type);
    const uint8_t reserved[16] = {};
    HashInto(hash, reserved, 4);
    HashInto(hash, reserved, 4);
    HashInto(hash, reserved, 8);
    return hash;
}

// Appends without clearing the list, and returns how many lights it added. With all set, the bake
// mask is ignored, but persistent, disabled and inactive lights are still left out.
int32_t CollectGILights(dynamic_array<Light*>& lights, int32_t bakeMask, bool all)
{
    const LightManager* manager = GetLightManager();
    if (!manager)
        return 0;
    int32_t appended = 0;
    manager->ForEachLight([&](Light& light) {
        if (light.IsPersistent() || !light.GetEnabled())
            return;
        GameObject* gameObject = light.GetGameObjectPtr();
        if (!gameObject || !gameObject->IsActiveInHierarchy())
            return;
        const int32_t bakeBits = light.GetType() == kLightArea ? kAreaBakeBits : light.GetLightData().m_Lightmapping;
        // Every bake bit of the light must lie within the mask. With mask 4, a setting of 4
        // passes, while 2 and 6 fail because bit 2 remains.
        if (all || (bakeBits & ~bakeMask) == 0)
        {
            lights.push_back(&light);
            ++appended;
        }
    });
    return appended;
}

void UpdateEnvironment(EnlightenRuntimeManager& manager)
{
    const Hash128 hash = ComputeRealtimeEnvironmentHash();
    // The usual exit for a frame in which nothing changed, taken before any rendering.
    if (hash == manager.GetEnvironmentHash())
        return;
    HLRTManager* updateManager = manager.GetUpdateManager();
    // Leaves without storing the hash, so the change is still pending once an update manager
    // exists.
    if (!updateManager)
        return;
    const GIKit::Geo::GeoGuid guid = manager.GetEnvironmentGuid();
    bool sent = false;
    if (!hash.IsZero())
    {
        const int32_t resolution = manager.GetEnvironmentResolution();
        // 96 is six faces x four floats x four bytes: a resolution of 8 needs 6144 bytes.
        float* buffer = manager.EnsureEnvironmentBuffer(96 * resolution * resolution);
        if (buffer && RenderGIEnvironment(resolution, buffer))
            sent = updateManager->EnqueueSetEnvironment(guid, resolution, buffer);
    }
    // Covers a zero hash as well as a missing buffer, a failed capture and a refused command, so
    // the solver does not keep lighting with the old environment. The hash is stored in each case,
    // so a failed capture is not tried again until the environment changes.
    if (!sent)
        updateManager->EnqueueRemoveEnvironment(guid);
    // The kit copies the faces as the command is issued: there is nothing further to commit.
    manager.SetEnvironmentHash(hash);
}

// Builds this frame's set of light hashes and compares it with the set last sent. Unchanged lights
// appear in neither list and cost no command.
void UpdateLights(EnlightenRuntimeManager& manager)
{
    dynamic_array<Light*>& lights = manager.GetLightScratch();
    lights.clear();
    CollectGILights(lights, kRealtimeBakeMask, false);
    GILightSet& current = manager.GetLights();
    GILightSet& fresh = manager.GetFreshLightScratch();
    // The scratch set still holds the last frame's lights, which would otherwise take part in the
    // comparison.
    fresh.ClearKeepingMemory();
    for (Light* light : lights)
        fresh.Add(GILightRecord{ComputeLightHash(*light), light->GetInstanceID()});
    GILightSet::List& added = manager.GetAddedLightScratch();
    GILightSet::List& removed = manager.GetRemovedLightScratch();
    current.Diff(fresh, added, removed);
    HLRTManager* updateManager = manager.GetUpdateManager();
    // Removals go first. A changed light is in both lists, under its old hash here and its new one
    // below.
    for (const GILightRecord& record : removed)
    {
        // The GUID comes from the stored hash alone, so a light can be removed after its object
        // has been destroyed.
        if (updateManager)
            updateManager->EnqueueRemoveLight(GIKit::Geo::GeoGuid{record.hash.u64[0], record.hash.u64[1]});
        current.Remove(record.hash);
    }
    for (const GILightRecord& record : added)
    {
        current.Add(record);
        // The record holds an instance ID, not a pointer, so the light is looked up again. The
        // class is checked because the static_cast below does not check it.
        Object* object = FindObjectInInstanceIDMap(record.value);
        if (object && object->GetClassID() == Light::kClassID)
            UpdateSolverLight(record, *static_cast<Light*>(object), updateManager, manager.GetLightFalloffTable());
    }
}
