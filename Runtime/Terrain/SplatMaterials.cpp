/*
 * Builds and refreshes the materials a terrain is drawn with: one pass material per group of four
 * splat layers, and one material that shows the blended base map. Update is the centre: it
 * compares the template's shader and checksum with those recorded last time, rebuilds or copies as
 * needed, then binds the splat database's textures and layer values. Terrain data and template are
 * held as instance ids and looked up again at each use, so one that is gone reads as null. The
 * materials belong to this class and are destroyed by ClearMaterials or when Update no longer
 * needs them.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MirelPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;

// Property names of one layer slot within a pass. The slot is the layer's place among the pass's
// four, not in the terrain: layer 6 is drawn by pass 1 with the names of slot 2.
struct LayerNames
{
    FastPropertyName splat;
    FastPropertyName normal;
    FastPropertyName specular;
    FastPropertyName metallic;
    FastPropertyName smoothness;
};

// Interned on first use: the registry is running by the time a terrain registers.
struct PropertyNames
{
    FastPropertyName control{"_Control"};
    FastPropertyName specColor{"_SpecColor"};
    FastPropertyName shininess{"_Shininess"};
    FastPropertyName specularTex{"_SpecularTex"};
    FastPropertyName metallicTex{"_MetallicTex"};
    FastPropertyName mainTex{"_MainTex"};
    LayerNames layers[4] = {
        {FastPropertyName("_Splat0"), FastPropertyName("_Normal0"), FastPropertyName("_Specular0"),
         FastPropertyName("_Metallic0"), FastPropertyName("_Smoothness0")},
        {FastPropertyName("_Splat1"), FastPropertyName("_Normal1"), FastPropertyName("_Specular1"),
         FastPropertyName("_Metallic1"), FastPropertyName("_Smoothness1")},
        {FastPropertyName("_Splat2"), FastPropertyName("_Normal2"), FastPropertyName("_Specular2"),
         FastPropertyName("_Metallic2"), FastPropertyName("_Smoothness2")},
        {FastPropertyName("_Splat3"), FastPropertyName("_Normal3"), FastPropertyName("_Specular3"),
         FastPropertyName("_Metallic3"), FastPropertyName("_Smoothness3")},
    };
};

const PropertyNames& Names()
{
    // A function-local static, so the names are built at the first call rather than at program
    // start.
    static const PropertyNames names;
    return names;
}

Shader* FindShaderByName(const char* name)
{
    // When a manager exists its answer is final, even null; the global map is asked only when
    // there is no manager.
    if (ScriptMapper* mapper = GetScriptMapperManager())
        return mapper->FindShader(name);
    return ScriptMapper::FindShaderInGlobalMap(name);
}

Texture2D* ResolveTexture(const PPtr<Texture2D>& texture)
{
    // The class is checked before the cast, so an id that names some other kind of object gives
    // null, just as a missing one does.
    Object* object = DereferenceInstanceID(texture.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Texture2D::kClassID) ? static_cast<Texture2D*>(object) : nullptr;
}

// Takes the slot by reference and leaves it null, so a second call does nothing and the update
// methods see the slot as one to fill again.
void DestroyMaterial(Mirel::Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}

// Null for a null shader, which callers must expect. The caller owns the result and releases it
// through DestroyMaterial.
Mirel::Material* MakeMaterial(Shader* shader)
{
    if (shader == nullptr)
        return nullptr;
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, kHiddenRuntimeObject);
    if (material != nullptr)
        material->SetName(shader->GetName());
    return material;
}

// A property the material lacks is skipped, which lets the same update code serve shaders with
// different property sets. A null texture is passed on and so clears the binding.
void SetTextureIfPresent(Mirel::Material& material, const FastPropertyName& name, Texture* texture)
{
    if (material.HasProperty(name.index))
        material.SetTexture(name.index, texture);
}

void SetFloatIfPresent(Mirel::Material& material, const FastPropertyName& name, float value)
{
    if (material.HasProperty(name.index))
        material.SetFloat(name.index, value);
}

void SetVectorIfPresent(Mirel::Material& material, const FastPropertyName& name, const float value[4])
{
    if (material.HasProperty(name.index))
        material.SetVector(name.index, value);
}

void SetLegacySpecular(Mirel::Material& material, const ColorRGBA32& specular, float shininess)
{
    // Bytes are scaled to 0..1: 255 becomes 1.0 and 51 becomes 0.2.
    const float colour[4] = {float(specular.r) / 255.0f, float(specular.g) / 255.0f, float(specular.b) / 255.0f,
                             float(specular.a) / 255.0f};
    SetVectorIfPresent(material, Names().specColor, colour);
    SetFloatIfPresent(material, Names().shininess, shininess);
}
} // namespace

SplatMaterials::SplatMaterials(int32_t terrainData, int32_t materialTemplate, const TerrainShaderNames& names,
                               const ColorRGBA32& legacySpecular, float legacyShininess)
    : m_TerrainData(terrainData),
      m_Template(materialTemplate),
      m_FirstPassName(names.firstPass),
      m_AddPassName(names.addPass),
      m_BaseMapName(names.baseMap),
      m_LegacySpecular(legacySpecular),
      m_LegacyShininess(legacyShininess)
{
    FindShaders();
    Update();
}

SplatMaterials::~SplatMaterials()
{
    ClearMaterials();
}

// The database lives inside the terrain data, so the pointer is fetched anew by each method and
// not kept between calls.
SplatDatabase* SplatMaterials::GetDatabase() const
{
    Object* object = DereferenceInstanceID(m_TerrainData);
    return object != nullptr && IsDerivedFrom(*object, TerrainData::kClassID)
               ? &static_cast<TerrainData*>(object)->GetSplatDatabase()
               : nullptr;
}

Mirel::Material* SplatMaterials::GetTemplateMaterial() const
{
    Object* object = DereferenceInstanceID(m_Template);
    return object != nullptr && IsDerivedFrom(*object, Mirel::Material::kClassID) ? static_cast<Mirel::Material*>(object)
                                                                                   : nullptr;
}

void SplatMaterials::SetTerrainData(int32_t terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    // The materials are kept; Update rebinds them to the new data and adds or drops passes to
    // match its alpha textures.
    Update();
}

void SplatMaterials::SetTemplate(int32_t materialTemplate, const TerrainShaderNames& names)
{
    // The names count as well as the id, because FindShaders falls back on them when the template
    // or its shader's dependencies give nothing.
    if (materialTemplate == m_Template && m_FirstPassName == names.firstPass && m_AddPassName == names.addPass &&
        m_BaseMapName == names.baseMap)
        return;
    m_Template = materialTemplate;
    m_FirstPassName = names.firstPass;
    m_AddPassName = names.addPass;
    m_BaseMapName = names.baseMap;
    // Pass materials are created only in empty slots, so those made from the old shaders must go
    // before new shaders can take effect.
    ClearMaterials();
    // Needed here although Update can look up shaders too: ClearMaterials has set the recorded
    // shader id to 0, which equals the id used for no template, so Update would then skip the
    // lookup.
    FindShaders();
    Update();
}

// The first pass shader is settled first, from the template or else by name, because the other two
// are sought among its dependencies before their own names are tried.
void SplatMaterials::FindShaders()
{
    const Mirel::Material* templateMaterial = GetTemplateMaterial();
    m_FirstPassShader = templateMaterial != nullptr ? templateMaterial->GetShader() : nullptr;
    if (m_FirstPassShader == nullptr)
        m_FirstPassShader = FindShaderByName(m_FirstPassName.c_str());
    m_AddPassShader = m_FirstPassShader != nullptr ? m_FirstPassShader->FindDependencyShader("AddPassShader") : nullptr;
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindShaderByName(m_AddPassName.c_str());
    m_BaseMapShader = m_FirstPassShader != nullptr ? m_FirstPassShader->FindDependencyShader("BaseMapShader") : nullptr;
    if (m_BaseMapShader == nullptr)
        m_BaseMapShader = FindShaderByName(m_BaseMapName.c_str());
    bool fellBack = false;
    // Iterates over the addresses of the members so that the fallback is stored in them. A shader
    // stays null if Diffuse is not found either, and then no material is made from it.
    for (Shader** shader : {&m_FirstPassShader, &m_AddPassShader, &m_BaseMapShader})
    {
        if (*shader == nullptr)
        {
            *shader = FindShaderByName("Diffuse");
            fellBack = true;
        }
    }
    // Shared by all instances, so the error is logged once per run however many terrains fall
    // back.
    static bool s_Reported = false;
    if (fellBack && !s_Reported)
    {
        s_Reported = true;
        MIREL_LOG_ERROR("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                        "in Graphics settings.");
    }
}

void SplatMaterials::ClearMaterials()
{
    for (Mirel::Material*& material : m_PassMaterials)
        DestroyMaterial(material);
    DestroyMaterial(m_BaseMapMaterial);
    // Forgets the recorded template state, so the next Update counts any template with a non-zero
    // shader id as changed.
    m_TemplateChecksum = 0xFFFFFFFFu;
    m_TemplateShader = 0;
}

// Appends to the list without emptying it and stops at the first empty slot, so the result is an
// unbroken run from pass 0. The materials remain owned here and may be destroyed by a later
// Update.
void SplatMaterials::CollectPassMaterials(dynamic_array<Mirel::Material*>& out) const
{
    for (Mirel::Material* material : m_PassMaterials)
    {
        if (material == nullptr)
            break;
        out.push_back(material);
    }
}

void SplatMaterials::UpdateBaseMapIfDirty()
{
    if (SplatDatabase* database = GetDatabase())
        database->UpdateBaseMapIfDirty();
}

void SplatMaterials::Update()
{
    Mirel::Material* templateMaterial = GetTemplateMaterial();
    const uint32_t checksum = templateMaterial != nullptr ? templateMaterial->ComputeCRC() : 0;
    const int32_t shader = templateMaterial != nullptr ? templateMaterial->GetShaderInstanceID() : 0;
    bool changed = false;
    // With the same shader the materials are kept and the template's properties are copied again
    // only if the checksum moved. A different shader means new materials, since each is created
    // from a particular shader.
    if (shader == m_TemplateShader)
        changed = checksum != m_TemplateChecksum;
    else
    {
        ClearMaterials();
        FindShaders();
        changed = true;
    }
    // A null source means there is nothing to copy, either because the template is unchanged or
    // because there is none; the separate flag tells the two apart.
    Mirel::Material* source = changed ? templateMaterial : nullptr;
    // The pass materials come first: the base map material picks its second texture by the
    // properties they have.
    UpdatePassMaterials(source, templateMaterial == nullptr);
    UpdateBaseMapMaterial(source, templateMaterial == nullptr);
    if (SplatDatabase* database = GetDatabase())
    {
        bool smoothness = false;
        bool metallic = false;
        for (Mirel::Material* material : m_PassMaterials)
        {
            if (material == nullptr)
                continue;
            // Slot 0 stands for all four slots. One pass that has the property is enough for the
            // database to be told it is required.
            smoothness = smoothness || material->HasProperty(Names().layers[0].smoothness.index);
            metallic = metallic || material->HasProperty(Names().layers[0].metallic.index);
        }
        database->SetMaterialRequiresSmoothness(smoothness);
        database->SetMaterialRequiresMetallic(metallic);
    }
    // Recorded last because ClearMaterials, called above when the shader changed, resets both
    // values.
    m_TemplateChecksum = checksum;
    m_TemplateShader = shader;
}

void SplatMaterials::UpdatePassMaterials(Mirel::Material* source, bool noTemplate)
{
    SplatDatabase* database = GetDatabase();
    // One pass per alpha texture, and at least one even with none. Five layers need two alpha
    // textures, hence two passes.
    const int32_t passes = database != nullptr ? std::max(1, database->GetAlphaTextureCount()) : 1;
    const PropertyNames& names = Names();
    // Visits every slot, not just those in use, so that passes left over from a larger layer count
    // are destroyed.
    for (int32_t i = 0; i < kMaxPasses; ++i)
    {
        Mirel::Material*& material = m_PassMaterials[i];
        if (i >= passes)
        {
            DestroyMaterial(material);
            continue;
        }
        if (material == nullptr)
        {
            material = MakeMaterial(i == 0 ? m_FirstPassShader : m_AddPassShader);
            if (material == nullptr)
                continue;
            // Drawn in pass order: each add pass after the one before it.
            material->SetRenderQueue(material->GetActualRenderQueue() + i);
        }
        if (source != nullptr)
        {
            // The queue given at creation keeps the passes in order, so it is read before the copy
            // and put back afterwards. The terrain's own values are written after the copy too,
            // and so win over the template's.
            const int32_t queue = material->GetCustomRenderQueue();
            material->CopyPropertiesFromMaterial(*source);
            material->SetRenderQueue(queue);
        }
        if (database != nullptr)
        {
            SetTextureIfPresent(*material, names.mainTex, database->GetBaseMap());
            SetTextureIfPresent(*material, names.control, database->GetAlphaTexture(i));
            bool normalMap = false;
            // A database was found, so the id has already resolved to terrain data; the unchecked
            // cast relies on that.
            const Vector3f size = static_cast<TerrainData*>(DereferenceInstanceID(m_TerrainData))->GetHeightmap().GetSize();
            const dynamic_array<SplatPrototype>& layers = database->GetSplatPrototypes();
            for (int32_t j = 0; j < 4; ++j)
            {
                const LayerNames& layerNames = names.layers[j];
                // Slot j of pass i holds layer 4 * i + j: pass 1, slot 2 is layer 6.
                const size_t index = size_t(4 * i + j);
                if (index < layers.size())
                {
                    const SplatPrototype& layer = layers[index];
                    Texture2D* texture = ResolveTexture(layer.texture);
                    Texture2D* normal = ResolveTexture(layer.normalMap);
                    normalMap = normalMap || normal != nullptr;
                    if (material->HasProperty(layerNames.splat.index))
                    {
                        material->SetTexture(layerNames.splat.index, texture);
                        // Tile sizes are in terrain units, the shader's scale in repeats over the
                        // whole terrain: 600 units with a tile of 15 give 40 repeats, and an
                        // offset of 7.5 becomes 0.5. The tile's y runs along the terrain's z.
                        const float scale[2] = {size.x / layer.tileSize.x, size.z / layer.tileSize.y};
                        const float offset[2] = {layer.tileOffset.x / layer.tileSize.x,
                                                 layer.tileOffset.y / layer.tileSize.y};
                        material->SetTextureScaleOffset(layerNames.splat.index, scale, offset);
                    }
                    SetTextureIfPresent(*material, layerNames.normal, normal);
                    // The w component holds the metallic value, which has a property of its own,
                    // so 0 is sent in its place.
                    const float specular[4] = {layer.specularMetallic.x, layer.specularMetallic.y,
                                               layer.specularMetallic.z, 0.0f};
                    SetVectorIfPresent(*material, layerNames.specular, specular);
                    SetFloatIfPresent(*material, layerNames.metallic, layer.specularMetallic.w);
                    // A texture whose format has alpha gets smoothness 1 whatever the layer
                    // stores; the stored value is used when the format has none or the texture is
                    // missing.
                    const bool alphaSmoothness = texture != nullptr && HasAlphaTextureFormat(texture->GetFormat());
                    SetFloatIfPresent(*material, layerNames.smoothness, alphaSmoothness ? 1.0f : layer.smoothness);
                }
                else
                {
                    // Materials are reused between updates, so slots past the last layer are
                    // cleared or they would go on showing a removed layer. With five layers, pass
                    // 1 clears slots 1 to 3.
                    SetTextureIfPresent(*material, layerNames.splat, nullptr);
                    SetTextureIfPresent(*material, layerNames.normal, nullptr);
                    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    SetVectorIfPresent(*material, layerNames.specular, zero);
                    SetFloatIfPresent(*material, layerNames.metallic, 0.0f);
                }
            }
            // Decided per pass: one normal map among its layers turns the keyword on. It is turned
            // off explicitly because the material may still carry it from an earlier update or the
            // template.
            if (normalMap)
                material->EnableKeyword("_TERRAIN_NORMAL_MAP");
            else
                material->DisableKeyword("_TERRAIN_NORMAL_MAP");
        }
        else
        {
            // Without terrain data only pass 0 remains, and its textures are unbound so that it no
            // longer refers to the previous terrain's maps.
            SetTextureIfPresent(*material, names.mainTex, nullptr);
            SetTextureIfPresent(*material, names.control, nullptr);
            for (const LayerNames& layerNames : names.layers)
            {
                SetTextureIfPresent(*material, layerNames.splat, nullptr);
                SetTextureIfPresent(*material, layerNames.normal, nullptr);
            }
        }
        if (noTemplate)
            SetLegacySpecular(*material, m_LegacySpecular, m_LegacyShininess);
    }
}

void SplatMaterials::UpdateBaseMapMaterial(Mirel::Material* source, bool noTemplate)
{
    SplatDatabase* database = GetDatabase();
    // Unlike the first pass, this material does not outlive its terrain data, as it has nothing to
    // show without a base map.
    if (database == nullptr || m_BaseMapShader == nullptr)
    {
        DestroyMaterial(m_BaseMapMaterial);
        return;
    }
    if (m_BaseMapMaterial == nullptr)
        m_BaseMapMaterial = MakeMaterial(m_BaseMapShader);
    if (m_BaseMapMaterial == nullptr)
        return;
    const PropertyNames& names = Names();
    bool metallic = false;
    for (Mirel::Material* material : m_PassMaterials)
        metallic = metallic || (material != nullptr && material->HasProperty(names.layers[0].metallic.index));
    // The same map is bound under either name; the pass shaders decide which one applies.
    const FastPropertyName& second = metallic ? names.metallicTex : names.specularTex;
    if (source != nullptr)
    {
        m_BaseMapMaterial->CopyPropertiesFromMaterial(*source);
        MirelPropertySheet& saved = m_BaseMapMaterial->GetSavedProperties();
        // The copied properties may lack entries for these two textures, so default ones are added
        // before the maps are set; entries already there are left alone.
        for (const FastPropertyName* name : {&names.mainTex, &second})
            if (saved.m_TexEnvs.find(name->index) == saved.m_TexEnvs.end())
                saved.m_TexEnvs.emplace(name->index, MirelTexEnv());
    }
    // GetBaseMap goes first because it may regenerate the maps after a colour space change; the
    // metallic map is fetched only after that.
    SetTextureIfPresent(*m_BaseMapMaterial, names.mainTex, database->GetBaseMap());
    SetTextureIfPresent(*m_BaseMapMaterial, second, database->GetMetallicMap());
    if (noTemplate)
        SetLegacySpecular(*m_BaseMapMaterial, m_LegacySpecular, m_LegacyShininess);
}
