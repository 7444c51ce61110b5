/*
 * Connects animation curves to renderer materials in two steps. GenerateBinding first turns a
 * curve's text path into a 32-bit attribute; BindValue then pairs that attribute with a target,
 * and the value getters and setters work from the pair alone. Object-reference curves replace the
 * material of a slot, while float curves write the renderer's property sheet and, on reads, fall
 * back to its materials. The two binding objects hold no state of their own and exist from
 * registration to unregistration.
 */
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Modules/IEnlighten.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <climits>
#include <cstring>
#include <string>

using Mirel::Material;

namespace RendererAnimation
{
namespace
{
const FastPropertyName s_EmissionColor("_EmissionColor");

constexpr char kSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kPropertyPrefix[] = "material.";

// A decimal integer with an optional sign at text; false when it has no digit or leaves int.
// Whatever follows the digits is not looked at.
bool ParseInt(const char* text, int64_t& out)
{
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        // The bound is one past INT_MAX so that the digits of -2147483648 pass; a positive
        // 2147483648 also gets this far and fails the range test at the end. Stopping here keeps a
        // long run of digits from overflowing the 64-bit value.
        if (value > int64_t(INT_MAX) + 1)
            return false;
    }
    out = negative ? -value : value;
    return out >= INT_MIN && out <= INT_MAX;
}

Material* ResolveMaterial(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(id);
    if (object == nullptr || (object->GetClassID() != Material::kClassID && !IsDerivedFrom(*object, Material::kClassID)))
        return nullptr;
    return static_cast<Material*>(object);
}

// Indexes from the first member of a vector or colour, so its four floats must lie next to each
// other in order.
float Component(const float* values, int32_t component)
{
    return values[component];
}
} // namespace

bool ParseMaterialSlotPath(const char* path, uint32_t& outSlot)
{
    if (std::strncmp(path, kSlotPrefix, sizeof(kSlotPrefix) - 1) != 0 || std::strchr(path, ']') == nullptr)
        return false;
    int64_t slot = 0;
    // "m_Materials.Array.data[3]" gives 3. A negative slot other than -1, such as -2, is accepted
    // and becomes 0xFFFFFFFE, which the slot-count checks treat as out of range.
    if (!ParseInt(path + sizeof(kSlotPrefix) - 1, slot) || slot == -1)
        return false;
    outSlot = uint32_t(int32_t(slot));
    return true;
}

bool ParseMaterialPropertyPath(const char* path, uint32_t& outAttribute)
{
    if (std::strncmp(path, kPropertyPrefix, sizeof(kPropertyPrefix) - 1) != 0)
        return false;
    const char* rest = path + sizeof(kPropertyPrefix) - 1;
    const char* dot = std::strchr(rest, '.');
    const std::string name = dot == nullptr ? std::string(rest) : std::string(rest, size_t(dot - rest));
    // BindMaterialPropertyAttribute later finds the property by its hash alone, which needs the
    // name to be interned by then.
    FastPropertyName interned;
    interned.Init(name.c_str());
    const uint32_t hash = PropertyNameHash(name.c_str());
    if (dot == nullptr)
    {
        // Without a letter the path is a float: the component bits stay 0 and the kind adds 2 <<
        // 30, or 0x80000000, to the hash.
        outAttribute = hash | (uint32_t(kKindFloat) << kKindShift);
        return true;
    }
    // Exactly one character must follow the dot. The empty case has to be ruled out first: strchr
    // would match the terminating zero of the letter strings, and dot[2] would lie past the end.
    if (dot[1] == '\0' || dot[2] != '\0')
        return false;
    static constexpr char kColorLetters[] = "rgba";
    static constexpr char kVectorLetters[] = "xyzw";
    uint32_t component = 0;
    uint32_t kind = kKindVector;
    if (const char* c = std::strchr(kColorLetters, dot[1]))
    {
        component = uint32_t(c - kColorLetters);
        kind = kKindColor;
    }
    else if (const char* v = std::strchr(kVectorLetters, dot[1]))
        component = uint32_t(v - kVectorLetters);
    else
        return false;
    // "material._Color.g" has component 1 and kind 1, which add 0x10000000 and 0x40000000: the
    // hash with 5 in its top four bits.
    outAttribute = hash | (component << kComponentShift) | (kind << kKindShift);
    return true;
}

uint32_t BindMaterialPropertyAttribute(uint32_t attribute)
{
    const int32_t id = FindPropertyByHash(PropertyOf(attribute));
    // Only the low 28 bits change; component and kind carry over. A result of -1 is cut to
    // 0x0FFFFFFF by the mask, so PropertyOf later yields that number and not -1.
    return (uint32_t(id) & kPropertyMask) | (attribute & ~kPropertyMask);
}

float ReadMaterialValue(const BaseRenderer& renderer, const ShaderPropertySheet* sheet, uint32_t attribute)
{
    const int32_t id = int32_t(PropertyOf(attribute));
    const int32_t component = ComponentOf(attribute);
    const bool isFloat = KindOf(attribute) == kKindFloat;
    if (sheet != nullptr)
    {
        // The sheet belongs to this renderer and overrides its shared materials, so it is asked
        // first, for an entry of the type the curve's kind needs.
        const int32_t index = sheet->FindPropertyIndex(isFloat ? kShaderPropertyFloat : kShaderPropertyVector, id);
        if (index >= 0)
        {
            if (isFloat)
                return sheet->GetFloat(index);
            const ShaderVector4 vector = sheet->GetVector(index);
            return Component(&vector.x, component);
        }
    }
    // Empty slots and materials without the property are passed over, so the answer need not come
    // from slot 0.
    const int32_t count = renderer.GetMaterialCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Material* material = ResolveMaterial(renderer.GetMaterial(i).GetInstanceID());
        if (material == nullptr || !material->HasProperty(id))
            continue;
        if (isFloat)
            return material->GetFloat(id);
        const ColorRGBAf color = material->GetColor(id);
        return Component(&color.r, component);
    }
    return 0.0f;
}

bool WriteMaterialValue(ShaderPropertySheet& sheet, uint32_t attribute, float value)
{
    const int32_t id = int32_t(PropertyOf(attribute));
    const int32_t component = ComponentOf(attribute);
    const uint32_t kind = KindOf(attribute);
    static constexpr float kNewVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (kind == kKindVector || kind == kKindColor)
        sheet.SetVectorComponent(id, component, kNewVector, false, value);
    else if (kind == kKindFloat)
        sheet.SetFloat(id, false, value);
    sheet.ComputeHash();
    // Component 2 is blue or z. Writes of the other components return false, so a caller that
    // animates all four channels hands the colour over once per round, not four times.
    return component == 2 && id == s_EmissionColor.index;
}

bool GetEmissionToHandOver(const BaseRenderer& renderer, const ShaderPropertySheet& sheet, ColorRGBAf& outColor)
{
    // Index 1 selects the realtime lightmap; -1 means none, and 0xFFFE is a marker, not a real
    // lightmap.
    const int32_t realtimeIndex = renderer.GetLightmapIndex(1);
    if (realtimeIndex < 0 || realtimeIndex > 0xFFFD)
        return false;
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyVector, s_EmissionColor.index);
    if (index < 0)
        return false;
    const ShaderVector4 value = sheet.GetVector(index);
    outColor = ColorRGBAf(value.x, value.y, value.z, value.w);
    return true;
}

int32_t EmissionColorPropertyID()
{
    return s_EmissionColor.index;
}
} // namespace RendererAnimation

namespace
{
RendererAnimationBinding* s_MaterialSwap = nullptr;
RendererMaterialAnimationBinding* s_MaterialValues = nullptr;

// The cast is unchecked: it relies on the bindings being registered for the Renderer class id.
Renderer& Target(const BoundProperty& bound)
{
    return *static_cast<Renderer*>(bound.targetObject);
}
} // namespace

float RendererAnimationBinding::GetFloatValue(const BoundProperty&) const
{
    return 0.0f;
}

void RendererAnimationBinding::SetFloatValue(const BoundProperty&, float) const {}

void RendererAnimationBinding::SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const
{
    Renderer& renderer = Target(bound);
    // The slot is checked at each access and not when bound, since the material count can change
    // in between; SetMaterialAt has no check of its own.
    if (bound.attribute < uint32_t(renderer.GetMaterialCount()))
        renderer.SetMaterialAt(PPtr<Material>(instanceID), int32_t(bound.attribute));
}

int32_t RendererAnimationBinding::GetPPtrValue(const BoundProperty& bound) const
{
    const Renderer& renderer = Target(bound);
    if (bound.attribute >= uint32_t(renderer.GetMaterialCount()))
        return 0;
    return renderer.GetMaterial(int32_t(bound.attribute)).GetInstanceID();
}

bool RendererAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    // The curve type is tested first, so a float curve on a slot path is refused. The attribute is
    // written only on success.
    return pptrCurve && RendererAnimation::ParseMaterialSlotPath(attribute, outBinding.attribute);
}

int32_t RendererAnimationBinding::BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const
{
    outBound.targetObject = &target;
    outBound.attribute = binding.attribute;
    return Material::kClassID;
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundProperty& bound) const
{
    const Renderer& renderer = Target(bound);
    return RendererAnimation::ReadMaterialValue(renderer, renderer.GetCustomProperties(), bound.attribute);
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    Renderer& renderer = Target(bound);
    ShaderPropertySheet& sheet = *renderer.GetWritablePropertySheet();
    // The module and the colour are looked up only after a blue write. The sheet then holds the
    // other channels as last written, and the whole colour is passed on.
    if (!RendererAnimation::WriteMaterialValue(sheet, bound.attribute, value))
        return;
    IEnlighten* gi = GetEnlightenModule();
    ColorRGBAf emission;
    if (gi != nullptr && RendererAnimation::GetEmissionToHandOver(renderer, sheet, emission))
        gi->UpdateRendererEmission(renderer, emission);
}

void RendererMaterialAnimationBinding::SetPPtrValue(const BoundProperty&, int32_t) const {}

int32_t RendererMaterialAnimationBinding::GetPPtrValue(const BoundProperty&) const
{
    return 0;
}

bool RendererMaterialAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                       GenericBinding& outBinding) const
{
    return !pptrCurve && RendererAnimation::ParseMaterialPropertyPath(attribute, outBinding.attribute);
}

int32_t RendererMaterialAnimationBinding::BindValue(Object& target, const GenericBinding& binding,
                                                    BoundProperty& outBound) const
{
    outBound.targetObject = &target;
    // The name hash gives way to the property id here, once per bound curve, so reads and writes
    // need no search by hash.
    outBound.attribute = RendererAnimation::BindMaterialPropertyAttribute(binding.attribute);
    return kBindingValueTypeFloat;
}

void RegisterRendererAnimationBindings()
{
    IAnimation* animation = GetAnimationModule();
    // Without an animation module nothing is made and the getters return null. The second test
    // keeps a repeated call from making another pair.
    if (animation == nullptr || s_MaterialSwap != nullptr)
        return;
    s_MaterialSwap = MIREL_NEW(RendererAnimationBinding, kMemAnimation);
    s_MaterialValues = MIREL_NEW(RendererMaterialAnimationBinding, kMemAnimation);
    animation->RegisterBinding(Renderer::kClassID, kRendererBindingIndex, s_MaterialSwap);
    animation->RegisterBinding(Renderer::kClassID, kRendererMaterialBindingIndex, s_MaterialValues);
}

void UnregisterRendererAnimationBindings()
{
    if (s_MaterialSwap != nullptr)
        MIREL_DELETE(s_MaterialSwap, kMemAnimation);
    if (s_MaterialValues != nullptr)
        MIREL_DELETE(s_MaterialValues, kMemAnimation);
    // Clearing both lets a later registration make new ones and a repeated clean-up do nothing.
    s_MaterialSwap = nullptr;
    s_MaterialValues = nullptr;
}

const RendererAnimationBinding* GetRendererAnimationBinding()
{
    return s_MaterialSwap;
}

const RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding()
{
    return s_MaterialValues;
}
