// A sound file is outside input: any bytes either read as a WAV file whose decoded samples fit the
// bytes they came from and are finite, or are refused with a reason and leave the output as it was.
#include "Fuzz/FuzzTarget.h"
#include "Platform/AudioKit/WavReader.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Kit = Mirel::AudioKit;
    Kit::PcmData pcm;
    pcm.channels = -1;
    std::string error;
    if (Kit::ReadWav(data, size, pcm, error) != Kit::kOk)
    {
        fuzz::Require(!error.empty());
        fuzz::Require(pcm.channels == -1 && pcm.samples.empty());
        return 0;
    }
    fuzz::Require(pcm.channels == 1 || pcm.channels == 2);
    fuzz::Require(pcm.sampleRate > 0);
    fuzz::Require(pcm.bits == 8 || pcm.bits == 16 || pcm.bits == 24 || pcm.bits == 32);
    fuzz::Require(pcm.samples.size() == size_t(pcm.frames) * size_t(pcm.channels));
    fuzz::Require(pcm.samples.size() * size_t(pcm.bits / 8) <= size);
    for (float sample : pcm.samples)
        fuzz::Require(std::isfinite(sample));
    return 0;
}
