#pragma once

// The ambient environment the realtime GI solver lights surfaces with: six cube faces of
// size x size texels, four linear floats each, in the order +X, -X, +Y, -Y, +Z, -Z, each face's
// texels row after row as the read-back image stores them. The render settings' ambient decides
// the content: the skybox rendered face by face into a temporary target and read back, the
// trilight's three colours, or the flat sky colour. Main thread, outside camera rendering (it may
// begin and end a device frame of its own).
#include <cstdint>

class ImageBuffer;

// Fills buffer (6 x size x size texels of four floats). False, with nothing written, for a null
// buffer and when the skybox cannot be rendered (no render textures, an invalid device state, no
// temporary target).
bool RenderGIEnvironment(int32_t size, float* buffer);

// One face image into face faceIndex of buffer (size being the image's width): 8-bit ARGB bytes
// and ARGB floats (format 5 and 6) converted to linear with the intensity scale, alpha 1; other
// formats are ignored.
void StoreEnvironmentFace(float* buffer, float intensityScale, const ImageBuffer& image, int32_t faceIndex);

// The view matrix of face i: its rows right, up and the negated viewing direction, no translation.
void GetEnvironmentFaceViewMatrix(int32_t face, float out[16]);
// The pass of a six-pass skybox that draws face i: 2, 3, 4, 5, 0, 1.
int32_t GetEnvironmentFaceSkyboxPass(int32_t face);
