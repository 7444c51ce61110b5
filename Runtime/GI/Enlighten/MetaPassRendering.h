#pragma once

// The albedo and emission of a GI system's objects, rendered on the device through their
// materials' meta passes into the system's lightmap layout, read back, dilated into the texels
// just outside the drawn charts and box-filtered down to the solver's size. Main thread: it uses
// the device directly and may begin and end a frame of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

class Light;
class MeshRenderer;
class Object;
namespace Mirel
{
class Material;
}

// One object of a render request: nine four-byte values.
struct GIRenderRequestEntry
{
    // A mesh renderer or a terrain.
    int32_t instanceId = 0;
    // The object's realtime lightmap scale (x, y) and offset (z, w) inside the system.
    float lightmapScaleOffset[4] = {1, 1, 0, 0};
    // For terrains: the scale and offset of the terrain's GI material texture during the draw.
    float terrainScaleOffset[4] = {1, 1, 0, 0};
};
static_assert(sizeof(GIRenderRequestEntry) == 36);

// The render flags.
constexpr uint32_t kGIRenderAlbedo = 1;
// Emission of materials whose lightmap flags have bit value 1 (and not 4), or bit value 2 (and not 4).
constexpr uint32_t kGIRenderEmissionRealtime = 2;
constexpr uint32_t kGIRenderEmissionBaked = 4;

enum GIRenderMode : int32_t
{
    kGIRenderModeAlbedo = 0,
    kGIRenderModeEmission = 1,
};

// A chart id per texel; only ids equal to a texel's own count in its dilation. Used only when its
// size is the size being dilated.
struct GIChartIdMap
{
    const int32_t* ids = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Renders the request at width x height and writes four-byte R, G, B, A texels to destination:
// post-processed, (width >> steps) x (height >> steps) of them after the dilation passes and the
// downsample steps; otherwise width x height as rendered. Albedo refuses without a device ("Error:
// Global Illumination requires a graphics device to render albedo."). False when nothing could be
// rendered; destination is then untouched.
bool RenderGIAlbedo(int32_t width, int32_t height, const GIRenderRequestEntry* request, size_t count,
                    uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags,
                    bool postProcess, const GIChartIdMap* idMap);
bool RenderGIEmission(int32_t width, int32_t height, const GIRenderRequestEntry* request, size_t count,
                      uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags,
                      bool postProcess, const GIChartIdMap* idMap);

// The request drawn with the meta passes into a temporary target and read back into image as
// width x height R, G, B, A texels (alpha 0 where nothing was drawn). False without a temporary
// target or when the read-back failed.
bool RenderMetaPassToImage(GIRenderMode mode, int32_t width, int32_t height, const GIRenderRequestEntry* request,
                           size_t count, uint32_t flags, std::vector<uint8_t>& image);

// Draws every object of the request with its materials' meta passes (the default material's for a
// material without one) under the meta pass's global properties.
void DrawMetaPass(uint32_t flags, const GIRenderRequestEntry* request, size_t count, GIRenderMode mode);

// width x height R, G, B, A texels: dilationPasses passes that fill each uncovered texel (alpha 0)
// with the alpha-weighted average of its covered 3 x 3 neighbours, then downsampleSteps 2 x 2 box
// averages; the final (width >> steps) x (height >> steps) texels go to destination. The image
// is not changed.
void DilateAndDownsample(const uint8_t* image, int32_t width, int32_t height, int32_t downsampleSteps,
                         int32_t dilationPasses, uint8_t* destination, const GIChartIdMap* idMap);

// The last pass of the material's shader's active sub-shader that is a meta pass; -1.
int32_t FindMetaPassIndex(const Mirel::Material* material);
// The object of that id when its class is exactly a mesh renderer (23), a terrain (218) or a light
// (108); derived classes do not count.
MeshRenderer* FindMeshRendererByInstanceID(int32_t instanceId);
Object* FindTerrainByInstanceID(int32_t instanceId);
Light* FindLightByInstanceID(int32_t instanceId);
