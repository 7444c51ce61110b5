#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

// Textures drawn into a rectangle of the screen, whole or as nine-slice images.

namespace Mirel
{
class Material;
}
class ShaderPropertySheet;
class Texture;

// Textures drawn into a rectangle of the current screen space (the caller has loaded the pixel
// matrices): the whole texture or a source rectangle of it (normalized), as one quad or, with any
// border, as a nine-slice image whose borders keep their pixel size while the middle stretches;
// tinted by the colour, with the caller's material or the built-in GUI-texture material. Main
// thread, with a device.

// One vertex as drawn: position (z 0), colour, texture coordinate.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// The quad's 4 vertices and 6 indices, or with any border non-zero the 16 vertices and 54
// indices of the 3 x 3 grid, for a texture of width x height pixels; returns the vertex count.
// The screen rectangle is rounded to whole pixels (halves up).
uint32_t BuildGUITextureGeometry(const Rectf& screenRect, const Rectf& sourceRect, int32_t left, int32_t right,
                                 int32_t top, int32_t bottom, int32_t width, int32_t height, ColorRGBA32 color,
                                 GUITextureVertex* vertices, uint16_t* indices);

// Logs "DrawGUITexture: texture is null" for a null texture; nothing is drawn when the dynamic
// buffer grants no chunk. The chosen material keeps the texture as "_MainTex" afterwards.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, ColorRGBA32 color, Mirel::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Mirel::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int32_t left, int32_t right, int32_t top,
                    int32_t bottom, ColorRGBA32 color, Mirel::Material* material);

// The built-in material of "Internal-GUITexture.shader", made on first use; null without it.
Mirel::Material* GetGUITextureMaterial();
// Destroys it; the next draw makes it again (the built-in resources' unload, tests).
void ReleaseGUITextureMaterial();

// Stores the texture as "_MainTex" with the scale that keeps a padded non-power-of-two 2D
// texture's image part (a device that cannot sample it at its own size pads it); else scale
// (1, 1), offset (0, 0).
void SetGUIMainTexture(ShaderPropertySheet& properties, Texture* texture);

// That scale: (w >> s) / (data width >> s) and the same for the height, s the mip limit for a
// mip-mapped texture, when the size is not a power of two, the texture is 2D, cannot be sampled
// at its size and is not of usage mode 6; else (1, 1).
void GetGUITextureScale(int32_t width, int32_t height, int32_t dimension, bool canSampleNonPowerOfTwo,
                        int32_t usageMode, bool hasMipMaps, int32_t mipLimit, int32_t dataWidth, int32_t dataHeight,
                        float outScale[2]);
