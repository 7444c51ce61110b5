#pragma once

// PNG and JPEG bytes loaded into a 2D texture: script LoadImage, images from web requests and
// from the operating system. The first byte picks the decoder (0xFF JPEG into RGB24, 0x89 PNG
// into ARGB32); anything that does not decode (no bytes, another type, a corrupt file) loads as
// the 8 x 8 question-mark picture, with one warning naming the texture and, when the caller has
// one, the source. Main thread.
#include <cstddef>
#include <cstdint>

class Texture2D;

// Bytes of the fallback picture: 8 x 8 RGB24, stored bottom row first.
constexpr size_t kQuestionMarkImageBytes = 8 * 8 * 3;
const uint8_t* GetQuestionMarkImage();

// Decodes into the texture's level 0, resizing it to the image's size and the decoder's format
// where it differs; with compress (and S3TC on the device) the texture becomes DXT5 and the answer
// is false, there being no encoder. markNonReadable makes the pixels unreadable from scripts and
// the texture unreloadable. False only when the fallback cannot be made or the texture ends in a
// DXT format. sourcePath (may be null) names the bytes' origin in the warning.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, bool compress,
                          bool markNonReadable, const char* sourcePath = nullptr);
// LoadImageIntoTexture, then Apply (mips rebuilt, uploaded) when it answered true.
bool LoadImage(Texture2D& texture, const uint8_t* data, size_t length, bool compress, bool markNonReadable,
               const char* sourcePath = nullptr);
