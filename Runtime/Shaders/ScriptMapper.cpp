/*
 * Turns shader names into shaders. The stored table runs from reference to name, and
 * RebuildNameIndex derives the reverse index from it; reading, remapping and AddShader each end in
 * a rebuild, because lookups read the index alone. A lookup goes from FindShaderInGlobalMap to
 * FindShader, which asks FindShaderInMap for the name as given and, when that gives nothing, for
 * the current name of an old built-in one. References are resolved during the lookup, so an entry
 * whose object is absent is passed over and stays in the table.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>

namespace
{
// Hidden, never saved, never unloaded: the engine's own objects, taken only when nothing else is.
constexpr uint32_t kHiddenEngineObject = 61;
constexpr uint32_t kPreloadShadersMetaFlags = 1;

// One row of the translation table. Both pointers are to string literals, so a name handed out
// from here needs no freeing and stays valid for the whole run.
struct LegacyName
{
    const char* oldName;
    const char* newName;
};

// Old built-in names and the names their shaders carry now. Some old names begin with a space.
constexpr LegacyName kLegacyShaderNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// A row added or removed must change this count as well, or the build stops.
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 78);

// The id may belong to an object of another class, so the class is checked before the cast. A
// missing object and one of the wrong class both give null.
Shader* ResolveShader(const PPtr<Shader>& reference)
{
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}
} // namespace

// Translates one step and does not look the result up again. The match covers the whole string,
// leading space included: " Glossy" gives "Legacy Shaders/Specular", while "Glossy" has no row and
// gives null.
const char* LegacyShaderNameToCurrent(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const LegacyName& entry : kLegacyShaderNames)
    {
        if (std::strcmp(entry.oldName, name) == 0)
            return entry.newName;
    }
    return nullptr;
}

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        // Every stored entry in order; the first of a reference is the one kept.
        std::multimap<PPtr<Shader>, core::string, ShaderReferenceLess> stored;
        transfer.Transfer(stored, "m_ObjectToName");
        objectToName.clear();
        // try_emplace leaves a key that is already there alone, so stored entries (7, "A") and
        // then (7, "B") end as 7 with "A".
        for (auto& [reference, name] : stored)
            objectToName.try_emplace(reference, std::move(name));
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Keys are constant in a map, which the plain map remap therefore only visits: each entry
        // moves to its new reference here.
        ShaderObjectToNameMap remapped;
        for (auto& [reference, name] : objectToName)
        {
            // The transfer rewrites this copy; the key inside the map stays as it was, so the
            // map's order holds while the loop walks it.
            PPtr<Shader> key = reference;
            transfer.Transfer(key, "first");
            // When two old references become the same new one, the entry that came first in the
            // old order keeps its name and the other is dropped.
            remapped.try_emplace(key, std::move(name));
        }
        objectToName.swap(remapped);
    }
    else
        transfer.Transfer(objectToName, "m_ObjectToName");
}

bool ScriptMapper::NameLess::operator()(const core::string& a, const core::string& b) const
{
    // This order also decides which names are equal in the index: neither may sort before the
    // other. "diffuse" and "Diffuse" are therefore separate keys.
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

ScriptMapper::ScriptMapper(MemoryLabel label) : GlobalGameManager(label) {}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The test uses the value m_PreloadShaders has on entry. Its own field comes after the map in
    // the stream, so a value being read does not affect whether the map is read in the same pass.
    const bool skipShaders = (transfer.GetFlags() & kSkipUnpreloadedShadersOption) != 0 && !m_PreloadShaders;
    if (!skipShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    // A plain flag holds no reference, so a remap has nothing to do with it.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders", kPreloadShadersMetaFlags);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        // With the shaders skipped the table was not touched, and the index still matches it.
        if (!skipShaders)
            RebuildNameIndex();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ScriptMapper)

void ScriptMapper::RebuildNameIndex()
{
    m_NameIndex.clear();
    // Two shaders may declare one name, hence a multimap. The table is sorted by instance id and
    // equal names keep their insertion order, so entries of one name stand in the index by
    // ascending id; the choice in FindShaderInMap depends on that order.
    for (const auto& [reference, name] : m_Shaders.objectToName)
        m_NameIndex.emplace(name, reference);
}

void ScriptMapper::AddShader(Shader& shader, const core::string& name)
{
    // The table has one entry for each instance id, so a shader that is already there gets its
    // name replaced.
    m_Shaders.objectToName.insert_or_assign(PPtr<Shader>(shader.GetInstanceID()), name);
    // The index may still hold the shader under its former name, so it is built again whole; the
    // cost of one call grows with the size of the table.
    RebuildNameIndex();
}

Shader* ScriptMapper::FindShaderInMap(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    Shader* found = nullptr;
    const auto [first, last] = m_NameIndex.equal_range(core::string(name));
    for (auto it = first; it != last; ++it)
    {
        // An entry can outlive its object or refer to one that is not loaded; it must not hide a
        // later entry of the same name that does resolve.
        Shader* shader = ResolveShader(it->second);
        if (shader == nullptr)
            continue;
        // All bits of 61 must be set to count as an engine object; a shader with just some of them
        // is an ordinary one. For engine E, then ordinary A, then ordinary B, E is taken because
        // nothing is there yet, A replaces it and B replaces A. For A and then E, A stays.
        if (found == nullptr || (shader->GetHideFlags() & kHiddenEngineObject) != kHiddenEngineObject)
            found = shader;
    }
    return found;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    // The name as given goes first, so a project shader that itself declares an old built-in name
    // wins over the translation.
    if (Shader* shader = FindShaderInMap(name))
        return shader;
    const char* current = LegacyShaderNameToCurrent(name);
    return current != nullptr ? FindShaderInMap(current) : nullptr;
}

ScriptMapper* GetScriptMapperManager()
{
    Object* manager = GetScriptMapper();
    // The manager arrives as a plain Object, so its class is checked before the cast; callers must
    // be ready for null.
    return manager != nullptr && IsDerivedFrom(*manager, ScriptMapper::kClassID) ? static_cast<ScriptMapper*>(manager)
                                                                                 : nullptr;
}

Shader* ScriptMapper::FindShaderInGlobalMap(const char* name)
{
    const ScriptMapper* mapper = GetScriptMapperManager();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}
