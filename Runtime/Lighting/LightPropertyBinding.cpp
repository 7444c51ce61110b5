/*
 * Lets animation curves read and write a light's values through a path hash instead of a member
 * pointer. The constructor hashes the path table; GenerateBinding hashes a requested path the same
 * way, BindValue pairs that hash with a target light, and the get and set calls look the hash up
 * again on each access to choose a member. The registration functions at the end create, hand out
 * and free the one instance held in s_Binding.
 */
#include "Runtime/Lighting/LightPropertyBinding.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/Hash.h"

#include <cstring>

namespace
{
// The values double as indices into kPaths and m_Hashes, so both lists must keep the same order.
// The four colour entries must also stay adjacent, because SetFloatValue subtracts kColorR to get
// a channel number.
enum Property
{
    kColorR,
    kColorG,
    kColorB,
    kColorA,
    kCookieSize,
    kDrawHalo,
    kIntensity,
    kRange,
    kShadowStrength,
    kShadowBias,
    kShadowNormalBias,
    kSpotAngle,
};

constexpr const char* kPaths[LightPropertyBinding::kPropertyCount] = {
    "m_Color.r",    "m_Color.g", "m_Color.b",           "m_Color.a",        "m_CookieSize",           "m_DrawHalo",
    "m_Intensity",  "m_Range",   "m_Shadows.m_Strength", "m_Shadows.m_Bias", "m_Shadows.m_NormalBias", "m_SpotAngle",
};

LightPropertyBinding* s_Binding = nullptr;

uint32_t HashPath(const char* path)
{
    // The length from strlen leaves the terminating zero out of the checksum. Table paths and
    // requested paths both pass through here, which is what makes their hashes comparable.
    return CRC32Finish(CRC32Update(CRC32Init(), path, std::strlen(path)));
}

Light& Target(const BoundProperty& bound)
{
    // The cast is unchecked. It relies on the binding being registered under Light::kClassID, so
    // targetObject has to be a light.
    return *static_cast<Light*>(bound.targetObject);
}
} // namespace

LightPropertyBinding::LightPropertyBinding()
{
    for (int i = 0; i < kPropertyCount; ++i)
        m_Hashes[i] = HashPath(kPaths[i]);
}

int LightPropertyBinding::FindProperty(uint32_t hash) const
{
    for (int i = 0; i < kPropertyCount; ++i)
    {
        if (m_Hashes[i] == hash)
            return i;
    }
    return -1;
}

float LightPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    const SharedLightData& d = Target(bound).GetLightData();
    // An unknown hash gives -1, which matches no case and reads as 0.
    switch (FindProperty(bound.attribute))
    {
        case kColorR: return d.m_Color.r;
        case kColorG: return d.m_Color.g;
        case kColorB: return d.m_Color.b;
        case kColorA: return d.m_Color.a;
        case kCookieSize: return d.m_CookieSize;
        case kDrawHalo: return d.m_DrawHalo ? 1.0f : 0.0f;
        case kIntensity: return d.m_Intensity;
        case kRange: return d.m_Range;
        case kShadowStrength: return d.m_Shadows.m_Strength;
        case kShadowBias: return d.m_Shadows.m_Bias;
        case kShadowNormalBias: return d.m_Shadows.m_NormalBias;
        case kSpotAngle: return d.m_SpotAngle;
        default: return 0.0f;
    }
}

void LightPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    Light& light = Target(bound);
    const int property = FindProperty(bound.attribute);
    switch (property)
    {
        case kColorR:
        case kColorG:
        case kColorB:
        case kColorA:
        {
            ColorRGBAf color = light.GetColor();
            // The channel is the distance from kColorR: for kColorB it is 2 - 0 = 2, the third
            // component. The other three keep the values just read from the light.
            color[property - kColorR] = value;
            light.SetColor(color);
            break;
        }
        case kCookieSize:
            light.GetWritableLightData().m_CookieSize = value;
            // The check runs between the store and the update, so the derived data is computed
            // from the checked value and not from the raw curve value.
            light.CheckConsistency();
            light.UpdateDerivedData();
            break;
        case kDrawHalo:
            // Any non-zero value switches the halo on, so a curve passing through 0.25 writes true
            // and reads back as 1.
            light.GetWritableLightData().m_DrawHalo = value != 0.0f;
            light.UpdateHalo();
            break;
        case kIntensity: light.SetIntensity(value); break;
        case kRange:
            // Negative values become 0, and so does NaN, since its comparison is false.
            light.GetWritableLightData().m_Range = value > 0.0f ? value : 0.0f;
            light.UpdateDerivedData();
            break;
        // Stored as they come: validation clamps them when it next runs.
        case kShadowStrength: light.GetWritableLightData().m_Shadows.m_Strength = value; break;
        case kShadowBias: light.GetWritableLightData().m_Shadows.m_Bias = value; break;
        case kShadowNormalBias: light.GetWritableLightData().m_Shadows.m_NormalBias = value; break;
        case kSpotAngle:
            light.GetWritableLightData().m_SpotAngle = value;
            light.CheckConsistency();
            light.UpdateDerivedData();
            break;
        default: break;
    }
}

void LightPropertyBinding::SetPPtrValue(const BoundProperty&, int32_t) const {}

int32_t LightPropertyBinding::GetPPtrValue(const BoundProperty&) const
{
    return 0;
}

bool LightPropertyBinding::GenerateBinding(const char* attribute, bool, GenericBinding& outBinding) const
{
    // The hash is written even when the path is unknown; the return value alone tells whether it
    // names a light property.
    outBinding.attribute = HashPath(attribute);
    return FindProperty(outBinding.attribute) >= 0;
}

int32_t LightPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const
{
    // Object-reference curves are refused before outBound is touched. An unknown hash is refused
    // further down, after outBound has been filled, so callers must go by the result.
    if (binding.isPPtrCurve)
        return -1;
    outBound.targetObject = &target;
    outBound.attribute = binding.attribute;
    const int property = FindProperty(binding.attribute);
    if (property < 0)
        return -1;
    return property == kDrawHalo ? kBindingValueTypeBoolean : kBindingValueTypeFloat;
}

void RegisterLightAnimationBinding()
{
    IAnimation* animation = GetAnimationModule();
    // A second call while the binding exists does nothing, so it is created and registered once.
    // Without an animation module s_Binding stays null.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MIREL_NEW(LightPropertyBinding, kMemAnimation);
    animation->RegisterBinding(Light::kClassID, kLightBindingIndex, s_Binding);
}

void UnregisterLightAnimationBinding()
{
    if (s_Binding != nullptr)
        MIREL_DELETE(s_Binding, kMemAnimation);
    // Clearing the pointer makes GetLightAnimationBinding return null and lets a later
    // registration create a new binding.
    s_Binding = nullptr;
}

const LightPropertyBinding* GetLightAnimationBinding()
{
    return s_Binding;
}
