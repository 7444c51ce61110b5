// The GI debug textures: a system's data stages as textures, and their on-screen views.
#include "Runtime/GI/Enlighten/GIDebugTextures.h"

#include "Platform/GIKit/Albedo.h"
#include "Platform/GIKit/PrecomputedData.h"
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Camera/Renderers/RendererLightmaps.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/FullScreenQuad.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Kit = GIKit::Enlighten;
namespace Geo = GIKit::Geo;

namespace
{
constexpr uint32_t kDebugMaterialHideFlags = 61;
// Texels are held as R, G, B, A bytes in the image vectors; the buffer sizes, row offsets and
// copies below all count with this, and ReadAtlasBlock asserts that ColorRGBA32 has the same size.
constexpr size_t kTexelBytes = 4;
// Half extents grow by this share so that the outline stays visible on the object's own faces.
constexpr float kBoundsGrowth = 1.01f;
// The decode of "_Decode_HDR".x: RGBM of the irradiance output, the emission's own scale, none.
constexpr float kDecodeRGBM = 5.0f;
constexpr float kDecodeEmission = 97.0f;
constexpr float kDecodeNone = -1.0f;

// The values index both kDebugShaderNames and s_DebugMaterials, so a new entry needs its shader
// name at the same position, before kDebugMaterialCount.
enum DebugMaterial
{
    kMaterialTextureUV,
    kMaterialColor,
    kMaterialUV1sAsPositions,
    kDebugMaterialCount
};
const char* const kDebugShaderNames[kDebugMaterialCount] = {"Hidden/GIDebug/TextureUV", "Unlit/Color",
                                                             "Hidden/GIDebug/UV1sAsPositions"};
// Kept by id for the process: a material destroyed from outside (a scene clean-up, a test) is made
// again on the next use.
int32_t s_DebugMaterials[kDebugMaterialCount] = {0, 0, 0};

Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}

// The pointer leads into the current lightmap settings, so callers fetch it again for each use and
// don't keep it. Null means there are no settings, and the callers then fall back or give up.
const EnlightenSceneMapping* GetSceneMapping()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}

Shader* FindDebugShader(const char* name)
{
    if (ScriptMapper* mapper = GetScriptMapperManager())
        return mapper->FindShader(name);
    return nullptr;
}

// The debug material, made on first use; its shader follows the name map's current one.
Mirel::Material* GetDebugMaterial(DebugMaterial which)
{
    Shader* shader = FindDebugShader(kDebugShaderNames[which]);
    if (shader == nullptr)
        return nullptr;
    // Id 0 means no material has been made yet. An id whose object is gone finds nothing, and one
    // that now names an object of another type fails the cast; both lead to a new material.
    Object* object = s_DebugMaterials[which] != 0 ? FindObjectInInstanceIDMap(s_DebugMaterials[which]) : nullptr;
    auto* material = object != nullptr ? dynamic_cast<Mirel::Material*>(object) : nullptr;
    if (material == nullptr)
    {
        material = Mirel::Material::CreateMaterial(*shader, kDebugMaterialHideFlags);
        // A failed creation stores 0, so the next use tries again.
        s_DebugMaterials[which] = material != nullptr ? material->GetInstanceID() : 0;
    }
    else if (material->ResolveShader() != shader)
        material->SetShader(shader);
    return material;
}

void SetColor(Mirel::Material& material, const char* name, const ColorRGBAf& color)
{
    const float value[4] = {color.r, color.g, color.b, color.a};
    material.SetVector(GetPropertyID(name), value);
}

// Applies pass 0 of the active subshader and returns the channel bindings the draw calls need. The
// callers set the material's properties and the device's lightmap vectors first, so that the
// applied pass sees them. A null result means nothing may be drawn.
const ShaderChannelBindings* ApplyFirstPass(Mirel::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        return nullptr;
    return material.SetPass(0, GetGlobalShaderPassContext(), shader->GetActiveSubShaderIndex());
}

// The "Unlit/Color" material in the colour, its pass applied; null when it cannot be.
const ShaderChannelBindings* ApplyColor(const ColorRGBAf& color)
{
    Mirel::Material* material = GetDebugMaterial(kMaterialColor);
    if (material == nullptr)
        return nullptr;
    SetColor(*material, "_Color", color);
    return ApplyFirstPass(*material);
}

// Sets up the material that shows a texture of the given kind. Kinds 5 and 6 select the static UVs
// here although GetGITextureSize refuses them, so a texture drawn with those kinds does not come
// from BuildGIDebugTexture.
const ShaderChannelBindings* ApplyTextureUV(GfxDevice& device, Texture2D& texture, int32_t kind,
                                            const float scaleOffset[4])
{
    Mirel::Material* material = GetDebugMaterial(kMaterialTextureUV);
    if (material == nullptr)
        return nullptr;
    material->SetTexture(GetPropertyID("_MainTex"), &texture);
    material->SetFloat(GetPropertyID("_StaticUV1"), kind == 5 || kind == 6 ? 1.0f : 0.0f);
    // Emission gets 97, irradiance and kind 5 get 5, and the other kinds, such as albedo or input
    // lighting, get -1.
    const float decode = kind == kGITextureEmission                  ? kDecodeEmission
                         : kind == kGITextureIrradiance || kind == 5 ? kDecodeRGBM
                                                                     : kDecodeNone;
    const float decodeHDR[4] = {decode, 1.0f, 0.0f, 0.0f};
    material->SetVector(GetPropertyID("_Decode_HDR"), decodeHDR);
    // Conversion is asked for when the kind is emission or irradiance and the active colour space
    // is not 1. Kind 5 shares the irradiance decode but not this step.
    const bool linearData = kind == kGITextureEmission || kind == kGITextureIrradiance;
    material->SetFloat(GetPropertyID("_ConvertToLinearSpace"), linearData && GetActiveColorSpace() != 1 ? 1.0f : 0.0f);
    // Both vectors get the same value, so the placement does not depend on which of the two the
    // shader reads for the chosen UV set.
    device.GetBuiltinParamValues().SetVector("mirel_LightmapST", scaleOffset);
    device.GetBuiltinParamValues().SetVector("mirel_DynamicLightmapST", scaleOffset);
    return ApplyFirstPass(*material);
}

// Sets up the overlay material that draws a mesh by its lightmap UVs. Layout mode 0 selects the
// static UVs and any other mode the realtime ones; scaleOffset then places them in the lightmap.
const ShaderChannelBindings* ApplyLayout(GfxDevice& device, int32_t layoutMode, const float scaleOffset[4])
{
    Mirel::Material* material = GetDebugMaterial(kMaterialUV1sAsPositions);
    if (material == nullptr)
        return nullptr;
    SetColor(*material, "_Color", kGIDebugOverlayColor);
    material->SetFloat(GetPropertyID("_StaticUV1"), layoutMode == 0 ? 1.0f : 0.0f);
    device.GetBuiltinParamValues().SetVector("mirel_LightmapST", scaleOffset);
    device.GetBuiltinParamValues().SetVector("mirel_DynamicLightmapST", scaleOffset);
    return ApplyFirstPass(*material);
}

void DrawMeshRendererLayout(GfxDevice& device, MeshRenderer& renderer, int32_t layoutMode)
{
    Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr)
        return;
    // The identity placement stays when mode 1 finds no mapping entry for the renderer, and in the
    // other modes when the renderer has a static batch key. A renderer without such a key uses its
    // own lightmap scale and offset.
    float scaleOffset[4] = {1, 1, 0, 0};
    if (layoutMode == 1)
    {
        const EnlightenSceneMapping* mapping = GetSceneMapping();
        const EnlightenRendererInformation* information =
            mapping ? mapping->FindRendererInformation(renderer.GetInstanceID()) : nullptr;
        if (information != nullptr)
        {
            const GIScaleOffset st = GetDynamicLightmapScaleOffset(&renderer, *information);
            scaleOffset[0] = st.x, scaleOffset[1] = st.y, scaleOffset[2] = st.z, scaleOffset[3] = st.w;
        }
    }
    else if (renderer.GetStaticBatchKey() == 0)
        std::memcpy(scaleOffset, renderer.GetLightmapScaleOffset(0), sizeof(scaleOffset));
    const ShaderChannelBindings* bindings = ApplyLayout(device, layoutMode, scaleOffset);
    if (bindings == nullptr)
        return;
    // Wireframe is switched on only after the bindings are known to exist, so the early returns
    // above cannot leave the device in wireframe mode. A return added between here and the reset
    // below would.
    device.SetWireframe(true);
    // Draws just the subsets that belong to this renderer's material slots, not the whole mesh,
    // which may hold more.
    for (int32_t slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        DrawMeshSubset(*bindings, *mesh, renderer.GetSubsetIndex(slot), nullptr);
    device.SetWireframe(false);
}

// Draws the terrain manager's GI mesh, placed by this terrain's scale and offset. Unlike the mesh
// renderer path, mode 0 alone is static here, and any other mode takes the realtime placement.
void DrawTerrainLayout(GfxDevice& device, Object& terrain, int32_t layoutMode)
{
    ITerrainManager* terrains = GetTerrainManager();
    Mesh* mesh = terrains != nullptr ? terrains->GetTerrainGIMesh() : nullptr;
    // A mesh can only have come from an existing manager, so this check also covers the uses of
    // terrains below.
    if (mesh == nullptr)
        return;
    float scaleOffset[4] = {1, 1, 0, 0};
    if (layoutMode == 0)
        terrains->GetLightmapScaleOffset(terrain, scaleOffset);
    else
    {
        terrains->GetDynamicLightmapScaleOffset(terrain, scaleOffset);
        const EnlightenSceneMapping* mapping = GetSceneMapping();
        // The placement in the scene mapping wins over the one the terrain manager gave; without
        // an entry the manager's values stay.
        if (const EnlightenRendererInformation* information =
                mapping ? mapping->FindRendererInformation(terrain.GetInstanceID()) : nullptr)
        {
            const GIScaleOffset& st = information->dynamicLightmapSTInSystem;
            scaleOffset[0] = st.x, scaleOffset[1] = st.y, scaleOffset[2] = st.z, scaleOffset[3] = st.w;
        }
    }
    const ShaderChannelBindings* bindings = ApplyLayout(device, layoutMode, scaleOffset);
    if (bindings == nullptr)
        return;
    device.SetWireframe(true);
    DrawMeshSubset(*bindings, *mesh, 0, nullptr);
    device.SetWireframe(false);
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255. Without the clamp, lighting brighter than 1 would leave the byte's range.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The lighting the solver's last step gave every input sample of the system, copied on the
// solver's worker (so that it never races the step that writes it), as one texel a sample.
bool FillInputLightingPixels(EnlightenRuntimeManager& manager, const Hash128& systemGuid, const RadiosityData& record,
                             std::vector<uint8_t>& image)
{
    HLRTManager* updateManager = manager.GetUpdateManager();
    const Kit::InputWorkspace* workspace = record.inputWorkspace;
    if (updateManager == nullptr || workspace == nullptr)
        return false;
    const uint32_t samples = Kit::GetInputSampleCount(workspace);
    const uint32_t bytes = Kit::CalcInputLightingBufferSize(workspace);
    // The caller must have sized the image already, since this function never grows it.
    // GetGITextureSize yields more texels than samples, so an image of that size passes.
    if (size_t(samples) * kTexelBytes > image.size() || bytes == 0)
        return false;
    // The lighting buffer is built inside this block, so freeing the block is what releases it.
    // Each exit from here on has to do so.
    void* memory = GEO_ALLOC(bytes, 16);
    Kit::InputLightingBuffer* buffer = Kit::CreateInputLightingBuffer(memory, workspace);
    if (buffer == nullptr)
    {
        GEO_FREE(memory);
        return false;
    }
    updateManager->EnqueueCopyInputLighting(ToGuid(systemGuid), buffer);
    // The buffer is read and freed here: the copy must have run before.
    updateManager->FlushCommands();
    for (uint32_t i = 0; i < samples; ++i)
    {
        // The first sample that cannot be read ends the loop, but the function still succeeds.
        // Texels not reached keep the caller's zeros, so alpha 0 marks a texel without a sample
        // and alpha 255 one that was written.
        float rgba[4] = {};
        if (!Kit::GetInputLighting(buffer, i, rgba))
            break;
        uint8_t* texel = image.data() + size_t(i) * kTexelBytes;
        texel[0] = ToByte(rgba[0]);
        texel[1] = ToByte(rgba[1]);
        texel[2] = ToByte(rgba[2]);
        texel[3] = 255;
    }
    GEO_FREE(memory);
    return true;
}

// The block of the atlas texture at the system's offset into image; false when it does not lie
// wholly inside the atlas.
bool ReadAtlasBlock(Texture2D& atlas, int32_t offsetX, int32_t offsetY, int32_t width, int32_t height,
                    std::vector<uint8_t>& image)
{
    // The sums are made in 64 bits, so a large offset plus a size cannot wrap round and pass the
    // test.
    if (offsetX < 0 || offsetY < 0 || int64_t(offsetX) + width > atlas.GetDataWidth() ||
        int64_t(offsetY) + height > atlas.GetDataHeight())
        return false;
    std::vector<ColorRGBA32> texels(size_t(width) * size_t(height));
    if (!atlas.GetPixels(offsetX, offsetY, width, height, 0, texels.data(), 0))
        return false;
    static_assert(sizeof(ColorRGBA32) == kTexelBytes);
    image.resize(texels.size() * kTexelBytes);
    std::memcpy(image.data(), texels.data(), image.size());
    return true;
}

// The other kinds of a terrain of nx x ny chunk systems, each w x h, the first at firstIndex in the
// mapping: each chunk's texels at its column and row.
bool FillTerrainPixels(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping, int32_t firstIndex,
                       int32_t kind, int32_t numChunksInX, int32_t numChunksInY, int32_t width, int32_t height,
                       std::vector<uint8_t>& image)
{
    // Relies on the terrain's chunk systems lying one after another in the mapping from firstIndex
    // on. The first renderer of the first system stands for the terrain, and its instance id is
    // used to look up where each chunk goes.
    const EnlightenRendererInformation* firstRenderer = mapping.GetSystemFirstRenderer(firstIndex);
    if (firstRenderer == nullptr)
        return false;
    const int32_t terrainID = firstRenderer->renderer.GetInstanceID();
    const auto& systems = mapping.GetSystems();
    const size_t imageWidth = size_t(width) * size_t(numChunksInX);
    // Cleared first, because a chunk smaller than the first one leaves part of its cell unwritten.
    image.assign(imageWidth * size_t(height) * size_t(numChunksInY) * kTexelBytes, 0);
    std::vector<uint8_t> chunk;
    for (int64_t k = 0; k < int64_t(numChunksInX) * numChunksInY; ++k)
    {
        const size_t index = size_t(firstIndex) + size_t(k);
        if (index >= systems.size())
            return false;
        const Hash128& chunkGuid = systems[index].inputSystemHash;
        int32_t chunkWidth = 0, chunkHeight = 0;
        // Each chunk is asked for its own size, as it may differ from the first. One chunk without
        // data makes the whole terrain texture fail, rather than leaving a hole in it.
        if (!GetGITextureSize(manager, chunkGuid, kind, chunkWidth, chunkHeight) ||
            !FillGIDebugPixels(manager, chunkGuid, kind, chunkWidth, chunkHeight, chunk))
            return false;
        GIScaleOffset place;
        if (!mapping.GetTerrainChunkScaleOffset(terrainID, chunkGuid, place))
            return false;
        // The chunk's cell comes from its offset within the terrain, not from its order k. With 4
        // chunks in X, an offset of 0.5 gives column 2. Rounding absorbs float error: 0.2499 * 4 =
        // 0.9996 becomes 1, where truncation would give 0 and overwrite a neighbour's cell.
        const int32_t column = int32_t(std::lround(place.z * float(numChunksInX)));
        const int32_t row = int32_t(std::lround(place.w * float(numChunksInY)));
        // The cell index goes straight into the target offset below, so an offset outside the
        // terrain must be refused before the copy.
        if (column < 0 || column >= numChunksInX || row < 0 || row >= numChunksInY)
            return false;
        // A chunk of another size than the first gives what fits of it into its cell.
        const size_t copyBytes = size_t(std::min(chunkWidth, width)) * kTexelBytes;
        for (int32_t y = 0; y < std::min(chunkHeight, height); ++y)
        {
            // The index of the row's first texel in the whole image. With 4 chunks in X of 16 x
            // 16, imageWidth is 64; row 3 of the chunk at column 2, row 1 starts at (16 + 3) * 64
            // + 32 = 1248.
            const size_t target = ((size_t(row) * size_t(height) + size_t(y)) * imageWidth + size_t(column) * size_t(width));
            std::memcpy(image.data() + target * kTexelBytes,
                        chunk.data() + size_t(y) * size_t(chunkWidth) * kTexelBytes, copyBytes);
        }
    }
    return true;
}
} // namespace

// For a terrain this gives the size of one chunk; BuildGIDebugTexture works out the whole. Width
// and height are meaningful only when the result is true.
bool GetGITextureSize(EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind, int32_t& width,
                      int32_t& height)
{
    // A zero data hash means that the system has no data assigned, so it is refused before its
    // record is looked up.
    if (manager.GetSystemDataHash(systemGuid).IsZero())
        return false;
    const RadiosityData* record = manager.FindSystemRecord(systemGuid);
    if (record == nullptr)
        return false;
    switch (kind)
    {
        case kGITextureAlbedo:
        case kGITextureEmission:
        {
            // The texel buffer must exist as well as the size, because FillGIDebugPixels copies
            // from it next.
            const uint8_t* data =
                kind == kGITextureAlbedo ? record->PeekAlbedoTextureData() : record->PeekEmissiveTextureData();
            return record->radSystemCore != nullptr && data != nullptr && record->GetAlbedoSize(width, height);
        }
        case kGITextureNone:
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            if (record->radSystemCore == nullptr)
                return false;
            width = record->radSystemCore->outputWidth;
            height = record->radSystemCore->outputHeight;
            return true;
        case kGITextureInputLighting:
        {
            // The count is -1 for a missing system or workspace and may be 0 for an empty one;
            // both are refused here, which also keeps the division below from working on nothing.
            const int32_t samples = GetInputSampleCount(manager, systemGuid);
            if (samples <= 0)
                return false;
            // The height is n / w rounded down plus 1, so w * h is greater than n and each sample
            // has a texel. Ten samples give 3 x 4 = 12 texels; nine also give 3 x 4, with a spare
            // row.
            width = std::max(1, int32_t(std::sqrt(double(samples))));
            height = int32_t(double(samples) / double(width) + 1.0);
            return true;
        }
        default:
            return false;
    }
}

// Serves the kinds that are kept per system. Irradiance and directionality live in shared atlas
// textures, so they end in the false at the bottom and are read through ReadAtlasBlock instead.
bool FillGIDebugPixels(EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind, int32_t width,
                       int32_t height, std::vector<uint8_t>& image)
{
    RadiosityData* record = manager.FindSystemRecord(systemGuid);
    if (record == nullptr || width <= 0 || height <= 0)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * kTexelBytes;
    if (kind == kGITextureAlbedo || kind == kGITextureEmission)
    {
        const uint8_t* data =
            kind == kGITextureAlbedo ? record->PeekAlbedoTextureData() : record->PeekEmissiveTextureData();
        int32_t albedoWidth = 0, albedoHeight = 0;
        // The buffers hold the albedo size's texels: never read more than that.
        if (data == nullptr || !record->GetAlbedoSize(albedoWidth, albedoHeight) ||
            size_t(albedoWidth) * size_t(albedoHeight) * kTexelBytes != bytes)
            return false;
        image.assign(data, data + bytes);
        return true;
    }
    if (kind == kGITextureInputLighting)
    {
        // The image must have its full size and be zeroed before the call, which checks the size
        // and writes only the texels that have a sample.
        image.assign(bytes, 0);
        return FillInputLightingPixels(manager, systemGuid, *record, image);
    }
    return false;
}

// Works in three stages: find the size, gather the texels into image, and copy them into a new
// texture. The texels come from an atlas block for the two solver outputs, from the joined chunks
// for other kinds of a terrain, and from the system itself otherwise. Width and height start as
// one system's size and are enlarged for a terrain on the way.
Texture2D* BuildGIDebugTexture(EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind)
{
    int32_t width = 0, height = 0;
    if (!GetGITextureSize(manager, systemGuid, kind, width, height))
        return nullptr;
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* system = mapping ? mapping->FindSystemByInputHash(systemGuid) : nullptr;
    if (system == nullptr)
        return nullptr;
    int32_t numChunksInX = 0, numChunksInY = 0;
    // The counts are used as factors and as loop bounds, so a mapping that reports zero chunks is
    // treated as no terrain.
    const bool terrain = mapping->GetTerrainChunkCounts(systemGuid, numChunksInX, numChunksInY) &&
                         numChunksInX > 0 && numChunksInY > 0;

    std::vector<uint8_t> image;
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
    {
        // The output is looked up by the radiosity system hash, while the other lookups here use
        // the input hash. Index 0 is the irradiance output and 1 the directionality.
        Texture2D* atlas =
            GetSystemOutputTexture(manager, system->radiositySystemHash, kind == kGITextureIrradiance ? 0 : 1);
        if (atlas == nullptr)
            return nullptr;
        if (terrain)
        {
            // Neighbouring chunks share their edge texels.
            const int64_t terrainWidth = int64_t(numChunksInX) * (width - 1) + 1;
            // Each chunk adds its size less one, and the last edge is added once: 4 chunks of 33
            // texels give 4 * 32 + 1 = 129, not 132.
            const int64_t terrainHeight = int64_t(numChunksInY) * (height - 1) + 1;
            // Comparing in 64 bits against the atlas size also ensures that the casts below do not
            // cut off a large value.
            if (terrainWidth > atlas->GetDataWidth() || terrainHeight > atlas->GetDataHeight())
                return nullptr;
            width = int32_t(terrainWidth);
            height = int32_t(terrainHeight);
        }
        if (!ReadAtlasBlock(*atlas, system->atlasOffsetX, system->atlasOffsetY, width, height, image))
            return nullptr;
    }
    else if (terrain)
    {
        const int32_t firstIndex = mapping->FindSystemIndexByInputHash(systemGuid);
        // A negative index means that the system is not in the list. The products are tested in 64
        // bits because width and height are multiplied by the same counts below in 32 bits.
        if (firstIndex < 0 || int64_t(width) * numChunksInX > std::numeric_limits<int32_t>::max() ||
            int64_t(height) * numChunksInY > std::numeric_limits<int32_t>::max() ||
            !FillTerrainPixels(manager, *mapping, firstIndex, kind, numChunksInX, numChunksInY, width, height, image))
            return nullptr;
        // Enlarged only after the fill, which takes the size of one chunk. These chunks lie side
        // by side with no shared edge: 4 chunks of 32 texels give 128.
        width *= numChunksInX;
        height *= numChunksInY;
    }
    else if (!FillGIDebugPixels(manager, systemGuid, kind, width, height, image))
        return nullptr;

    // The longest name has 17 characters of label, three numbers of up to 11 characters and 4
    // characters of punctuation and space, 54 in all, so it fits with its terminator.
    char name[96];
    std::snprintf(name, sizeof(name), "Mirel GI textype:%d (%dx%d)", kind, width, height);
    Texture2D* texture = CreateGIOutputTexture(width, height, kind, name);
    if (texture == nullptr)
        return nullptr;
    SharedTextureData* pixels = texture->GetSharedData();
    // The storage may be larger than the image but not smaller, or the copy below would run past
    // its end. The new texture is destroyed on failure, since the caller gets null and could not
    // do it.
    if (pixels == nullptr || pixels->GetData() == nullptr || pixels->GetDataSize() < image.size())
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    std::memcpy(pixels->GetData(), image.data(), image.size());
    // Must follow the copy: it sends the texture's data as it stands at this moment.
    texture->UploadNow();
    return texture;
}

// Lets a viewer compare hashes instead of rebuilding the texture each frame. The kind goes in too,
// so two stages of one system don't share a hash.
Hash128 ComputeGIDebugTextureHash(const EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind)
{
    Hash128 hash = systemGuid;
    HashInto(hash, &kind, sizeof(kind));
    int32_t count = 0;
    // A flag of its own is needed because 0 is a valid count and must still be hashed. Kinds
    // without a counter, such as 0, depend on the GUID and the kind alone, so their hash never
    // changes for a system.
    bool counted = true;
    if (kind == kGITextureAlbedo || kind == kGITextureEmission)
        count = manager.GetAlbedoUpdateCount();
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality || kind == kGITextureInputLighting)
        count = manager.GetOutputUpdateCount();
    else
        counted = false;
    if (counted)
        HashInto(hash, &count, sizeof(count));
    return hash;
}

int32_t GetInputSampleCount(EnlightenRuntimeManager& manager, const Hash128& systemGuid)
{
    const RadiosityData* record = manager.FindSystemRecord(systemGuid);
    if (record == nullptr || record->inputWorkspace == nullptr)
        return -1;
    // Capped at the largest int32_t, so that a huge unsigned count cannot turn negative and be
    // taken for the missing case.
    return int32_t(std::min<uint32_t>(record->inputWorkspace->pointCount, std::numeric_limits<int32_t>::max()));
}

// A 512 x 256 texture at scale 0.5 on a 1920 x 1080 screen has 955 x 535 pixels available. Its
// aspect is 0.5, so h = min(535, 477) = 477 and w = 477 / 0.5 = 954, in a frame of 956 x 479. At
// scale 0 it stays 512 x 256 in a frame of 514 x 258, and the screen size is not used.
GIDebugViewLayout ComputeGIDebugViewLayout(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                                           float scale)
{
    int32_t w = width, h = height;
    if (scale > 0.0f && width > 0 && height > 0)
    {
        const int32_t availableWidth = int32_t((float(screenWidth) - 10.0f + 0.5f) * scale);
        const int32_t availableHeight = int32_t((float(screenHeight) - 10.0f + 0.5f) * scale);
        const float aspect = float(height) / float(width);
        // The height that fits the available width is limited by the available height, and the
        // width is then derived from the result, so neither side exceeds its space.
        h = std::min(availableHeight, int32_t(float(availableWidth) * aspect));
        w = int32_t(float(h) / aspect);
    }
    GIDebugViewLayout layout;
    layout.frame = RectInt{4, 4, w + 2, h + 2};
    layout.texture = RectInt{5, 5, w, h};
    layout.frameColor = scale > 0.0f ? kGIDebugScaledFrameColor : kGIDebugFrameColor;
    return layout;
}

void DrawGIDebugBounds(const AABB& bounds)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    // The corners are computed in world space, so the world matrix must be identity while they are
    // drawn. View and projection stay as the caller set them. The saved matrix is put back even
    // when the material could not be applied.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity);
    if (const ShaderChannelBindings* bindings = ApplyColor(kGIDebugOverlayColor))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f e = bounds.m_Extent * kBoundsGrowth;
        // Corner i has the maximum on axis a when bit a of i is set.
        auto corner = [&](int i) {
            return Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
        };
        device.ImmediateBegin(kPrimitiveLines, bindings);
        for (int i = 0; i < 8; ++i)
            for (int axis = 1; axis <= 4; axis <<= 1)
            {
                // An edge is drawn from the end whose bit is clear, so it appears once: corner 1
                // with axis 2 goes to corner 3, and corner 3 with axis 2 is skipped. Of the 8 * 3
                // = 24 pairs, 12 remain.
                if ((i & axis) != 0)
                    continue;
                const Vector3f from = corner(i), to = corner(i | axis);
                device.ImmediateVertex(from.x, from.y, from.z);
                device.ImmediateVertex(to.x, to.y, to.z);
            }
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(savedWorld);
}

void DrawGIDebugTextureView(Texture2D* texture, int32_t layoutMode, Object* renderer, int32_t kind, float scale)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (texture == nullptr || devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    const ScreenManager* screen = GetScreenManager();
    // Only a scaled view needs the screen's size; an unscaled one is drawn without a screen
    // manager, with 0 passed for both sides.
    if (scale > 0.0f && screen == nullptr)
        return;
    const GIDebugViewLayout layout = ComputeGIDebugViewLayout(
        texture->GetDataWidth(), texture->GetDataHeight(), screen ? screen->GetWidth() : 0,
        screen ? screen->GetHeight() : 0, scale);

    // The viewport is saved by hand and restored after the inner block, while the matrices are
    // held by the object declared in that block and return when it ends.
    const RectInt savedViewport = device.GetViewport();
    {
        SavedDeviceMatrices saved(device);
        Matrix4x4f matrix;
        // Top-down, so that the texture's first row is the view's top row.
        matrix.SetOrtho(0, 1, 1, 0, -1, 1);
        device.SetProjectionMatrix(matrix);
        matrix.SetIdentity();
        device.SetViewMatrix(matrix);
        device.SetWorldMatrix(matrix);

        // The frame is a filled quad over the larger rectangle, not an outline. The texture drawn
        // afterwards covers all but its outermost pixel on each side; in the reverse order the
        // frame would hide the texture.
        device.SetViewport(layout.frame);
        const ShaderChannelBindings* frame = ApplyColor(layout.frameColor);
        if (frame != nullptr)
            DrawFullScreenQuad(device, frame, false, 1.0f, 1.0f);

        device.SetViewport(layout.texture);
        static constexpr float kWholeLightmap[4] = {1, 1, 0, 0};
        const ShaderChannelBindings* view = ApplyTextureUV(device, *texture, kind, kWholeLightmap);
        if (view != nullptr)
            DrawFullScreenQuad(device, view, false, 1.0f, 1.0f);

        // The viewport is still the texture's here, so the layout's 0..1 lightmap space falls
        // exactly on the drawn texture. The layout is left out when either quad could not be
        // drawn, as there would be nothing to lay it over.
        if (scale > 0.0f && renderer != nullptr && frame != nullptr && view != nullptr && layoutMode >= 0)
        {
            // The renderer arrives as a plain Object, so its instance id decides what it is: a
            // mesh renderer first, then a terrain. Anything else gets no layout.
            if (MeshRenderer* meshRenderer = FindMeshRendererByInstanceID(renderer->GetInstanceID()))
                DrawMeshRendererLayout(device, *meshRenderer, layoutMode);
            else if (Object* terrain = FindTerrainByInstanceID(renderer->GetInstanceID()))
                DrawTerrainLayout(device, *terrain, layoutMode);
        }
    }
    device.SetViewport(savedViewport);
}

void ReleaseGIDebugMaterials()
{
    for (int32_t& id : s_DebugMaterials)
    {
        // A material that was already destroyed elsewhere is no longer found by its id and is
        // skipped. The id is cleared in either case, which makes a second call do nothing.
        if (Object* object = id != 0 ? FindObjectInInstanceIDMap(id) : nullptr)
            DestroySingleObject(object);
        id = 0;
    }
}
