#pragma once

// The detail half of a terrain asset as stored: the detail patches with their per-layer object
// counts, the detail prototypes, the waving-grass settings, and (inside the same record) the tree
// lists; with the load-time refusal of patch counts that disagree with the layers they name, the
// run-time source mesh of each prototype, the atlas of their textures and the seeded patch meshes.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"

#include <cstdint>
#include <vector>

class GameObject;
class Mesh;
class TerrainData;
class Texture2D;
class TreeDatabase;

// One detail patch: its bounds, the prototype index of each layer it uses, and per layer
// samples^2 object counts (layer i from i * samples^2, row after row).
struct DetailPatch
{
    MIREL_DECLARE_SERIALIZE(DetailPatch)
    // The bounds and two empty lists.
    static constexpr uint64_t kMinimumStoredSize = 32;

    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;
    // Not stored: the patch's meshes must be rebuilt.
    bool dirty = false;
};

// The run-time source of one detail prototype's objects; empty when the prototype is unusable.
struct DetailSourceMesh
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    void Clear();
};

// A grass or detail-mesh kind; the defaults are those of a new prototype, kept for fields a
// stored record lacks.
struct DetailPrototype
{
    MIREL_DECLARE_SERIALIZE(DetailPrototype)
    // Two references, six floats, two colours, a float and two ints.
    static constexpr uint64_t kMinimumStoredSize = 92;

    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;
};

// The stored detail record of one terrain data; its record also carries the tree lists of the
// same asset's tree database. Owned by its terrain data; main thread, except the transfers and
// PrepareAfterLoadThreaded (the loading thread, on an asset no other thread sees yet).
class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    // Deletes an atlas packed on the loading thread that the main thread never took over.
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    MIREL_DECLARE_SERIALIZE(DetailDatabase)

    // Patch (x, z) is GetPatches()[z * GetPatchCount() + x].
    const std::vector<DetailPatch>& GetPatches() const { return m_Patches; }
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    const dynamic_array<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    dynamic_array<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    int32_t GetPatchCount() const { return m_PatchCount; }
    int32_t GetPatchSamples() const { return m_PatchSamples; }
    const dynamic_array<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    const dynamic_array<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }
    dynamic_array<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }

    // After load, before anything is sized by the stored counts: a patch list that is not
    // patch count^2 long, or a patch whose object counts are not its layers x samples^2, is
    // refused with an error against the owner (the patches are emptied, the patch count becomes
    // 0); the prototypes stay.
    void RefuseDisagreeingPatches();

    // Empty patches of the given layout (authoring code and tests fill them).
    void SetResolution(int32_t patchCount, int32_t patchSamples);

    // Detail render modes, each drawn with its own material.
    enum RenderMode
    {
        kBillboardMode = 0,
        kVertexLitMode = 1,
        kGrassMode = 2,
    };
    // The vertices one patch mesh of one mode may hold, so every 16-bit index fits.
    static constexpr int32_t kMaxPatchVertices = 65000;

    // Destroys the atlas.
    void Cleanup();
    // Loading thread: marks the prototypes dirty and packs the preloaded atlas textures.
    void PrepareAfterLoadThreaded();
    // Loading thread: when every preloaded atlas texture is alive or already read, they are packed
    // into a new atlas without an id and without upload, kept with their rectangles for
    // RefreshPrototypes; otherwise nothing (the main thread packs the atlas).
    void BuildAtlasFromPreloadedData();
    // Whether an atlas packed on the loading thread waits for RefreshPrototypes.
    bool HasPreloadedAtlas() const { return m_PreloadedAtlas != nullptr; }
    void InitializeAfterLoad() { RefreshPrototypes(); }
    void SetPrototypesDirty() { m_PrototypesDirty = true; }
    void UpdateIfDirty()
    {
        if (m_PrototypesDirty)
            RefreshPrototypes();
    }
    // The prototypes' source meshes, and their textures packed into the atlas (UVs remapped); an
    // atlas packed on the loading thread is taken over (id, upload) with its rectangles instead.
    void RefreshPrototypes();
    // Removes patch layers whose prototype index is out of range, one error per index.
    void CheckConsistency();
    Texture2D* GetAtlas() const;
    const std::vector<DetailSourceMesh>& GetSourceMeshes() const { return m_SourceMeshes; }
    bool IsPatchEmpty(int32_t x, int32_t z) const;
    bool IsPatchDirty(int32_t x, int32_t z) const;
    // The combined objects of one patch for one render mode, placed by a generator seeded from
    // each sample cell (the same patch always gives the same mesh), in terrain-local space; null
    // when there is nothing to draw. Density is clamped to [0, 1] (not a number: 0). A patch
    // whose counts disagree with its layers gives no mesh.
    Mesh* CreatePatchMesh(int32_t x, int32_t z, const Vector3f& size, int32_t mode, float density);
    // Vertices and indices a patch mesh takes, the vertices held to the limit (with a warning).
    void CountPatchVertices(const DetailPatch& patch, int32_t mode, float density, int32_t& vertices,
                            int32_t& indices) const;

private:
    void SetupPrototypeMeshes(std::vector<Texture2D*>& textures);
    static void PackAtlas(Texture2D& atlas, const std::vector<Texture2D*>& textures, Rectf* rects, bool upload);
    void RemapPrototypeUVs(const Rectf* rects, size_t count);
    void DropPreloadedAtlas();
    void GeneratePatchMesh(Mesh& mesh, int32_t x, int32_t z, const Vector3f& size, int32_t mode, float density,
                           int32_t vertices, int32_t indices);
    bool PatchAgreesWithLayers(const DetailPatch& patch) const;

    TerrainData* m_Owner;
    TreeDatabase* m_Trees;
    // Patches hold lists of their own, so they are not copied bytewise.
    std::vector<DetailPatch> m_Patches;
    dynamic_array<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    dynamic_array<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    dynamic_array<PPtr<Texture2D>> m_PreloadTextureAtlasData;

    bool m_PrototypesDirty = true;
    KeptObject<Texture2D> m_Atlas;
    // Packed on the loading thread: no id until RefreshPrototypes takes it over.
    Texture2D* m_PreloadedAtlas = nullptr;
    dynamic_array<Rectf> m_PreloadedRects;
    std::vector<DetailSourceMesh> m_SourceMeshes;
};
