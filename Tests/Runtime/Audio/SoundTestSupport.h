#pragma once

// What the audio library's tests share: a sound the sound manager opens at once from WAV bytes
// in memory.

#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Serialize/StreamedResource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline SoundHandle OpenSoundFromMemory(SoundManager& sounds, const std::vector<uint8_t>& bytes)
{
    namespace Kit = Mirel::AudioKit;
    Kit::CreateSoundExInfo info;
    info.cbSize = int(sizeof(info));
    info.length = uint32_t(bytes.size());
    SoundHandle::Instance* instance = nullptr;
    EXPECT_EQ(sounds.CreateFMODSound(reinterpret_cast<const char*>(bytes.data()),
                                     Kit::kModeOpenMemory | Kit::kMode2D | Kit::kModeCreateSample, nullptr, 0, 0, &info,
                                     &instance),
              Kit::kOk);
    return sounds.IntegrateFMODSound(instance, StreamedResource(), 0, -1, SoundHandle::kLoadingContainer);
}
