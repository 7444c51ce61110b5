#pragma once

// The engine's built-in textures, made from code once at graphics start-up: constant colours for
// default material slots, a flat normal map, a random-rotation noise texture, the halo, attenuation
// and specular lookup ramps, the LOD cross-fade dither masks and one default texture per texture
// dimension. They are hidden (never saved, never unloaded) and bound to the device's built-in
// texture properties ("white", "bump", "_DitherMaskLOD", ...). Main thread.
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Cubemap;
class Texture2D;
class Texture3D;

// Creates every built-in texture the first time (a later call makes nothing) and binds them.
void GetBuiltinTextures();
// Gives each built-in texture property of the current device its texture's id and dimension.
void BindBuiltinTextures();

// Objects made from code: produced under label, registered, and initialised with awakeMode.
Texture2D* CreateTexture2D(int awakeMode, MemoryLabel label);
Texture3D* CreateTexture3D(int awakeMode, MemoryLabel label);
Cubemap* CreateCubemap(int awakeMode, MemoryLabel label);

// Null until made (the attenuation and halo ramps, the white and black colours).
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCube();
TextureId GetBlackTextureId();
TextureId GetBlackCubeTextureId();
// The default texture of a dimension 0-5 (5 any: the 2D one); 0 for none or another dimension.
TextureId GetDefaultTextureId(int32_t dimension);

// The texture environment a dimension's missing texture slots start from.
struct DefaultTextureEnvironment
{
    const char* name = "default TexEnvs";
    TextureId texture = 0;
    int32_t dimension = 0;
};
// Null outside 0-5.
const DefaultTextureEnvironment* GetDefaultTextureEnvironment(int32_t dimension);

// The built-in texture property slots 0-19 of the device and the dither threshold of each pixel of
// a 4 x 4 block.
constexpr int32_t kBuiltinTextureSlotCount = 20;
// One byte per pixel of dither pattern k (0-15) of the LOD cross-fade masks.
void BuildDitherPattern(int32_t k, uint8_t pattern[16]);

// Forgets the made textures (destroying them) so that a test can make them again under other
// capabilities. The random-rotation generator is not reset.
void DestroyBuiltinTexturesForTesting();
// Drops the set without destroying it, once every object is gone (engine shut-down): the next
// GetBuiltinTextures makes it again instead of handing out destroyed textures.
void ForgetBuiltinTextures();
