#pragma once

// A terrain's splat materials: one pass material per four splat layers (the first pass, then
// add passes) for near patches, and one base-map material for far ones.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Terrain/Terrain.h"

#include <cstdint>
#include <string>

class Shader;
class SplatDatabase;
namespace Mirel
{
class Material;
}

// Owned by a registered terrain component. Materials are made here, hidden, and destroyed by
// ClearMaterials; Update runs once a frame for every visible terrain, so template edits show within
// a frame (properties are copied from the template only when its checksum or shader changed; the
// layer properties are set every time). Main thread.
class SplatMaterials
{
public:
    static constexpr int32_t kMaxPasses = 8;

    SplatMaterials(int32_t terrainData, int32_t materialTemplate, const TerrainShaderNames& names,
                   const ColorRGBA32& legacySpecular, float legacyShininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void SetTerrainData(int32_t terrainData);
    void SetTemplate(int32_t materialTemplate, const TerrainShaderNames& names);
    void Update();
    // Pass materials 0, 1, ... up to the first missing one.
    void CollectPassMaterials(dynamic_array<Mirel::Material*>& out) const;
    Mirel::Material* GetBaseMapMaterial() const { return m_BaseMapMaterial; }
    Mirel::Material* GetPassMaterial(int32_t index) const { return m_PassMaterials[index]; }
    void ClearMaterials();
    // The splat database's base map, regenerated when dirty.
    void UpdateBaseMapIfDirty();

private:
    void FindShaders();
    SplatDatabase* GetDatabase() const;
    void UpdatePassMaterials(Mirel::Material* source, bool noTemplate);
    void UpdateBaseMapMaterial(Mirel::Material* source, bool noTemplate);
    Mirel::Material* GetTemplateMaterial() const;

    int32_t m_TerrainData;
    int32_t m_Template;
    uint32_t m_TemplateChecksum = 0xFFFFFFFFu;
    int32_t m_TemplateShader = 0;
    std::string m_FirstPassName;
    std::string m_AddPassName;
    std::string m_BaseMapName;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Mirel::Material* m_PassMaterials[kMaxPasses] = {};
    Mirel::Material* m_BaseMapMaterial = nullptr;
};
