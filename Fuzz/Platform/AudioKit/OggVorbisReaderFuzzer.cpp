// A sound file is outside input: any bytes either read as an Ogg Vorbis stream whose decoded
// samples are finite, in range and as many as its frames say, or are refused with a reason and
// leave the output as it was; a sound opened from the same bytes in memory gets the same answer.
#include "Fuzz/FuzzTarget.h"
#include "Platform/AudioKit/OggVorbisReader.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
namespace Kit = Mirel::AudioKit;

// One system for every input: opening a sound is what is fuzzed, not starting the kit.
Kit::System* SharedSystem()
{
    static Kit::System* system = [] {
        Kit::System* made = nullptr;
        fuzz::Require(Kit::System_Create(&made) == Kit::kOk);
        fuzz::Require(made->setOutput(Kit::kOutputTypeNoSoundNRT) == Kit::kOk);
        fuzz::Require(made->init(32, 0, nullptr) == Kit::kOk);
        return made;
    }();
    return system;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kit::PcmData pcm;
    pcm.channels = -1;
    std::string error;
    const Kit::Result result = Kit::ReadOggVorbis(data, size, pcm, error);
    if (result != Kit::kOk)
    {
        fuzz::Require(result == Kit::kErrFormat || result == Kit::kErrFileBad);
        fuzz::Require(!error.empty());
        fuzz::Require(pcm.channels == -1 && pcm.samples.empty());
    }
    else
    {
        fuzz::Require(pcm.channels >= 1 && pcm.channels <= 8);
        fuzz::Require(pcm.sampleRate >= 1000 && pcm.sampleRate <= 384000);
        fuzz::Require(pcm.samples.size() == size_t(pcm.frames) * size_t(pcm.channels));
        for (float sample : pcm.samples)
            fuzz::Require(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f);
    }
    // The kit's open finds the container itself; for bytes that start as an Ogg file it must agree.
    if (size < 4 || std::string(reinterpret_cast<const char*>(data), 4) != "OggS")
        return 0;
    Kit::CreateSoundExInfo info;
    info.cbSize = sizeof(info);
    info.length = uint32_t(size);
    Kit::Sound* sound = nullptr;
    const Kit::Result opened = SharedSystem()->createSound(reinterpret_cast<const char*>(data),
                                                           Kit::kModeOpenMemory | Kit::kModeCreateSample, &info, &sound);
    fuzz::Require(opened == result);
    fuzz::Require((sound != nullptr) == (opened == Kit::kOk));
    if (sound != nullptr)
        sound->release();
    return 0;
}
