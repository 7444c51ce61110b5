/*
 * Turns a material's shader, saved values and keywords into the data a draw needs, and binds
 * shader passes with it. Building copies the shader's default values into a reference-counted
 * SharedMaterialData block, lays the saved values on top and derives the state keys. Several
 * holders may share a block, so a change first gives the material its own copy. Flags in the block
 * record whether it is built, has stale keys or has changed properties, and binding a pass settles
 * them first. Script-driven passes also leave their result in one global immediate-mode state,
 * which is cleared when its material is destroyed.
 */
#include "Runtime/Materials/Material.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Utilities/Hash.h"

#include <cstdio>

namespace
{
// The two shared materials, with their ids: a default material destroyed by someone else is made
// again instead of being handed out dangling.
struct DefaultMaterialSlot
{
    Mirel::Material* material = nullptr;
    InstanceID instanceID = 0;

    Mirel::Material* Get() const
    {
        // The stored pointer is only compared here, never followed, so it may be stale. It is
        // returned only while its id still maps to that same object; a destroyed material gives
        // null and the caller makes a new one.
        return material != nullptr && FindObjectInInstanceIDMap(instanceID) == material ? material : nullptr;
    }
    void Set(Mirel::Material* value)
    {
        material = value;
        instanceID = value != nullptr ? value->GetInstanceID() : 0;
    }
};
DefaultMaterialSlot s_DefaultMaterial;
DefaultMaterialSlot s_InternalDefaultMaterial;

ImmediateModeState s_ImmediateModeState;

// Checks the class before the cast, so an id that now names some other kind of object yields null
// instead of a mistyped pointer.
Shader* AsShader(Object* object)
{
    return object != nullptr && IsDerivedFrom(*object, Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}

// Hashes the raw bytes of the value, padding included, so T should be a plain type without
// pointers or gaps if equal values are to give equal checksums.
template <class T>
void AppendCRC(uint32_t& crc, const T& value)
{
    crc = CRC32Update(crc, &value, sizeof(value));
}
} // namespace

ImmediateModeState& GetImmediateModeState()
{
    return s_ImmediateModeState;
}

void ClearImmediateModeState()
{
    s_ImmediateModeState = ImmediateModeState();
}

uint8_t GetQualityFeatureBits()
{
    const QualitySettings* settings = GetQualitySettingsIfLoaded();
    // With no settings loaded every bit is set, so no pass is refused for quality reasons.
    // Otherwise only bit 0 carries meaning.
    if (settings == nullptr)
        return 0xFF;
    return settings->GetCurrent().softVegetation ? 1 : 0;
}

// Uses the same bit layout as GetQualityFeatureBits. SetPassChecked masks one against the other,
// so a new feature must take the same bit in both.
uint8_t GetPassRequirementBits(const Corvan::Pass& pass)
{
    return pass.requiresSoftVegetation ? 1 : 0;
}

namespace Mirel
{
Material::Material(MemoryLabel label) : NamedObject(label) {}

Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

void Material::InitializeClass()
{
    ShaderChangeHooks& hooks = GetShaderChangeHooks();
    hooks.flushChangedMaterials = &FlushChangedMaterials;
    hooks.releaseImmediateDrawState = &ReleaseImmediateDrawState;
}

void Material::CleanupClass()
{
    ShaderChangeHooks& hooks = GetShaderChangeHooks();
    // A hook is removed only while it still points at this class, so one installed by other code
    // in the meantime stays in place.
    if (hooks.flushChangedMaterials == &FlushChangedMaterials)
        hooks.flushChangedMaterials = nullptr;
    if (hooks.releaseImmediateDrawState == &ReleaseImmediateDrawState)
        hooks.releaseImmediateDrawState = nullptr;
    // Forgets the default materials without destroying them; a later request would create new
    // ones.
    s_DefaultMaterial.Set(nullptr);
    s_InternalDefaultMaterial.Set(nullptr);
}

void Material::FlushChangedMaterials(bool loadShaders)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, materials, false);
    for (Object* object : materials)
    {
        Material& material = static_cast<Material&>(*object);
        if (material.m_SharedData == nullptr ||
            !material.m_SharedData->HasFlag(SharedMaterialData::kPropertiesChanged))
            continue;
        // UpdateStateKeys dereferences the shader id, so when loading is not allowed, a material
        // whose shader is absent from memory is passed over. Its changed flag stays set, which
        // lets a later flush pick it up.
        if (!loadShaders && material.m_Shader.GetInstanceID() != 0 &&
            FindObjectInInstanceIDMap(material.m_Shader.GetInstanceID()) == nullptr)
            continue;
        if (material.IsBuilt())
            material.UpdateStateKeys();
        material.ClearPropertiesChanged();
    }
}

// Detaches every material from its shader. The saved values are left alone, and the null shader
// pointer together with the cleared built flag makes the next EnsureBuilt or SetPassWithShader
// rebuild the sheet from them.
void Material::ReleaseAllShaderData()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, materials, false);
    for (Object* object : materials)
    {
        Material& material = static_cast<Material&>(*object);
        if (material.m_SharedData == nullptr)
            continue;
        // Must come before the two writes below, which would otherwise empty a block that other
        // holders still read.
        material.UnshareMaterialData();
        material.ClearWorkingSheet();
        material.m_SharedData->shader = nullptr;
    }
    ClearImmediateModeState();
}

void Material::ReleaseImmediateDrawState(const Shader& shader)
{
    // Only the pass result is dropped, because it came from this shader; the recorded material and
    // shader ids remain.
    if (s_ImmediateModeState.shader == shader.GetInstanceID())
        s_ImmediateModeState.passResult = nullptr;
}

// --- Creation ---

Material* Material::Create()
{
    Object* object = ProduceObject(kClassID, 0, kMemMaterial, kCreateObjectDefault);
    MIREL_ASSERT(object != nullptr);
    Material* material = static_cast<Material*>(object);
    // Defaults go first, since InitializeAfterLoad parses the keyword string and builds the sheet
    // from the fields they set.
    material->ResetToDefaults();
    material->InitializeAfterLoad(0);
    return material;
}

Material* Material::CreateMaterial(Shader& shader, uint32_t hideFlags)
{
    Material* material = Create();
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = PPtr<Shader>(shader.GetInstanceID());
    material->GetSharedMaterialData().shader = &shader;
    // Create has already tried a build before this shader was assigned, so the sheet has to be
    // built again for it.
    material->BuildProperties();
    return material;
}

// Looks up a cached material by id. When the object is gone or is not a material, the caller's id
// is reset to 0, so the next call returns at once and CreateKept can fill it again.
Material* Material::FindKept(InstanceID& kept)
{
    if (kept == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(kept);
    if (object != nullptr && IsDerivedFrom(*object, kClassID))
        return static_cast<Material*>(object);
    kept = 0;
    return nullptr;
}

Material* Material::CreateKept(InstanceID& kept, Shader* shader)
{
    // Without a shader nothing is created and the kept id is left as it was.
    if (shader == nullptr)
        return nullptr;
    Material* material = CreateMaterial(*shader, kDefaultMaterialHideFlags);
    if (material != nullptr)
        kept = material->GetInstanceID();
    return material;
}

Material* Material::CreateCopy(const Material& source, uint32_t hideFlags)
{
    Material* material = Create();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.MergeFrom(source.m_SavedProperties);
    material->BuildProperties();
    // Copies the keywords, render queue, tags and lightmap flags; the shader and saved values were
    // taken over above.
    material->CopySettingsFrom(source);
    return material;
}

Material* Material::CreateInstanceCopy(Material* material, InstanceID renderer, bool allowOutsidePlayMode)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    // A material already owned by this renderer is returned as it is, so repeated requests give
    // one instance. A different renderer gets a fresh copy, and the suffix grows: "Wood
    // (Instance)" becomes "Wood (Instance) (Instance)".
    if (material->m_InstanceOwner == renderer)
        return material;
    // Outside play mode this only reports the problem; the copy is still made.
    if (!allowOutsidePlayMode && !IsPlayModeActive())
        LogMessage("Instantiating material due to calling renderer.material during edit mode. This will leak "
                   "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                   0, __FILE__, __LINE__, kLogError, renderer, 0, 0);
    // The block is duplicated below, so the source is built first to let the copy start with a
    // filled sheet.
    if (!material->IsBuilt())
        material->BuildProperties();

    // A procedural material copies as one, sharing its textures until its first rebuild.
    auto* procedural = dynamic_cast<ProceduralMaterial*>(material);
    Material* copy = procedural != nullptr ? ProceduralMaterial::CreateClone(*procedural) : Create();
    if (copy == nullptr)
        return nullptr;
    core::string name = material->GetName();
    name += " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstanceOwner = renderer;
    // Both ways of creating the copy may leave it holding a block. That reference is given up
    // before the pointer is replaced, or it would leak.
    if (copy->m_SharedData != nullptr)
        copy->m_SharedData->Release();
    copy->m_SharedData = material->m_SharedData != nullptr
                             ? MIREL_NEW(SharedMaterialData, kMemMaterial, *material->m_SharedData)
                             : nullptr;
    copy->CopySettingsFrom(*material);
    // Assigned after CopySettingsFrom, which may run a build that adds shader defaults to the
    // saved values; this makes them match the source exactly.
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Tries the standard shader, then the error shader, and finally makes a material with no shader
// assigned. The result is kept with its id, so later calls return the same object until it is
// destroyed.
Material* Material::GetDefaultMaterial()
{
    if (Material* existing = s_DefaultMaterial.Get())
        return existing;
    Shader* shader = ScriptMapper::FindShaderInGlobalMap("Standard");
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = nullptr;
    if (shader != nullptr)
        material = CreateMaterial(*shader, kDefaultMaterialHideFlags);
    else
    {
        material = Create();
        material->SetHideFlags(kDefaultMaterialHideFlags);
    }
    s_DefaultMaterial.Set(material);
    return material;
}

Material* Material::GetInternalDefaultMaterial()
{
    if (Material* existing = s_InternalDefaultMaterial.Get())
        return existing;
    Material* material = Create();
    material->SetHideFlags(kDefaultMaterialHideFlags);
    s_InternalDefaultMaterial.Set(material);
    return material;
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    // Cleared so that the destructor does not release the same reference twice.
    m_SharedData = nullptr;
    if (s_ImmediateModeState.material == GetInstanceID())
        ClearImmediateModeState();
    Super::CleanupBeforeDestroy();
}

// Writes straight into the current block without unsharing, so callers unshare first. The saved
// values stay, and a rebuild restores the sheet from them.
void Material::ClearWorkingSheet()
{
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.properties.Clear(false);
    shared.ClearFlag(SharedMaterialData::kBuilt);
    shared.SetFlag(SharedMaterialData::kPropertiesChanged);
}

void Material::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    UnshareMaterialData();
    // Keywords must be in place before the build, because UpdateStateKeys hashes them for the
    // shadow caster pass.
    ParseShaderKeywordString(m_ShaderKeywords, GetSharedMaterialData().keywords);
    ClearWorkingSheet();
    BuildProperties();
}

void Material::ResetToDefaults()
{
    Super::ResetToDefaults();
    // A negative queue means there is no override, so the shader's own queue applies.
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    UnshareMaterialData();
    ClearWorkingSheet();
    m_SavedProperties.Clear();
    Shader* shader = ResolveShader();
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.shader = shader;
    // With neither an own shader nor an error shader there is nothing to build from, so the
    // material is left unbuilt.
    if (shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    ParseShaderKeywordString(m_ShaderKeywords, shared.keywords);
    BuildProperties();
}

// Counts the whole property sheet even when the block is shared, so adding up materials that share
// one counts it several times.
int64_t Material::GetAllocatedBytes() const
{
    int64_t bytes = int64_t(sizeof(Material));
    if (IsBuilt())
        bytes += int64_t(m_SharedData->properties.FlatSize()) + int64_t(sizeof(ShaderPropertySheet));
    return bytes;
}

// --- Shader, passes and queue ---

Shader* Material::ResolveShader() const
{
    // Returns null for a missing shader instead of the error shader, which is what separates it
    // from GetShader.
    return AsShader(DereferenceInstanceID(m_Shader.GetInstanceID()));
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// Saved values survive the switch, and the build lays them over the new shader's defaults. The
// custom queue and the RenderType tag are dropped, so overrides chosen for the previous shader do
// not carry over.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    BuildProperties();
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    if (m_SharedData != nullptr)
        ClearPropertiesChanged();
}

int32_t Material::GetPassCount() const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return 0;
    return shader->GetRuntimeShader()->GetActiveSubShader().GetPassCount();
}

const ShaderChannelBindings* Material::SetPass(int32_t passIndex, ShaderPassContext& context, int32_t subShaderIndex)
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    const Corvan::RuntimeShader& tree = *shader->GetRuntimeShader();
    // A bad sub-shader or pass index returns null without touching the device or the context.
    if (subShaderIndex < 0 || subShaderIndex >= tree.GetSubShaderCount())
        return nullptr;
    const Corvan::SubShader& subShader = tree.GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return nullptr;
    return SetPassWithShader(subShader.GetPass(passIndex), context, shader, passIndex);
}

const ShaderChannelBindings* Material::SetPassWithShader(Corvan::Pass* pass, ShaderPassContext& context, Shader* shader,
                                                         int32_t passIndex)
{
    (void)passIndex;
    // The shader pointer is tested besides the built flag because ReleaseAllShaderData sets it to
    // null.
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kBuilt) || m_SharedData->shader == nullptr)
        BuildProperties();
    SharedMaterialData* shared = &GetSharedMaterialData();
    if (shared->HasFlag(SharedMaterialData::kStateDirty))
    {
        UpdateStateKeys();
        // UpdateStateKeys may have replaced a shared block with a private copy, so the pointer is
        // read again; the old one may no longer belong to this material.
        shared = m_SharedData;
    }
    if (shared->HasFlag(SharedMaterialData::kPropertiesChanged))
    {
        ClearPropertiesChanged();
        shared = m_SharedData;
    }

    // The material's keywords join the requested ones for this pass only.
    const ShaderKeywordSet requested = context.keywords;
    context.keywords |= shared->keywords;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->AddSetPassCall();
    const ShaderChannelBindings* result = pass->Apply(int32_t(shared->stateKey), &shared->properties, context, shader);
    // The context belongs to the caller and is often the global one, so the material's keywords
    // must not leak into later passes.
    context.keywords = requested;
    return result;
}

int32_t Material::GetActualRenderQueue() const
{
    // For example, a custom queue of 3000 is returned as it is, while -1 with a shader queue of
    // 2000 gives 2000. Without a usable shader the negative value itself is returned.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return m_CustomRenderQueue;
    return shader->GetRuntimeShader()->GetQueue();
}

// --- Tags ---

int32_t Material::GetTag(int32_t nameId) const
{
    const TagMap::const_iterator found = m_StringTagMap.find(nameId);
    return found != m_StringTagMap.end() ? found->second : -1;
}

void Material::SetTag(int32_t nameId, int32_t valueId)
{
    // A negative value removes the entry, so GetTag then answers -1, the same as for a tag that
    // was never set.
    if (valueId < 0)
        m_StringTagMap.erase(nameId);
    else
        m_StringTagMap[nameId] = valueId;
}

void Material::SetOverrideTag(const char* name, const char* value)
{
    const int32_t nameId = ShaderTagNameToID(name);
    SetTag(nameId, value == nullptr || value[0] == '\0' ? -1 : ShaderTagNameToID(value));
}

// --- Keywords ---

void Material::EnableKeyword(const char* name)
{
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    const int32_t index = GetOrCreateShaderKeyword(name);
    if (shared.keywords.IsEnabled(index))
        return;
    shared.keywords.Enable(index);
    // The string is what InitializeAfterLoad parses back into the set, so both must change
    // together or the keyword would be lost on the next load.
    ShaderKeywordSetToString(shared.keywords, m_ShaderKeywords);
    // Only marks the keys stale; SetPassWithShader or AcquireSharedMaterialData recomputes them,
    // so several keyword changes cost one update.
    shared.SetFlag(SharedMaterialData::kStateDirty);
}

void Material::DisableKeyword(const char* name)
{
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    const int32_t index = GetOrCreateShaderKeyword(name);
    if (!shared.keywords.IsEnabled(index))
        return;
    shared.keywords.Disable(index);
    ShaderKeywordSetToString(shared.keywords, m_ShaderKeywords);
    shared.SetFlag(SharedMaterialData::kStateDirty);
}

void Material::SetKeywords(const ShaderKeywordSet& keywords)
{
    // Compared before unsharing, so setting the same keywords again keeps a shared block shared.
    if (GetSharedMaterialData().keywords == keywords)
        return;
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.keywords = keywords;
    ShaderKeywordSetToString(shared.keywords, m_ShaderKeywords);
    shared.SetFlag(SharedMaterialData::kStateDirty);
}

// --- Shared data ---

SharedMaterialData& Material::GetSharedMaterialData()
{
    // Created on first use, so callers never see null. The block may still be shared: call
    // UnshareMaterialData before writing, and fetch the reference afterwards.
    if (m_SharedData == nullptr)
        m_SharedData = MIREL_NEW(SharedMaterialData, kMemMaterial);
    return *m_SharedData;
}

void Material::UnshareMaterialData()
{
    // A count of 1 means this material is the sole holder and may write in place. With a count of
    // 3, the old block drops to 2 and this material goes on with its own copy.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = MIREL_NEW(SharedMaterialData, kMemMaterial, *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Settles all pending work before handing out the block, then adds a reference that the caller
// must release. While it is held, later changes to the material go to a new copy, so the holder
// keeps a stable snapshot.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    if (!IsBuilt())
        BuildProperties();
    if (GetSharedMaterialData().HasFlag(SharedMaterialData::kStateDirty))
        UpdateStateKeys();
    ClearPropertiesChanged();
    // Fetched only now, since each step above may have replaced the block.
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.AddRef();
    return &shared;
}

// --- Building ---

void Material::EnsureBuilt()
{
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kBuilt) || m_SharedData->shader == nullptr)
        BuildProperties();
}

void Material::BuildProperties()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    const ShaderPropertySheet* defaults = shader->GetRuntimeShader()->GetDefaultProperties();
    if (defaults != nullptr)
    {
        // Order decides the result: with a default of 0.5 and a saved value of 0.8, the sheet gets
        // 0.5 here and 0.8 from ApplyTo. A property with no saved value keeps 0.5, which is also
        // added to the saved set.
        shared.properties.CopyFrom(*defaults);
        m_SavedProperties.AddMissingFrom(*defaults);
    }
    else
        shared.properties.Clear(true);
    m_SavedProperties.ApplyTo(shared.properties);
    shared.shader = shader;
    // Must be set before UpdateStateKeys, which leaves both keys at 0 for an unbuilt block.
    shared.SetFlag(SharedMaterialData::kBuilt);
    UpdateStateKeys();
}

void Material::UpdateStateKeys()
{
    UnshareMaterialData();
    SharedMaterialData& shared = GetSharedMaterialData();
    shared.ClearFlag(SharedMaterialData::kStateDirty);
    // Zeroed before the checks, so an early return leaves no keys from an earlier shader behind.
    shared.shadowCasterHash = 0;
    shared.stateKey = 0;
    // The error shader is not used here, so a material drawn with it keeps both keys at 0.
    Shader* shader = ResolveShader();
    if (shader == nullptr || !shared.HasFlag(SharedMaterialData::kBuilt) || shader->GetRuntimeShader() == nullptr)
        return;
    Corvan::RuntimeShader& tree = *shader->GetRuntimeShader();
    const ShaderPropertySheet& global = GetGlobalShaderPassContext().properties;
    if (Corvan::Pass* caster = shader->GetShadowCasterPass())
        shared.shadowCasterHash =
            uint32_t(caster->ComputePropertiesHash(shared.keywords, &shared.properties, &global, shader));
    shared.stateKey = uint32_t(Corvan::PassState::ComputeStateKey(tree.GetStatePropertyIds(), &shared.properties, &global));
    // Prepares the state objects under the key just computed, the same key that SetPassWithShader
    // later passes to Apply.
    tree.PrepareStateObjects(int32_t(shared.stateKey), &shared.properties, &global);
}

void Material::ClearPropertiesChanged()
{
    // A clear flag needs no write, so data others hold stays shared.
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesChanged))
        return;
    UnshareMaterialData();
    m_SharedData->ClearFlag(SharedMaterialData::kPropertiesChanged);
}

void Material::MarkStateDirty()
{
    UnshareMaterialData();
    GetSharedMaterialData().SetFlag(SharedMaterialData::kStateDirty);
}

void Material::CopySettingsFrom(const Material& source)
{
    if (!IsBuilt())
        BuildProperties();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    if (&source != this)
        m_StringTagMap = source.m_StringTagMap;
    m_LightmapFlags = source.m_LightmapFlags;
    // Taken by value before unsharing, because the source may be this material or share its block,
    // and unsharing could release the data being read.
    const ShaderKeywordSet keywords =
        source.m_SharedData != nullptr ? source.m_SharedData->keywords : ShaderKeywordSet();
    UnshareMaterialData();
    GetSharedMaterialData().keywords = keywords;
}

// Covers the shader id, keywords, textures, floats and colours. Name, tags, render queue and
// lightmap flags are left out, so materials that differ only in those get the same checksum.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CRC32Init();
    AppendCRC(crc, m_Shader.GetInstanceID());
    const ShaderKeywordSet keywords = m_SharedData != nullptr ? m_SharedData->keywords : ShaderKeywordSet();
    const uint64_t words[2] = {keywords.GetWord(0), keywords.GetWord(1)};
    AppendCRC(crc, words);
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs)
    {
        AppendCRC(crc, id);
        AppendCRC(crc, env.m_Scale);
        AppendCRC(crc, env.m_Offset);
        AppendCRC(crc, env.m_Texture.GetInstanceID());
    }
    for (const auto& [id, value] : m_SavedProperties.m_Floats)
    {
        AppendCRC(crc, id);
        AppendCRC(crc, value);
    }
    for (const auto& [id, value] : m_SavedProperties.m_Colors)
    {
        AppendCRC(crc, id);
        AppendCRC(crc, value);
    }
    return CRC32Finish(crc);
}

void Material::CollectDependencies(GenerateIDFunctor& collector) const
{
    collector.VisitInstanceID(m_Shader.GetInstanceID(), 0);
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
        collector.VisitInstanceID(entry.second.m_Texture.GetInstanceID(), 0);
}

// --- Immediate drawing ---

bool Material::SetPassChecked(int32_t passIndex) const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return false;
    const Corvan::RuntimeShader& tree = *shader->GetRuntimeShader();
    if (tree.GetSubShaderCount() == 0)
        return false;
    const Corvan::SubShader& subShader = tree.GetSubShader(0);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return false;
    const uint8_t required = GetPassRequirementBits(*subShader.GetPass(passIndex));
    // Passes when every required bit is available. A pass needing bit 0 with feature bits 0 gives
    // 1 & ~0 = 1 and is refused; with feature bits 0xFF the result is 0 and it is accepted.
    return (required & ~GetQualityFeatureBits()) == 0;
}

bool Material::SetPassFromScript(int32_t passIndex)
{
    const int32_t passCount = GetPassCount();
    if (passIndex < 0 || passIndex >= passCount)
    {
        char message[1024];
        std::snprintf(message, sizeof(message),
                      "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", passIndex,
                      GetName(), passCount);
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    // A pass refused for quality fails without a log message, and the immediate-mode state keeps
    // its earlier contents.
    if (!SetPassChecked(passIndex))
        return false;
    ImmediateModeState& state = GetImmediateModeState();
    state.material = GetInstanceID();
    Shader* shader = GetShader();
    state.shader = shader != nullptr ? shader->GetInstanceID() : 0;
    // Stored even when null, so a failed bind replaces the result of the previous pass.
    state.passResult = SetPass(passIndex, GetGlobalShaderPassContext(), 0);
    return state.passResult != nullptr;
}
} // namespace Mirel
