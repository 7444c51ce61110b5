// The run-time half of the detail database: prototype source meshes, the texture atlas, the
// consistency check of patch layers and the seeded patch meshes.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;
// Both ways of making the atlas, on the loading thread and in RefreshPrototypes, must use the same
// format to end up with the same pixels.
constexpr int32_t kAtlasFormatARGB32 = 5;
constexpr int32_t kWrapClamp = 1;

// Ordered dither: the fraction of an object a cell of a thinned patch still gets.
constexpr uint8_t kBayer[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64},  {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},  {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},  {43, 27, 39, 23, 42, 26, 38, 22},
};

// The pattern repeats every 8 cells in both directions. The result runs from 0.5/64 = 0.0078 to
// 63.5/64 = 0.9922, so it never reaches 0 or 1.
float Dither(int32_t column, int32_t row)
{
    return (float(kBayer[column & 7][row & 7]) - 0.5f) * 0.015625f;
}

// Adds the dither and cuts to a whole number. Two objects at density 0.3 make 0.6: cell (0, 0)
// adds 0.0078 and gets none, cell (0, 3) adds 0.945 and gets one. Over a whole 8 by 8 block 38 of
// 64 cells get one, close to 0.6 each. Whole counts pass unchanged, since the dither stays below
// 1.
int32_t ObjectsOf(float scaledCount, int32_t column, int32_t row)
{
    const float count = scaledCount + Dither(column, row);
    return count >= 1.0f ? int32_t(count) : 0;
}

// Not a number counts as none; above 1 as full.
float ClampDensity(float density)
{
    // A comparison with NaN is false, so it falls through to 0; std::clamp would hand it on.
    return density > 0.0f ? std::min(density, 1.0f) : 0.0f;
}

// The generator of one sample cell, so a patch gives the same objects in whatever order it is
// built.
struct CellRandom
{
    uint32_t s0, s1, s2, s3;

    // Spreads one seed over four words. A seed of 0 still gives s1 = 1, so the state is never all
    // zeros, from which Next could produce nothing but zeros.
    explicit CellRandom(uint32_t seed)
    {
        s0 = seed;
        s1 = s0 * 1812433253u + 1u;
        s2 = s1 * 1812433253u + 1u;
        s3 = s2 * 1812433253u + 1u;
    }
    // A xorshift step over 128 bits of state. Each call advances the state, so the number and
    // order of draws decide every later value of the cell.
    uint32_t Next()
    {
        const uint32_t q = s0 ^ (s0 << 11);
        s0 = s1;
        s1 = s2;
        s2 = s3;
        s3 = s3 ^ (s3 >> 19) ^ q ^ (q >> 8);
        return s3;
    }
    // Keeps the low 23 bits, which a float holds exactly, and divides by 2^23: the result is at
    // least 0 and below 1.
    float NextFraction() { return float(Next() & 0x7FFFFFu) * (1.0f / 8388608.0f); }
};

// Rounds to the nearest byte, so 0.5 becomes 128. The clamp must come first, because converting an
// out-of-range float to an integer is undefined.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

const FastPropertyName& MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// Null for an id that resolves to nothing or to an object of another class; the class check is
// what makes the cast valid. T and classID must name the same class.
template <class T>
T* Resolve(int32_t instanceID, ClassID classID)
{
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && IsDerivedFrom(*object, classID) ? static_cast<T*>(object) : nullptr;
}
} // namespace

void DetailSourceMesh::Clear()
{
    vertices.clear();
    normals.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

// Replaces every patch with an empty one, even when the resolution doesn't change. Negative sizes
// become 0, and the product is taken in size_t so that it can't overflow an int.
void DetailDatabase::SetResolution(int32_t patchCount, int32_t patchSamples)
{
    m_PatchCount = std::max(patchCount, 0);
    m_PatchSamples = std::max(patchSamples, 0);
    m_Patches.assign(size_t(m_PatchCount) * size_t(m_PatchCount), DetailPatch());
}

Texture2D* DetailDatabase::GetAtlas() const
{
    return m_Atlas.Get();
}

// This body frees only the atlas that was never handed over; the one in m_Atlas is destroyed by
// Cleanup.
DetailDatabase::~DetailDatabase()
{
    DropPreloadedAtlas();
}

void DetailDatabase::Cleanup()
{
    m_Atlas.Destroy();
    DropPreloadedAtlas();
}

void DetailDatabase::DropPreloadedAtlas()
{
    // Outside the id map: only this database knows it.
    DeleteObjectMemory(m_PreloadedAtlas);
    // Cleared so that a second call, as from Cleanup and then the destructor, doesn't free the
    // atlas twice. The rectangles describe that atlas alone and go with it.
    m_PreloadedAtlas = nullptr;
    m_PreloadedRects = dynamic_array<Rectf>(kMemGfxThread);
}

// Shared by the loading thread and RefreshPrototypes. One texture with a non-zero stored colour
// space is enough to mark the whole atlas. Entries may be null, for prototypes without a texture,
// and rects needs room for one rectangle per entry. An empty list leaves the atlas at the size it
// has.
void DetailDatabase::PackAtlas(Texture2D& atlas, const std::vector<Texture2D*>& textures, Rectf* rects, bool upload)
{
    const bool sRGB = std::any_of(textures.begin(), textures.end(),
                                  [](const Texture2D* t) { return t != nullptr && t->GetStoredColorSpace() != 0; });
    atlas.SetStoredColorSpaceNoDirty(sRGB ? 1 : 0);
    if (!textures.empty())
        Texture2D::PackTextures(atlas, 2048, int32_t(textures.size()), textures.data(), rects, 0, upload, false);
}

// Moves each UV from its texture's own 0 to 1 range into its atlas rectangle: with x 0.5, y 0,
// width 0.25 and height 0.5, the corner (1, 1) lands on (0.75, 0.5). It works in place, so it must
// run once per SetupPrototypeMeshes; a second run would shrink the UVs again.
void DetailDatabase::RemapPrototypeUVs(const Rectf* rects, size_t count)
{
    for (size_t i = 0; i < m_SourceMeshes.size() && i < count; ++i)
    {
        const Rectf& r = rects[i];
        for (Vector2f& uv : m_SourceMeshes[i].uvs)
            uv = Vector2f(r.x + r.width * uv.x, r.y + r.height * uv.y);
    }
}

// The flag is set whatever the packing achieves, since the source meshes are still to be built and
// only RefreshPrototypes clears it.
void DetailDatabase::PrepareAfterLoadThreaded()
{
    m_PrototypesDirty = true;
    BuildAtlasFromPreloadedData();
}

// All or nothing: a single texture that can't be resolved ends the attempt, and RefreshPrototypes
// packs the atlas itself.
void DetailDatabase::BuildAtlasFromPreloadedData()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    std::vector<Texture2D*> textures(m_PreloadTextureAtlasData.size(), nullptr);
    for (size_t i = 0; i < textures.size(); ++i)
    {
        // Never a load from here: a texture not yet read leaves the packing to the main thread.
        Object* object = InstanceIDToObject(m_PreloadTextureAtlasData[i].GetInstanceID(), kInstanceIDToObjectThreadSafe);
        if (object == nullptr || !IsDerivedFrom(*object, Texture2D::kClassID))
            return;
        textures[i] = static_cast<Texture2D*>(object);
    }
    DropPreloadedAtlas();
    // Sized before packing, because PackAtlas writes the rectangles through a bare pointer.
    if (!m_PreloadedRects.resize(textures.size(), Rectf()))
        return;
    Texture2D* atlas = MakeObjectOutsideIdMap<Texture2D>(kMemBaseObject);
    if (atlas == nullptr)
        return;
    // Made as the main thread makes its atlas, so that both pack the same pixels.
    atlas->ResetToDefaults();
    atlas->ResizeChecked(2, 2, kAtlasFormatARGB32, true);
    atlas->SetHideFlags(kHiddenRuntimeObject);
    // Packed without an upload; RefreshPrototypes does that when it takes the atlas over. The
    // member is set only after packing, so it never points to a half-made atlas.
    PackAtlas(*atlas, textures, m_PreloadedRects.data(), false);
    m_PreloadedAtlas = atlas;
}

// Fills one source mesh and one texture slot per prototype. A prototype that can't be used keeps
// its place with an empty mesh and a null texture, because patch layers refer to prototypes by
// index. The counting and building loops skip it by its empty vertex list.
void DetailDatabase::SetupPrototypeMeshes(std::vector<Texture2D*>& textures)
{
    m_SourceMeshes.resize(m_DetailPrototypes.size());
    textures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const DetailPrototype& prototype = m_DetailPrototypes[i];
        DetailSourceMesh& source = m_SourceMeshes[i];
        // Emptied first, since each early continue below must leave no geometry from an earlier
        // refresh.
        source.Clear();
        GameObject* object = prototype.usePrototypeMesh != 0
                                 ? Resolve<GameObject>(prototype.prototype.GetInstanceID(), GameObject::kClassID)
                                 : nullptr;
        if (object != nullptr)
        {
            auto* renderer = static_cast<Renderer*>(object->QueryComponentDerivedFrom(Renderer::kClassID));
            auto* filter = static_cast<MeshFilter*>(object->QueryComponentDerivedFrom(MeshFilter::kClassID));
            // Exactly one material is accepted, as the prototype has a single texture slot in the
            // atlas.
            Mirel::Material* material =
                renderer != nullptr && renderer->GetMaterialCount() == 1
                    ? Resolve<Mirel::Material>(renderer->GetMaterial(0).GetInstanceID(), Mirel::Material::kClassID)
                    : nullptr;
            Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
            const uint32_t count = mesh != nullptr ? mesh->GetVertexCount() : 0;
            const uint32_t channels = mesh != nullptr ? mesh->GetAvailableChannels() : 0;
            // UVs are required because they are remapped into the atlas; colours and normals are
            // optional and get defaults below.
            if (material == nullptr || count == 0 || (channels & kShaderChannelTexCoord0Mask) == 0)
                continue;
            dynamic_array<uint32_t> indices(kMemTempAlloc);
            mesh->GetTriangles(indices);
            if (indices.empty())
                continue;
            source.vertices.resize(count);
            mesh->GetVertices(source.vertices.data());
            // White leaves the object's colour unchanged when the two are multiplied in
            // GeneratePatchMesh. The default is written first and replaced only if the mesh has
            // the channel; normals likewise start pointing up.
            source.colors.assign(count, ColorRGBA32(255, 255, 255, 255));
            if ((channels & kShaderChannelColorMask) != 0)
                mesh->GetColors32(source.colors.data());
            source.normals.assign(count, Vector3f(0.0f, 1.0f, 0.0f));
            if ((channels & kShaderChannelNormalMask) != 0)
                mesh->GetNormals(source.normals.data());
            source.uvs.resize(count);
            mesh->GetUV(0, &source.uvs[0].x, 2);
            source.triangles.resize(indices.size());
            for (size_t k = 0; k < indices.size(); ++k)
                source.triangles[k] = uint16_t(indices[k]);
            // A texture of another class leaves the slot null, but the mesh is kept.
            Texture* texture = material->GetTexture(MainTexName().index);
            if (texture != nullptr && IsDerivedFrom(*texture, Texture2D::kClassID))
                textures[i] = static_cast<Texture2D*>(texture);
            continue;
        }
        // Only prototypes set to use a texture get the quad; a mesh prototype whose prefab is
        // missing stays empty instead of falling back to it.
        Texture2D* texture = prototype.usePrototypeMesh == 0
                                 ? Resolve<Texture2D>(prototype.prototypeTexture.GetInstanceID(), Texture2D::kClassID)
                                 : nullptr;
        if (texture == nullptr)
            continue;
        // A quad standing on its bottom edge; the bottom fades out and darkens towards the ground.
        source.vertices = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
                           Vector3f(0.5f, 0.0f, 0.0f)};
        const ColorRGBA32 bottom(160, 160, 160, 0);
        const ColorRGBA32 top(255, 255, 255, 255);
        source.colors = {bottom, top, top, bottom};
        source.uvs = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
        // Corners run bottom left, top left, top right, bottom right. The billboard offsets in
        // GeneratePatchMesh follow the same order, so the two must change together.
        source.triangles = {0, 1, 2, 2, 3, 0};
        textures[i] = texture;
    }
}

// Rebuilds the source meshes first, since both ways to an atlas remap UVs that must still be in
// their original 0 to 1 range. A matching preloaded atlas is adopted; otherwise the textures are
// packed here, into the current atlas if there is one.
void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures;
    SetupPrototypeMeshes(textures);
    // One rectangle per prototype, or the preloaded list is not this asset's prototypes: packed
    // again here.
    if (m_PreloadedAtlas != nullptr && m_PreloadedRects.size() != m_SourceMeshes.size())
        DropPreloadedAtlas();
    if (m_PreloadedAtlas != nullptr)
    {
        Texture2D* atlas = m_PreloadedAtlas;
        // Ownership passes to m_Atlas. Without this line DropPreloadedAtlas would later free a
        // texture still in use.
        m_PreloadedAtlas = nullptr;
        m_Atlas.Destroy();
        // The atlas was made outside the id map, so it gets its id here, before m_Atlas takes it.
        Object::AssignNewInstanceId(*atlas);
        m_Atlas.Reset(atlas);
        atlas->SetWrapMode(kWrapClamp);
        RemapPrototypeUVs(m_PreloadedRects.data(), m_PreloadedRects.size());
        m_PreloadedRects = dynamic_array<Rectf>(kMemGfxThread);
        // The upload the main thread's packing makes.
        atlas->UpdateMips();
        atlas->InitializeAfterLoad(0);
        m_PrototypesDirty = false;
        return;
    }
    // An atlas from an earlier refresh is packed again in place, so the texture object stays the
    // same across refreshes.
    Texture2D* atlas = m_Atlas.Get();
    if (atlas == nullptr)
    {
        atlas = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        atlas->ResetToDefaults();
        atlas->ResizeChecked(2, 2, kAtlasFormatARGB32, true);
        atlas->SetHideFlags(kHiddenRuntimeObject);
        atlas->SetWrapMode(kWrapClamp);
        m_Atlas.Reset(atlas);
    }
    std::vector<Rectf> rects(textures.size());
    PackAtlas(*atlas, textures, rects.data(), true);
    RemapPrototypeUVs(rects.data(), rects.size());
    m_PrototypesDirty = false;
}

// Drops the layers of each patch that name no prototype, together with their counts. Entry i of
// layerIndices owns the i-th block of samples * samples bytes in numberOfObjects, and both lists
// must shrink together to keep that pairing.
void DetailDatabase::CheckConsistency()
{
    const size_t prototypes = m_DetailPrototypes.size();
    const size_t cells = size_t(std::max(m_PatchSamples, 0)) * size_t(std::max(m_PatchSamples, 0));
    std::set<int32_t> removed;
    for (DetailPatch& patch : m_Patches)
    {
        // No increment after an erase, because the next layer has moved into slot i.
        for (size_t i = 0; i < patch.layerIndices.size();)
        {
            if (patch.layerIndices[i] < prototypes)
            {
                ++i;
                continue;
            }
            removed.insert(patch.layerIndices[i]);
            patch.layerIndices.erase(patch.layerIndices.begin() + ptrdiff_t(i));
            // With 16 samples a block is 256 counts, so removing slot 1 erases counts 256 to 511.
            // The limits keep the range inside a list shorter than its layers call for.
            const size_t from = std::min(i * cells, patch.numberOfObjects.size());
            const size_t to = std::min(from + cells, patch.numberOfObjects.size());
            patch.numberOfObjects.erase(patch.numberOfObjects.begin() + ptrdiff_t(from),
                                        patch.numberOfObjects.begin() + ptrdiff_t(to));
        }
    }
    // The set spans all patches, so an index used by many of them is reported once, in ascending
    // order.
    for (const int32_t index : removed)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Detail removed: invalid detail layer %d", int(index));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, 0, 0);
    }
}

// Both x and z must lie in [0, m_PatchCount); nothing is checked here. Empty means that no counts
// are stored, so a patch holding only zeros isn't empty.
bool DetailDatabase::IsPatchEmpty(int32_t x, int32_t z) const
{
    const DetailPatch& patch = m_Patches[size_t(z) * size_t(m_PatchCount) + size_t(x)];
    return patch.numberOfObjects.empty();
}

bool DetailDatabase::IsPatchDirty(int32_t x, int32_t z) const
{
    return m_Patches[size_t(z) * size_t(m_PatchCount) + size_t(x)].dirty;
}

// Guards the raw indexing into numberOfObjects: two layers of 16 samples need exactly 512 counts.
// A patch with neither layers nor counts agrees.
bool DetailDatabase::PatchAgreesWithLayers(const DetailPatch& patch) const
{
    const uint64_t samples = uint64_t(std::max(m_PatchSamples, 0));
    return uint64_t(patch.numberOfObjects.size()) == uint64_t(patch.layerIndices.size()) * samples * samples;
}

// Works out how large the buffers of one render mode must be. Both results are 0 for a patch whose
// counts don't fit its layers, which makes CreatePatchMesh return null. The layer filter and the
// rounding must match those in GeneratePatchMesh, or the budgets wouldn't fit what is drawn.
void DetailDatabase::CountPatchVertices(const DetailPatch& patch, int32_t mode, float density, int32_t& vertices,
                                        int32_t& indices) const
{
    vertices = 0;
    indices = 0;
    if (!PatchAgreesWithLayers(patch))
        return;
    density = ClampDensity(density);
    const int32_t samples = m_PatchSamples;
    for (size_t slot = 0; slot < patch.layerIndices.size(); ++slot)
    {
        const size_t layer = patch.layerIndices[slot];
        if (layer >= m_DetailPrototypes.size() || layer >= m_SourceMeshes.size() ||
            m_DetailPrototypes[layer].renderMode != mode || m_SourceMeshes[layer].vertices.empty())
            continue;
        const DetailSourceMesh& source = m_SourceMeshes[layer];
        const int32_t v = int32_t(source.vertices.size());
        const uint8_t* counts = patch.numberOfObjects.data() + slot * size_t(samples) * size_t(samples);
        int64_t sum = 0;
        for (int32_t r = 0; r < samples; ++r)
            for (int32_t c = 0; c < samples; ++c)
                sum += ObjectsOf(float(counts[r * samples + c]) * density, c, r);
        // Whole objects that still fit: 100 vertices left at 4 each allow 25. A layer over the
        // limit is cut to it with a warning, and later layers share what remains.
        const int64_t limit = (kMaxPatchVertices - vertices) / v;
        if (sum > limit)
        {
            LogMessage("The combined number of detail object vertices in one single patch is exceeding the limit (65k). "
                       "Try decreasing detail density or detail resolution per patch.",
                       0, __FILE__, __LINE__, kLogScriptingWarning, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0,
                       0, 0);
            sum = limit;
        }
        vertices += int32_t(sum) * v;
        indices += int32_t(sum) * int32_t(source.triangles.size());
    }
}

// Returns null for a patch outside the grid or one with nothing to draw in this mode. The new mesh
// isn't stored in the database; the caller receives the only pointer kept from here.
Mesh* DetailDatabase::CreatePatchMesh(int32_t x, int32_t z, const Vector3f& size, int32_t mode, float density)
{
    if (x < 0 || z < 0 || x >= m_PatchCount || z >= m_PatchCount)
        return nullptr;
    density = ClampDensity(density);
    const DetailPatch& patch = m_Patches[size_t(z) * size_t(m_PatchCount) + size_t(x)];
    int32_t vertices = 0;
    int32_t indices = 0;
    CountPatchVertices(patch, mode, density, vertices, indices);
    if (vertices == 0 || indices == 0)
        return nullptr;
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(4);
    mesh->SetHideFlags(kHiddenRuntimeObject);
    GeneratePatchMesh(*mesh, x, z, size, mode, density, vertices, indices);
    return mesh;
}

// Needs a patch inside the grid and budgets above zero, counted with the same mode and density;
// CreatePatchMesh sees to both. For each layer, cell and object it appends one copy of the source
// mesh, with t and n as the next free vertex and index.
void DetailDatabase::GeneratePatchMesh(Mesh& mesh, int32_t x, int32_t z, const Vector3f& size, int32_t mode,
                                       float density, int32_t vertexBudget, int32_t indexBudget)
{
    const DetailPatch& patch = m_Patches[size_t(z) * size_t(m_PatchCount) + size_t(x)];
    const Heightmap* heightmap = m_Owner != nullptr ? &m_Owner->GetHeightmap() : nullptr;
    const int32_t P = m_PatchCount;
    const int32_t S = m_PatchSamples;
    // One sample cell as a fraction of the whole terrain: 8 patches of 16 samples give 1/128.
    const float cellSize = 1.0f / float(S * P);
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc);
    dynamic_array<Vector2f> uv1(kMemTempAlloc);
    dynamic_array<float> tangents(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    // Left unfilled, as only the first t vertices and n indices, all written below, reach the
    // mesh. Tangents are zeroed instead, because just two of their four components are written.
    positions.resize_uninitialized(size_t(vertexBudget));
    normals.resize_uninitialized(size_t(vertexBudget));
    colors.resize_uninitialized(size_t(vertexBudget));
    uv0.resize_uninitialized(size_t(vertexBudget));
    uv1.resize_uninitialized(size_t(vertexBudget));
    if (mode == kBillboardMode)
        tangents.resize(size_t(vertexBudget) * 4, 0.0f);
    triangles.resize_uninitialized(size_t(indexBudget));
    int32_t t = 0;
    int32_t n = 0;
    float largestHalfWidth = 0.0f;
    float largestHeight = 0.0f;
    for (size_t j = 0; j < patch.layerIndices.size(); ++j)
    {
        const size_t layer = patch.layerIndices[j];
        if (layer >= m_DetailPrototypes.size() || layer >= m_SourceMeshes.size() ||
            m_DetailPrototypes[layer].renderMode != mode || m_SourceMeshes[layer].vertices.empty())
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[layer];
        const DetailSourceMesh& source = m_SourceMeshes[layer];
        const int32_t v = int32_t(source.vertices.size());
        const int32_t i = int32_t(source.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + j * size_t(S) * size_t(S);
        for (int32_t r = 0; r < S; ++r)
        {
            for (int32_t c = 0; c < S; ++c)
            {
                const uint8_t N = counts[r * S + c];
                if (N == 0)
                    continue;
                // The seed depends on the patch, the layer's slot and the cell, not on density. A
                // thinned cell therefore keeps its first objects where they were. With P 8, S 16,
                // patch (1, 2), slot 0, row 1 and column 3 it is 10 * 1013 + 19 = 10149. Changing
                // the formula moves every object.
                CellRandom random(uint32_t(P * x + z) * 1013u + uint32_t(int32_t(j) * S * S + r * S + c));
                const int32_t budget = (kMaxPatchVertices - t) / v;
                // The draws also stop where the counted buffers end, whatever the cells ask.
                const int32_t count = std::min(ObjectsOf(float(std::min<int32_t>(N, budget)) * density, c, r),
                                               std::min((vertexBudget - t) / v, i > 0 ? (indexBudget - n) / i : 0));
                // Columns run along x and rows along z. Patch 1 of 8 with column 4 of 16 starts at
                // 0.125 + 4/128 = 0.15625.
                const float uc = float(x) / float(P) + float(c) * cellSize;
                const float vc = float(z) / float(P) + float(r) * cellSize;
                for (int32_t k = 0; k < count; ++k)
                {
                    // The draws stay in this order: x, z, then the angle for modes other than
                    // billboards. Swapping them would rearrange existing terrain.
                    const float u = uc + random.NextFraction() * cellSize;
                    const float w = vc + random.NextFraction() * cellSize;
                    const Vector3f p(u * size.x, heightmap != nullptr ? heightmap->GetInterpolatedHeight(u, w) : 0.0f,
                                     w * size.z);
                    // Maps noise from -0.69 to 0.793 onto 0 to 1. The same h blends colour and
                    // size, so 1 is the healthy colour at full size and 0 the dry colour at the
                    // smallest. It isn't clamped here; ToByte limits the colours.
                    const float h = (PerlinNoise2D(prototype.noiseSpread * p.x, prototype.noiseSpread * p.z) + 0.69f) / 1.483f;
                    const ColorRGBAf& healthy = prototype.healthyColor;
                    const ColorRGBAf& dry = prototype.dryColor;
                    const ColorRGBA32 objectColor(ToByte(healthy.r * h + dry.r * (1.0f - h)),
                                                  ToByte(healthy.g * h + dry.g * (1.0f - h)),
                                                  ToByte(healthy.b * h + dry.b * (1.0f - h)),
                                                  ToByte(healthy.a * h + dry.a * (1.0f - h)));
                    const Vector3f terrainNormal =
                        heightmap != nullptr ? heightmap->GetInterpolatedNormal(u, w) : Vector3f(0.0f, 1.0f, 0.0f);
                    // Every vertex of an object carries the same terrain point, that of its base.
                    for (int32_t q = 0; q < v; ++q)
                        uv1[size_t(t + q)] = Vector2f(u, w);
                    if (mode == kBillboardMode)
                    {
                        // Half the width, as the corners reach to both sides: widths 1 to 2 at h
                        // 0.25 give 0.625, a full width of 1.25.
                        const float hw = prototype.minWidth * 0.5f + (prototype.maxWidth - prototype.minWidth) * 0.5f * h;
                        const float hq = prototype.minHeight + (prototype.maxHeight - prototype.minHeight) * h;
                        largestHalfWidth = std::max(largestHalfWidth, hw);
                        largestHeight = std::max(largestHeight, hq);
                        const float corners[4][2] = {{-hw, 0.0f}, {-hw, hq}, {hw, hq}, {hw, 0.0f}};
                        for (int32_t q = 0; q < v; ++q)
                        {
                            // All corners sit on the base point, and the offset of each goes into
                            // its tangent. The quad has no area until those offsets are applied.
                            positions[size_t(t + q)] = p;
                            normals[size_t(t + q)] = terrainNormal;
                            float* tangent = &tangents[size_t(t + q) * 4];
                            tangent[0] = corners[q & 3][0];
                            tangent[1] = corners[q & 3][1];
                        }
                    }
                    else
                    {
                        // A full turn times the fraction, halved because a quaternion holds half
                        // the angle. A fraction of 0.25 gives 0.785, so y and w are both 0.707: a
                        // quarter turn about the vertical.
                        const float angle = random.NextFraction() * 6.283185f * 0.5f;
                        const Quaternionf rotation(0.0f, std::sin(angle), 0.0f, std::cos(angle));
                        const float width = prototype.minWidth * (1.0f - h) + prototype.maxWidth * h;
                        const float height = prototype.minHeight * (1.0f - h) + prototype.maxHeight * h;
                        for (int32_t q = 0; q < v; ++q)
                        {
                            const Vector3f& s = source.vertices[size_t(q)];
                            // Width scales both x and z, and the scaling comes before the
                            // rotation, so the mesh keeps its proportions at any angle.
                            positions[size_t(t + q)] =
                                p + RotateVectorByQuat(rotation, Vector3f(s.x * width, s.y * height, s.z * width));
                            // Grass takes the normal of the ground it stands on; other meshes turn
                            // their own normals with the object.
                            normals[size_t(t + q)] = mode == kGrassMode
                                                         ? terrainNormal
                                                         : RotateVectorByQuat(rotation, source.normals[size_t(q)]);
                        }
                    }
                    for (int32_t q = 0; q < v; ++q)
                    {
                        uv0[size_t(t + q)] = source.uvs[size_t(q)];
                        const ColorRGBA32& from = source.colors[size_t(q)];
                        // Multiplies two bytes without a division. Adding 1 makes 255 leave the
                        // source colour unchanged, while 127 on 160 gives 128 * 160 / 256 = 80. A
                        // source alpha of 0 stays 0.
                        colors[size_t(t + q)] = ColorRGBA32(uint8_t(((objectColor.r + 1) * from.r) >> 8),
                                                            uint8_t(((objectColor.g + 1) * from.g) >> 8),
                                                            uint8_t(((objectColor.b + 1) * from.b) >> 8),
                                                            uint8_t(((objectColor.a + 1) * from.a) >> 8));
                    }
                    // Source indices count from 0 within one object, so they are shifted by its
                    // first vertex; t may advance only afterwards.
                    for (int32_t q = 0; q < i; ++q)
                        triangles[size_t(n + q)] = uint16_t(source.triangles[size_t(q)] + t);
                    t += v;
                    n += i;
                }
            }
        }
    }
    // Passes on t and n rather than the budgets, since the draws may stop short of them. Taking
    // the address of the first UV needs a buffer that isn't empty.
    mesh.SetVertices(positions.data(), uint32_t(t));
    mesh.SetNormals(normals.data(), uint32_t(t));
    mesh.SetColors32(colors.data(), uint32_t(t));
    mesh.SetUV(0, &uv0[0].x, uint32_t(t));
    mesh.SetUV(1, &uv1[0].x, uint32_t(t));
    if (mode == kBillboardMode)
        mesh.SetTangents(tangents.data(), uint32_t(t));
    mesh.SetTriangles(triangles.data(), uint32_t(n), 0, kPrimitiveTriangles, Mesh::kSource16Bit);
    mesh.RecalculateBounds();
    if (mode == kBillboardMode)
    {
        // The calculated bounds cover only the base points, so they are widened by the largest
        // quad, and this must follow RecalculateBounds. With bases from 10 to 12 and a height of
        // 2, the vertical range becomes 10 to 14. Sideways they grow by the larger of half width
        // and height.
        AABB bounds = mesh.GetBounds();
        const float M = std::max(largestHalfWidth, largestHeight);
        bounds.m_Center.y += largestHeight * 0.5f;
        bounds.m_Extent = bounds.m_Extent + Vector3f(M, largestHeight * 0.5f, M);
        mesh.SetBounds(bounds);
    }
}
