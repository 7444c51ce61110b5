#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <string>
#include <vector>

// The file and memory callbacks the audio manager gives the kit. Files open through the engine's
// file layer, and only under the audio data roots: resource paths come from asset data, so a name
// that leads elsewhere is refused as not found. The file callbacks run on whichever thread opens
// or reads a sound; the memory callbacks on any thread that calls into the kit.

// The folders sounds may be read from; the player data folder when none are set. Main thread,
// before sounds are opened.
void SetAudioDataRoots(const std::vector<std::string>& roots);
// True when the path, made absolute and with its links and "." and ".." resolved, lies inside one
// of the roots.
bool IsUnderAudioDataRoots(const char* path);

Mirel::AudioKit::Result AudioFileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData);
Mirel::AudioKit::Result AudioFileClose(void* handle, void* userData);
Mirel::AudioKit::Result AudioFileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
Mirel::AudioKit::Result AudioFileSeek(void* handle, uint32_t position, void* userData);

void* AudioMemoryAlloc(uint32_t size, Mirel::AudioKit::MemoryType type);
void* AudioMemoryRealloc(void* pointer, uint32_t size, Mirel::AudioKit::MemoryType type);
void AudioMemoryFree(void* pointer, Mirel::AudioKit::MemoryType type);
