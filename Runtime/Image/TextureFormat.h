#pragma once

// What each texture format is: bytes per pixel, block edges and the predicates on formats and on
// render-texture formats. Pure tables; any thread. The byte sizes of images and mip chains are in
// ImageSize.h.
#include "Runtime/Image/ImageSize.h"

#include <cstdint>

// Block-compressed: DXT, crunch, PVRTC, ETC1, ATC, EAC, ETC2 and ASTC (10-12, 28-36, 41-59).
bool IsCompressedTextureFormat(int32_t format);
// Bytes of one pixel by value 0-61 (0 for block formats), 4 for ABGR32 and 0 for any other value.
int32_t GetTextureFormatBytesPerPixel(int32_t format);
// The smallest edge an image of the format is stored at: 16 for 2-bit PVRTC, 8 for 4-bit PVRTC,
// 4 for DXT, ETC, ATC and EAC, 1 otherwise (ASTC and crunch included).
int32_t GetTextureFormatMinBlockSize(int32_t format);
// 4 for the 4 x 4 block families (DXT, ETC, ATC, EAC), 1 for every other value (PVRTC and ASTC
// included).
int32_t GetTextureFormatBlockSize(int32_t format);
// The block edge of an ASTC format (4, 5, 6, 8, 10 or 12); 0 for any other value.
int32_t GetTextureFormatASTCBlockSize(int32_t format);
// 1-22, 30-36 and 41-61. RGBFloat (23) is an image layout only, never a texture's format.
bool IsValidTextureFormat(int32_t format);
bool HasAlphaTextureFormat(int32_t format);
// RHalf, RGHalf, RGBAHalf.
bool IsHalfTextureFormat(int32_t format);
// ARGBFloat, RFloat, RGFloat, RGBAFloat, RGBFloat.
bool IsFloatTextureFormat(int32_t format);

// Predicates on RenderTextureFormat values (not TextureFormat ones).
// The two depth formats (1, 3); render textures of these get no mip maps.
bool IsDepthRenderTextureFormat(int32_t format);
// The half-float colour formats (2, 13, 15) and the depth formats.
bool IsHalfRenderTextureFormat(int32_t format);
// The 32-bit float colour formats (11, 12, 14).
bool IsFloatRenderTextureFormat(int32_t format);
