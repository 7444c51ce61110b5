#pragma once

// The texture half of a terrain asset as stored: the splat layers (their textures, tiling and
// surface values), the alpha textures that blend them, and the alpha and base map resolutions.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

class TerrainData;
class Texture2D;

// One splat layer: its texture and normal map, tiling and surface values.
struct SplatPrototype
{
    MIREL_DECLARE_SERIALIZE(SplatPrototype)
    // Two references, two Vector2f, a Vector4f and a float.
    static constexpr uint64_t kMinimumStoredSize = 60;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
    Vector4f specularMetallic = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float smoothness = 0.0f;
};

// The stored splat record of one terrain data. Owned by its terrain data; main thread (filled
// on the loading thread).
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner);
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    MIREL_DECLARE_SERIALIZE(SplatDatabase)

    TerrainData* GetOwner() const { return m_Owner; }
    const dynamic_array<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    dynamic_array<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const dynamic_array<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    dynamic_array<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    int32_t GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetAlphamapResolution(int32_t resolution) { m_AlphamapResolution = resolution; }
    int32_t GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetBaseMapResolution(int32_t resolution) { m_BaseMapResolution = resolution; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    bool GetMaterialRequiresMetallic() const { return m_MaterialRequiresMetallic; }
    bool GetMaterialRequiresSmoothness() const { return m_MaterialRequiresSmoothness; }

private:
    TerrainData* m_Owner;
    dynamic_array<SplatPrototype> m_Splats;
    dynamic_array<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    int32_t m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
};
