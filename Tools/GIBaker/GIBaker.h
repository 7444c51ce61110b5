#pragma once

// The GI baker: the precomputed realtime-GI data of a scene, made from its renderers marked for
// realtime GI and its probe groups. Per GI system it lays every renderer's second UV set (uv1) out
// in its own rectangle of the system's output (one texel of padding around it), takes one input
// sample per covered texel, groups the samples of one chart into clusters of 2 x 2 texels, and casts
// cosine-weighted hemisphere rays from every sample against the scene's triangles: each hit counts
// for the cluster of the texel hit, and a texel's weight toward a cluster is hits / rays. Probes cast
// sphere rays and keep nine harmonic weights per hit cluster. Systems are packed into square
// power-of-two atlases, and the scene mapping ties each renderer to its system, atlas and
// scale-offsets.
//
// Files, named by MakeGIFileName under the scene's GI folder, per system (radiosity-system hash):
// "iws.neo" (samples), "vis" (sample visibility), "rsc.neo" (transfers), "caw" (one material per
// renderer), "rgb" (texel normals), "ecm" (chart ids at twice the output size); per probe set:
// "rpc.neo" (transfers) and "pos" (positions). Within the probe-set core, each (probe, cluster) pair
// has nine consecutive transfers, one per harmonic coefficient in order; the cluster
// kEnvironmentCluster stands for the rays that leave the scene. Clusters are numbered on across the
// systems in order, and every system and probe-set core lists each system's GUID with its range of
// numbers, so that the solver finds the cluster a transfer reads. Each input sample carries its
// normal and its output texel.
//
// Deterministic: rays come from fixed seeds, every list is in a fixed order, and the hashes are
// SpookyHash of content, so the same scene gives byte-identical files. A scene without realtime-GI
// renderers gives no files and an empty mapping. Any thread; one bake per call.
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Utilities/Hash128.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GIBakeVertex
{
    float position[3];
    float normal[3];
    // The second UV set, within 0 to 1.
    float uv1[2];
};

// A renderer marked for realtime GI, its mesh in world space.
struct GIBakeRenderer
{
    int32_t instanceID = 0;
    std::vector<GIBakeVertex> vertices;
    std::vector<uint32_t> indices;
    // The GI system it belongs to; renderers with equal numbers share one.
    int32_t system = 0;
};

struct GIBakeProbeGroup
{
    std::vector<std::array<float, 3>> positions;
    // The probe set's hash, that of the light-probe content's group; zero: one made from the
    // positions and the systems.
    Hash128 hash;
};

struct GIBakeSettings
{
    float texelsPerUnit = 2.0f;
    uint32_t transferRays = 256;
    uint32_t probeRays = 256;
    uint64_t seed = 1;
    // The largest atlas side, a power of two; a system bigger than this is refused.
    int32_t maxAtlasSize = 1024;
};

struct GIBakeScene
{
    std::vector<GIBakeRenderer> renderers;
    std::vector<GIBakeProbeGroup> probeGroups;
    GIBakeSettings settings;
};

// What a renderer stores for its dynamic lightmap: "m_LightmapIndexDynamic" (its atlas) and
// "m_LightmapTilingOffsetDynamic" (scale x, y, offset z, w from uv1 into the atlas).
struct GIBakedRenderer
{
    int32_t instanceID = 0;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    GIScaleOffset lightmapTilingOffsetDynamic;
};

struct GIBakeResult
{
    EnlightenSceneMapping mapping;
    // In the order of the scene's renderers.
    std::vector<GIBakedRenderer> renderers;
    // Relative file name (MakeGIFileName) to its bytes.
    std::map<std::string, std::vector<uint8_t>> files;
};

constexpr uint32_t kEnvironmentCluster = 0xFFFFFFFFu;

// False with a message (and an empty result) for settings without rays, resolution or a power-of-two
// atlas size, a renderer without triangles, with indices or uv1 out of range or whose uv1 covers no
// texel, or a system larger than the largest atlas.
bool BakeGI(const GIBakeScene& scene, GIBakeResult& result, std::string& error);

// Writes every file under the folder (its sub-folders made as needed) through the engine's file
// system; false with a message naming the file that could not be written.
bool WriteGIFiles(const GIBakeResult& result, const std::string& folder, std::string& error);
