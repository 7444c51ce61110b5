// An MPEG file is outside input: any bytes either decode to finite samples in -1..1 of one or two
// channels, or are refused with a reason and leave the output as it was; the frame walk never lets
// the decoder read past the bytes given (the sanitizers see to that).
#include "Fuzz/FuzzTarget.h"
#include "Platform/AudioKit/MpegReader.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Kit = Mirel::AudioKit;
    // A copy of exactly the input's length, so that a read past it is a finding.
    const std::vector<uint8_t> bytes(data, data + size);
    Kit::PcmData pcm;
    pcm.channels = -1;
    std::string error;
    if (Kit::ReadMpeg(bytes.data(), bytes.size(), pcm, error) != Kit::kOk)
    {
        fuzz::Require(!error.empty());
        fuzz::Require(pcm.channels == -1 && pcm.samples.empty());
        return 0;
    }
    fuzz::Require(pcm.channels == 1 || pcm.channels == 2);
    fuzz::Require(pcm.sampleRate >= 8000 && pcm.sampleRate <= 48000);
    fuzz::Require(pcm.samples.size() == size_t(pcm.frames) * size_t(pcm.channels));
    for (float sample : pcm.samples)
        fuzz::Require(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f);
    return 0;
}
