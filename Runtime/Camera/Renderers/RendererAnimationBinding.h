#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Modules/IAnimation.h"

#include <cstdint>

// How animation clips reach a renderer's materials.
//
// Material swaps bind object-reference curves on "m_Materials.Array.data[" slot "]"; the binding's
// attribute is the slot index. Material values bind float curves on "material." name, optionally
// followed by "." and one component letter; the 32-bit attribute packs the property (bits 0-27:
// the 28-bit hash of the name, and once bound the shader property id), the component (bits 28-29)
// and the kind (bits 30-31). Values are written into the renderer's own property sheet, so the
// shared materials stay untouched. Main thread.

class BaseRenderer;
class ShaderPropertySheet;

namespace RendererAnimation
{
constexpr uint32_t kPropertyMask = 0x0FFFFFFFu;
constexpr uint32_t kComponentShift = 28;
constexpr uint32_t kKindShift = 30;
enum Kind : uint32_t
{
    kKindVector = 0,
    kKindColor = 1,
    kKindFloat = 2,
};

inline uint32_t PropertyOf(uint32_t attribute)
{
    return attribute & kPropertyMask;
}
inline int32_t ComponentOf(uint32_t attribute)
{
    return int32_t((attribute >> kComponentShift) & 3u);
}
inline uint32_t KindOf(uint32_t attribute)
{
    return attribute >> kKindShift;
}

// The slot of a material-swap path; false for any other path, a slot of -1 or one outside int.
bool ParseMaterialSlotPath(const char* path, uint32_t& outSlot);
// The attribute of a material-value path, interning the property name; false for any other path,
// text after the component letter or an unknown letter.
bool ParseMaterialPropertyPath(const char* path, uint32_t& outAttribute);
// The generated attribute rebound to the interned property whose name has that hash (-1 when none).
uint32_t BindMaterialPropertyAttribute(uint32_t attribute);

// The bound value: from the sheet when it holds the property, else from the first material slot
// whose material has it, else 0.
float ReadMaterialValue(const BaseRenderer& renderer, const ShaderPropertySheet* sheet, uint32_t attribute);
// Writes the bound value into a writable sheet and refreshes its hash. True when the write is
// the blue component of "_EmissionColor", which the realtime GI runtime is told about.
bool WriteMaterialValue(ShaderPropertySheet& sheet, uint32_t attribute, float value);
// The emission colour to hand to the realtime GI runtime after such a write: only for a renderer
// with a realtime lightmap (index at most 0xFFFD) whose sheet holds "_EmissionColor" as a vector.
bool GetEmissionToHandOver(const BaseRenderer& renderer, const ShaderPropertySheet& sheet, ColorRGBAf& outColor);
// The id of "_EmissionColor".
int32_t EmissionColorPropertyID();
} // namespace RendererAnimation

// Swaps the material of a slot (binding type 21, class 25): object-reference curves on the slot
// paths. A slot at or past the slot count reads 0 and ignores writes.
class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundProperty& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const override;
};

// Animates material values in the renderer's own sheet (binding type 22, class 25): float curves
// on the value paths; the emission blue is handed to the realtime GI runtime.
class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundProperty& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const override;
};

constexpr int32_t kRendererBindingIndex = 21;
constexpr int32_t kRendererMaterialBindingIndex = 22;

// The renderer class's set-up and clean-up: both bindings made and registered while an animation
// module is installed, and freed.
void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
const RendererAnimationBinding* GetRendererAnimationBinding();
const RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding();
