#pragma once

#include <cstdint>
#include <vector>

// A small MPEG-1 Layer I encoder, for test fixtures and bank content: the standard's polyphase
// analysis over our own windowed-sinc prototype, a fixed bit allocation (most bits in the low
// subbands, dropped from the top until a frame fits) at 448 kbit/s, no psychoacoustic model, no
// CRC. Mono or stereo at 32, 44.1 or 48 kHz. Build time and tests. The prototype matches the
// standard's in the subbands' pass bands only: a tone near a subband edge (440 Hz at 32 kHz) comes
// back a few per cent off, one well inside a subband (440 Hz at 44.1 or 48 kHz) within 1 %.
namespace Mirel::ContentBuilder
{
// Interleaved samples in -1..1 to MPEG frames; the input is padded with silence to whole frames
// and by the filter bank's delay, so every input sample reaches the decoded output. Empty for a
// channel count or rate outside the above.
std::vector<uint8_t> EncodeMpegLayer1(const std::vector<float>& interleaved, int channels, int sampleRate);

// Samples by which the decoded output lags the input (analysis and synthesis filter banks).
constexpr int kMpegLayer1Delay = 481;
} // namespace Mirel::ContentBuilder
