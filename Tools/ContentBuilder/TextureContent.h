#pragma once

#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <cstdint>
#include <string>
#include <vector>

// The content builder's texture pixels and the stream files they go into.

class Object;

// The stream file a build's textures put their streamed pixels in, one per serialized file:
// "<data name>.resS" beside it in the data folder. Offsets are 16-byte aligned.
struct TextureStreamFile
{
    std::string dataName;
    std::vector<uint8_t> bytes;
};

// The pixels of a "Texture2D", "Cubemap" or "Texture3D" object, given beside its fields as "image":
//   "image": {"source": "wood.png",              // Texture2D: one PNG or JPEG beside the content file
//             "pixels": {"width": 2, "height": 1,  // Texture2D instead of "source": texels given here,
//                        "rgba": "ff0000ff..."},   //   two hex digits a channel, bottom row first
//             "faces": ["+x.png", ... 6 files],    // Cubemap: +x, -x, +y, -y, +z, -z, square powers of two
//             "slices": ["z0.png", ...],           // Texture3D: one image per depth slice, powers of two
//             "format": 4,                         // an uncompressed TextureFormat (default RGBA32 = 4)
//             "astc": 6,                           // 2D and cube only: ASTC blocks of this edge (4, 5, 6,
//                                                  //   8, 10, 12) made by libastcenc, RGBA formats
//             "mipmaps": true,                     // the chain from GenerateMipChain (default true)
//             "linear": false,                     // the texels are linear, not sRGB (default false)
//             "stream": false}                     // 2D and cube only: the pixels go to the stream file
// The images are decoded by the engine's own PNG and JPEG decoders (by their signature), bottom row
// first. Set after the fields were read back, like a mesh's geometry. Throws ContentError with
// `where`.
void ApplyTextureImage(Object& texture, const ContentJson& image, const std::string& contentPath,
                       const std::string& where, TextureStreamFile& stream);
