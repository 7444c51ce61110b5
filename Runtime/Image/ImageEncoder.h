#pragma once

// Images written as PNG or JPEG (script encoding of textures, screenshots), over the same
// libraries as the decoders. The encoders append to output and answer whether it holds bytes;
// a library error answers false and never ends the process. Any thread.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class ImageReference;

// RGBA when the image's format has alpha, else RGB; 8 bits a channel, compression level 1, the
// image's last row (its top) first.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
// RGB at the library's quality setting for quality (1-100), the image's last row first.
bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality);
// EncodeImageToPNG into the file at path; the write's result.
bool WriteImageAsPNGFile(const ImageReference& image, const char* path);
