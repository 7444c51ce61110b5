#pragma once

// The GI runtime's engine textures for the solver's outputs: the shared atlas textures that the
// solver systems of one atlas write into, their record and its use count, and the cube map of a
// dynamic cube-map output.
//
// Systems of a scene are packed into square atlases; the scene mapping of the lightmap settings
// says for every system in which atlas it lies and at which texel offset. Each system writes its
// outputs straight into its atlas texture's pixels at that offset; the textures are handed to the
// lightmap settings as the realtime lightmaps. Main thread, except the solver's writes into the
// pixels and the atomic changes of the use count.
#include "Runtime/Utilities/Hash128.h"

#include <atomic>
#include <cstdint>

class Cubemap;
class EnlightenRuntimeManager;
class Texture2D;

// The textures of one atlas. textures[0] and [1] hold solver outputs 0 and 1 ("Mirel GI SystemTex
// RGBM"), [2] the directionality image ("Mirel GI SystemTex Directionality"); 0 when absent.
struct AtlasTextures
{
    int32_t textures[3] = {0, 0, 0};
    // The pixels changed since the last upload.
    bool dirty[3] = {false, false, false};
    // The output textures (of all systems) that write into this atlas; 1 on creation.
    std::atomic<int32_t> useCount{1};
};

// Texture kinds of the GI runtime's textures.
enum GITextureKind : int32_t
{
    kGITextureAlbedo = 1,
    kGITextureEmission = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureInputLighting = 7,
};

// A width x height texture of four 8-bit channels, no mip maps, named, with its own zeroed pixels,
// uploaded; kinds 2 and 3 are linear with lightmap format 2; kinds 0, 1, 2 and 7 filter by point.
// Null when it cannot be made. The caller destroys it.
Texture2D* CreateGIOutputTexture(int32_t width, int32_t height, int32_t kind, const char* name);

// A cube map "Mirel GI cubemap" of size x size faces in four 8-bit channels (with a mip chain when
// mipMapped), linear, trilinear, its pixels zeroed and uploaded; null when it cannot be made.
// Main thread; the caller destroys it.
Cubemap* CreateGICubemap(int32_t size, bool mipMapped);

// Where the system's output outputIndex (outputWidth x outputHeight texels) goes in its atlas: the
// address of its first texel in the atlas texture of the output's slot (1 for output 1, else 0),
// which is made when absent; output 1 also makes the directionality texture and copies the system's
// stored directionality image into it. The system's record (one per atlas, its use count grown by
// one for each output but the first of a new record) goes to record. Null, and record null, for a
// system not in the mapping or without an atlas; null with an error naming the system, and the
// record untouched, when the output does not fit inside the atlas. Main thread.
uint8_t* AcquireAtlasOutputPointer(EnlightenRuntimeManager& manager, const Hash128& systemGuid, AtlasTextures*& record,
                                   int32_t outputIndex, int32_t outputWidth, int32_t outputHeight);

// The atlas's row bytes (atlas size x 4) for the system, 0 when it is not in the mapping.
int32_t GetAtlasRowBytes(const Hash128& systemGuid);

// Output texture index (0..2) of the live system of the radiosity hash; null when there is none.
Texture2D* GetSystemOutputTexture(EnlightenRuntimeManager& manager, const Hash128& radiosityHash, int32_t index);

// One triple per atlas of the mapping, in atlas order, from the atlas's first system, handed to the
// lightmap settings as the dynamic lightmaps (an empty mapping clears them). A system without its
// output-0 texture is warned about.
void PublishRealtimeLightmaps(EnlightenRuntimeManager& manager);

// Destroys the record's textures; false, with an error and nothing destroyed, while it is in use.
bool DestroyAtlasTextures(AtlasTextures& record);

// Destroys and frees every record that is not in use; one in use stays (logged) until its systems
// are gone and its use count has reached 0.
void ReleaseAtlasTextures(EnlightenRuntimeManager& manager);
