#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Materials/MirelPropertySheet.h"
#include "Runtime/Materials/SharedMaterialData.h"

#include <cstdint>
#include <functional>
#include <map>

// The material: a shader bound to saved property values, keywords and overrides.

class GenerateIDFunctor;
class Shader;
class Texture;
struct ShaderChannelBindings;
struct ShaderPassContext;
namespace Corvan
{
class Pass;
}

namespace Mirel
{
// A material: a shader bound to saved property values, shader keywords, a render-queue override
// and tag overrides. The saved properties (MirelPropertySheet) are what asset files store; the
// working ShaderPropertySheet, built from the shader's declared defaults overlaid with the saved
// values, lives with the keywords and two derived keys in a SharedMaterialData that renderers
// take references to while they queue draws. A write never changes shared data someone else
// holds: the material copies it first.
//
//   Material* material = Material::CreateMaterial(*shader, 0);
//   material->SetFloat(GetPropertyID("_Cutoff"), 0.5f);
//   if (material->SetPass(0, GetGlobalShaderPassContext(), 0) != nullptr)
//       ... draw ...
//
// Owned by the object system; main thread only.
class Material : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Material, NamedObject, 21)

public:
    using TagMap =
        std::map<int32_t, int32_t, std::less<int32_t>, LabelStlAllocator<std::pair<const int32_t, int32_t>, kMemMaterial>>;

    static constexpr int32_t kDefaultLightmapFlags = 5;
    static constexpr uint32_t kDefaultMaterialHideFlags = 61;

    explicit Material(MemoryLabel label);
    ~Material() override;

    // The class's set-up: the shader change hooks.
    static void InitializeClass();
    // The class's clean-up: forgets the two default materials and the hooks.
    static void CleanupClass();
    // Brings the keys of every material with changed properties up to date and clears the flag:
    // shaders run it before their trees change. Without loadShaders (a shader's destruction) a
    // material whose shader is not loaded is left for a later flush instead of loading it.
    static void FlushChangedMaterials(bool loadShaders = true);
    // Drops every material's working sheet and recorded shader, and the immediate-draw state:
    // the shader module's clean-up, before the trees go.
    static void ReleaseAllShaderData();
    // Forgets the immediate-draw pass result when it came from the shader.
    static void ReleaseImmediateDrawState(const Shader& shader);

    // --- Creation ---

    // A new material with a run-time id, reset and set up.
    static Material* Create();
    // Named after the shader and built for it.
    static Material* CreateMaterial(Shader& shader, uint32_t hideFlags);
    // A material the engine keeps for its own drawing, by instance id, so that one the object
    // system destroyed is made again rather than used after its release: `FindKept` gives the kept
    // one while it exists (else null, the id cleared); `CreateKept` makes one of the shader (null
    // without a shader) with the default hide flags, which becomes the kept one.
    static Material* FindKept(InstanceID& kept);
    static Material* CreateKept(InstanceID& kept, Shader* shader);
    // The source's name, shader, saved properties and settings.
    static Material* CreateCopy(const Material& source, uint32_t hideFlags);
    // The renderer's own copy of material (the default material for none); material itself when
    // it already is that renderer's instance. Outside play mode an error is logged unless allowed.
    static Material* CreateInstanceCopy(Material* material, InstanceID renderer, bool allowOutsidePlayMode);
    // "Standard" (or the error shader), hidden, made on first use.
    static Material* GetDefaultMaterial();
    // No shader, hidden, made on first use: what renderers without a material draw with.
    static Material* GetInternalDefaultMaterial();

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int64_t GetAllocatedBytes() const override;

    // --- Shader, passes and queue ---

    // The shader of m_Shader, or the error shader when it does not resolve (none while the
    // built-in shaders are not loaded).
    Shader* GetShader() const;
    InstanceID GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    // m_Shader's shader, none when it does not resolve.
    Shader* ResolveShader() const;
    void SetShader(Shader* shader);
    int32_t GetPassCount() const;
    // Pass passIndex of the sub-shader; the index is not checked here (see GetPassCount).
    const ShaderChannelBindings* SetPass(int32_t passIndex, ShaderPassContext& context, int32_t subShaderIndex);
    // Builds and cleans the keys when needed, then applies the pass with the material's sheet and
    // key, the material's keywords added to the context's for this call only. What the pass's
    // application answers: null when it could not be set up. passIndex names the pass to its
    // callers; the application needs the pass alone.
    const ShaderChannelBindings* SetPassWithShader(Corvan::Pass* pass, ShaderPassContext& context, Shader* shader,
                                                   int32_t passIndex);
    int32_t GetActualRenderQueue() const;
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    // Any value; negative means no override.
    void SetRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }

    // --- Tags ---

    // The overriding value id, -1 without an override.
    int32_t GetTag(int32_t nameId) const;
    // A negative value removes the override.
    void SetTag(int32_t nameId, int32_t valueId);
    // An empty value removes the override.
    void SetOverrideTag(const char* name, const char* value);
    const TagMap& GetTagMap() const { return m_StringTagMap; }

    // --- Keywords ---

    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    void SetKeywords(const ShaderKeywordSet& keywords);
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Stored text only; the set follows at the next load set-up or reset.
    void SetShaderKeywordsText(const core::string& text) { m_ShaderKeywords = text; }

    // --- Shared data ---

    // Made empty on first use.
    SharedMaterialData& GetSharedMaterialData();
    const SharedMaterialData* PeekSharedMaterialData() const { return m_SharedData; }
    // Copy on write: a private copy when someone else holds the data.
    void UnshareMaterialData();
    // Built, keys clean, propertiesChanged cleared; one more reference, which the renderer
    // releases after drawing.
    SharedMaterialData* AcquireSharedMaterialData();
    const ShaderPropertySheet& GetProperties() { return GetSharedMaterialData().properties; }

    // --- Building ---

    // The working sheet from the shader's defaults and the saved values; nothing when the shader
    // has no run-time shader.
    void BuildProperties();
    void UpdateStateKeys();
    void ClearPropertiesChanged();
    void MarkStateDirty();
    bool IsBuilt() const { return m_SharedData != nullptr && m_SharedData->HasFlag(SharedMaterialData::kBuilt); }
    void CopySettingsFrom(const Material& source);
    // CRC-32 of shader, keywords and saved values.
    uint32_t ComputeCRC() const;
    // The shader and every saved texture, to asset unloading.
    void CollectDependencies(GenerateIDFunctor& collector) const;

    // --- Property access ---

    void SetFloat(int32_t id, float value);
    void SetVector(int32_t id, const float value[4]);
    void SetVectorComponent(int32_t id, int32_t component, float value);
    void SetMatrix(int32_t id, const float value[16]);
    void SetTexture(int32_t id, Texture* texture);
    void SetTextureScaleOffset(int32_t id, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(int32_t id, int32_t component, float value);
    // Reads ensure the sheet is built; missing properties read as neutral values.
    float GetFloat(int32_t id);
    ColorRGBAf GetColor(int32_t id);
    Texture* GetTexture(int32_t id) const;
    // (scale x, scale y, offset x, offset y).
    ShaderVector4 GetTextureScaleAndOffset(int32_t id);
    bool HasProperty(int32_t id);
    void CopyPropertiesFromMaterial(Material& source);
    void NotifyPropertyChanged(int32_t id);

    // --- Immediate drawing ---

    // Whether the quality level allows pass passIndex of the material's shader.
    bool SetPassChecked(int32_t passIndex) const;
    // The script's SetPass: the index checked against the pass count (logged), the quality check,
    // then the pass set up for immediate drawing with the global context.
    bool SetPassFromScript(int32_t passIndex);

    // --- Stored fields ---

    MirelPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const MirelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    InstanceID GetInstanceOwner() const { return m_InstanceOwner; }

private:
    // Builds unless built and recording a shader.
    void EnsureBuilt();
    // The write preamble of every property setter: built, unshared, propertiesChanged set.
    ShaderPropertySheet& BeginPropertyWrite();
    // Cleared with its memory freed, unbuilt, propertiesChanged set.
    void ClearWorkingSheet();

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_InstanceOwner = 0;
    MirelPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = kDefaultLightmapFlags;
    SharedMaterialData* m_SharedData = nullptr;
    TagMap m_StringTagMap;
};
} // namespace Mirel

// The material and pass result that the script's SetPass left for immediate drawing. Main thread.
struct ImmediateModeState
{
    InstanceID material = 0;
    // The shader whose pass result this is: the result names its tree's channel bindings.
    InstanceID shader = 0;
    const ShaderChannelBindings* passResult = nullptr;
};
ImmediateModeState& GetImmediateModeState();
// Forgets the pass result (the channel record belongs to the shader tree that goes away).
void ClearImmediateModeState();

// The quality level's feature byte: bit 0 soft vegetation. Every bit is set without quality
// settings, so nothing is refused before they load.
uint8_t GetQualityFeatureBits();
// The requirement bits of a pass, in the same bit order.
uint8_t GetPassRequirementBits(const Corvan::Pass& pass);
