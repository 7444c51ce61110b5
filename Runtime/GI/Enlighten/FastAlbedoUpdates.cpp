/*
 * Two routes lead to a system's albedo and emissive buffers. The full one, RenderSystemAlbedo,
 * lists the system's renderers with BuildSystemRenderRequest, renders them, stores the texels in
 * the record and runs both kit steps on them. The fast one, UpdateSystemEmissionFast, changes one
 * material's emission colour in the record's workspace and repeats only the emissive step. It
 * reads the emission texels that the full route stored last, so the two share the record's state
 * and the same kit constants.
 */
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

#include "Platform/GIKit/Albedo.h"
#include "Platform/GIKit/GeoCore.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/RendererLightmaps.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <cstring>

namespace Kit = GIKit::Enlighten;
namespace Geo = GIKit::Geo;

namespace
{
// The kit's constants for one texture of the system's whole output and the emissive step's scale.
constexpr int32_t kKitTextureFlags = 1;
constexpr int32_t kKitEmissiveScale = 97;

// The descriptor points at the texels without copying them, so they must outlive the kit step that
// uses it. Rows are packed at four bytes a texel: a width of 64 gives 256 bytes a row.
Kit::InputTextureDesc Describe(const uint8_t* texels, int32_t width, int32_t height)
{
    Kit::InputTextureDesc texture;
    texture.texels = texels;
    texture.width = width;
    texture.height = height;
    texture.rowBytes = width * 4;
    return texture;
}

Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}
} // namespace

void ComposeTerrainChunkScaleOffset(const float s[4], const float t[4], float out[4])
{
    // Built in a local array because BuildSystemRenderRequest passes the same array as s and out;
    // writing directly would change s[0] before s[2] is computed with it. For example, s = (0.5,
    // 0.5, 0.25, 0) and t = (0.25, 0.25, 0.5, 0.5) give (0.125, 0.125, 0.5, 0.25).
    const float composed[4] = {s[0] * t[0], s[1] * t[1], s[2] + s[0] * t[2], s[3] + s[1] * t[3]};
    std::memcpy(out, composed, sizeof(composed));
}

void BuildSystemRenderRequest(const EnlightenSceneMapping& mapping, const Hash128& systemGuid,
                              std::vector<GIRenderRequestEntry>& request)
{
    // Cleared before the search, so that an unknown system does not leave an earlier system's
    // renderers in the list.
    request.clear();
    const auto& systems = mapping.GetSystems();
    int32_t systemIndex = -1;
    // The loop stops at the first match, as systemIndex is then no longer negative.
    for (size_t i = 0; i < systems.size() && systemIndex < 0; ++i)
        if (systems[i].inputSystemHash == systemGuid)
            systemIndex = int32_t(i);
    if (systemIndex < 0)
        return;
    const EnlightenRendererInformation* first = mapping.GetSystemFirstRenderer(systemIndex);
    const uint32_t count = mapping.GetSystemRendererCount(systemIndex);
    const ITerrainManager* terrains = GetTerrainManager();
    for (uint32_t i = 0; first != nullptr && i < count; ++i)
    {
        const EnlightenRendererInformation& information = first[i];
        GIRenderRequestEntry entry;
        entry.instanceId = information.renderer.GetInstanceID();
        const GIScaleOffset s =
            GetDynamicLightmapScaleOffset(FindMeshRendererByInstanceID(entry.instanceId), information);
        float scaleOffset[4] = {s.x, s.y, s.z, s.w};
        Object* terrain = FindTerrainByInstanceID(entry.instanceId);
        GIScaleOffset chunk;
        // A terrain chunk needs two different transforms: the mapping's chunk scale-offset goes
        // into the entry as it is, while the terrain manager's is composed into the lightmap
        // scale-offset. If the terrain, its manager or the chunk is missing, the entry keeps the
        // plain lightmap scale-offset.
        if (terrain != nullptr && terrains != nullptr &&
            mapping.GetTerrainChunkScaleOffset(entry.instanceId, systemGuid, chunk))
        {
            const float c[4] = {chunk.x, chunk.y, chunk.z, chunk.w};
            std::memcpy(entry.terrainScaleOffset, c, sizeof(c));
            float t[4];
            terrains->GetChunkDynamicUVST(*terrain, t);
            ComposeTerrainChunkScaleOffset(scaleOffset, t, scaleOffset);
        }
        std::memcpy(entry.lightmapScaleOffset, scaleOffset, sizeof(scaleOffset));
        request.push_back(entry);
    }
}

bool RenderSystemAlbedo(const Hash128& systemGuid, RadiosityData* record, bool renderEmission)
{
    if (record == nullptr)
        return false;
    // Everything the kit steps need is fetched and checked before rendering, so a missing item
    // costs no render and leaves the stored texels alone.
    uint8_t* albedoTexels = record->GetAlbedoTextureData();
    uint8_t* emissiveTexels = record->GetEmissiveTextureData();
    Kit::AlbedoBuffer* albedoBuffer = record->GetAlbedoBuffer();
    Kit::EmissiveBuffer* emissiveBuffer = record->GetEmissiveBuffer();
    Kit::DynamicMaterialWorkspace* workspace = record->GetDynamicMaterialWorkspace();
    if (albedoTexels == nullptr || emissiveTexels == nullptr || albedoBuffer == nullptr || emissiveBuffer == nullptr ||
        workspace == nullptr || record->materialData == nullptr)
        return false;
    int32_t width = 0, height = 0;
    if (!record->GetAlbedoSize(width, height) || width <= 0 || height <= 0)
        return false;
    // Sized for the output, not for the doubled render: a 64 x 32 system is rendered at 128 x 64
    // and comes back downsampled as 64 x 32 x 4 = 8192 bytes.
    const size_t bytes = size_t(width) * size_t(height) * 4;

    std::vector<GIRenderRequestEntry> request;
    if (const LightmapSettings* lightmaps = GetLightmapSettings())
        BuildSystemRenderRequest(lightmaps->GetEnlightenSceneMapping(), systemGuid, request);

    // The stored cluster image names each output texel's chart; the dilation uses it only where
    // its size is the size rendered.
    GIChartIdMap ids;
    // The pixels are read as one 32-bit chart id each. Without a cluster image, ids keeps its
    // default value.
    if (const RGBXImage* clusters = record->clusterImage)
        ids = GIChartIdMap{static_cast<const int32_t*>(clusters->pixels), clusters->width, clusters->height};

    // Rendering goes to scratch memory, so a failed render does not spoil the texels the record
    // already holds.
    std::vector<uint8_t> scratch(bytes);
    if (!RenderGIAlbedo(2 * width, 2 * height, request.data(), request.size(), scratch.data(), 1, 1, kGIRenderAlbedo,
                        true, &ids))
        return false;
    // Stored before the emission is rendered: if that render fails, the record has new albedo
    // texels while the kit's buffers still hold the earlier result.
    std::memcpy(albedoTexels, scratch.data(), bytes);
    // Without emission the texels must be zeroed, not left, because the emissive step below and
    // later calls of UpdateSystemEmissionFast read them.
    if (!renderEmission)
        std::memset(emissiveTexels, 0, bytes);
    else if (RenderGIEmission(2 * width, 2 * height, request.data(), request.size(), scratch.data(), 1, 1,
                              kGIRenderEmissionRealtime, true, &ids))
        std::memcpy(emissiveTexels, scratch.data(), bytes);
    else
        return false;

    if (!Kit::DoAlbedoStep(workspace, record->materialData, Describe(albedoTexels, width, height), kKitTextureFlags,
                           albedoBuffer))
        return false;
    return Kit::DoEmissiveStep(workspace, record->materialData, Describe(emissiveTexels, width, height),
                               kKitTextureFlags, emissiveBuffer, kKitEmissiveScale);
}

// Nothing is rendered and the stored texels stay unchanged; the new colour goes into the kit's
// workspace. The record must belong to the renderer's system, since ids.systemHash is not compared
// here.
bool UpdateSystemEmissionFast(const GIRendererSystemIds& ids, RadiosityData* record, const float colour[4])
{
    if (record == nullptr)
        return false;
    Kit::DynamicMaterialWorkspace* workspace = record->GetDynamicMaterialWorkspace();
    uint8_t* emissiveTexels = record->GetEmissiveTextureData();
    Kit::EmissiveBuffer* emissiveBuffer = record->GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexels == nullptr || emissiveBuffer == nullptr ||
        record->materialData == nullptr)
        return false;
    const float linear[4] = {GammaToLinear(colour[0]), GammaToLinear(colour[1]), GammaToLinear(colour[2]), colour[3]};

    const uint32_t lookupBytes = Kit::CalcMaterialGuidsLookupWorkspaceSize(record->materialData);
    // The lookup is scratch for the two material calls; at least 16 bytes are requested, so a
    // computed size of 0 still yields a block.
    void* lookup = GEO_ALLOC(lookupBytes > 0 ? lookupBytes : 16, 16);
    // The kit knows the renderer's material by the renderer's instance hash.
    const Geo::GeoGuid material = ToGuid(ids.instanceHash);
    const Geo::GeoGuid any{~uint64_t(0), ~uint64_t(0)};
    // Both calls are made whatever the first answers.
    const bool switched = Kit::SetMaterialEmissiveDynamic(workspace, record->materialData, lookup, material, any, any);
    const bool coloured =
        Kit::SetMaterialEmissiveColour(workspace, record->materialData, lookup, material, any, any, linear);
    // Freed before the results are tested, so that the failure return below does not leak it.
    GEO_FREE(lookup);

    int32_t width = 0, height = 0;
    if (!switched || !coloured || !record->GetAlbedoSize(width, height))
        return false;
    // Rebuilds the whole system's emissive buffer, with the patched material now in the workspace.
    return Kit::DoEmissiveStep(workspace, record->materialData, Describe(emissiveTexels, width, height),
                               kKitTextureFlags, emissiveBuffer, kKitEmissiveScale);
}
