#pragma once

// The kit's file callbacks over a web download's buffer, for clips made from a download.

#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstdint>

// The most bytes of a download the kit is given to decode; a larger download is refused with a
// warning rather than decoded into memory without bound.
constexpr uint32_t kMaxDecodedDownloadSize = 16u << 20;

// The name the kit passes to the open callback is the WWW itself. Each callback holds the
// download's buffer lock around its access to the bytes, since the transfer appends to them on its
// own thread; the callbacks run wherever the kit reads the sound.
Mirel::AudioKit::Result DownloadFileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData);
Mirel::AudioKit::Result DownloadFileClose(void* handle, void* userData);
Mirel::AudioKit::Result DownloadFileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                         void* userData);
Mirel::AudioKit::Result DownloadFileSeek(void* handle, uint32_t position, void* userData);
