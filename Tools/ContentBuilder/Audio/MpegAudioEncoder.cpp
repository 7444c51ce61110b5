// The MPEG-1 Layer I encoder.
#include "Tools/ContentBuilder/Audio/MpegAudioEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Mirel::ContentBuilder
{
namespace
{
// Turns each run of 384 samples per channel into one frame: twelve steps of 32 new samples pass
// through a 512-tap analysis matrix, and the subband values are scaled, quantised and packed
// behind a header. The allocation, scalefactor table and matrix are worked out once, before the
// first frame. The sample history, padding remainder and input position carry over between frames,
// so frames must be made in order.
constexpr int kSubbands = 32;
constexpr int kWindow = 512;
constexpr int kSamplesPerSubband = 12;
constexpr int kFrameSamples = kSubbands * kSamplesPerSubband;
constexpr int kBitrateIndex = 14;
constexpr uint32_t kBitrate = 448000;
constexpr int kScalefactors = 63;
// Bits per sample by subband before the fit; Layer I codes 2 to 15 bits, or none.
constexpr std::array<int, kSubbands> kBaseAllocation = {15, 15, 10, 10, 10, 10, 6, 6, 6, 6, 6, 6, 2, 2, 2, 2,
                                                       2,  2,  2,  2,  2,  2,  2, 2, 2, 0, 0, 0, 0, 0, 0, 0};

// Packs fields most significant bit first. m_Used counts the bits taken in the last byte, and 0
// means the next bit opens a new one, so each writer starts on a fresh byte.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_Out(out) {}
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
        {
            if (m_Used == 0)
                m_Out.push_back(0);
            if (((value >> i) & 1u) != 0)
                m_Out.back() |= uint8_t(0x80u >> m_Used);
            m_Used = (m_Used + 1) & 7;
        }
    }

private:
    std::vector<uint8_t>& m_Out;
    int m_Used = 0;
};

// Sums the power series of the modified Bessel function. The largest argument here is 6, so terms
// shrink from k = 4 on and the cut at 39 terms loses nothing noticeable.
double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The analysis matrix: row k is the prototype low-pass (cut-off at half a subband, Kaiser-windowed
// sinc, symmetric about tap 256, DC gain 2 as the standard's synthesis expects) modulated onto
// subband k with the standard's phase.
std::vector<double> AnalysisMatrix()
{
    constexpr double kBeta = 6.0;
    const double cutoff = std::numbers::pi / 64.0;
    std::array<double, kWindow> prototype{};
    double sum = 0.0;
    // Tap 0 stays zero: its mirror about tap 256 would be tap 512, outside the window, so starting
    // at 1 keeps the filter symmetric.
    for (int m = 1; m < kWindow; ++m)
    {
        const double n = m - 256.0;
        const double sinc = n == 0.0 ? cutoff / std::numbers::pi : std::sin(cutoff * n) / (std::numbers::pi * n);
        const double ratio = n / 256.0;
        prototype[size_t(m)] = sinc * BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / BesselI0(kBeta);
        sum += prototype[size_t(m)];
    }
    std::vector<double> matrix(size_t(kSubbands * kWindow));
    for (int k = 0; k < kSubbands; ++k)
        for (int m = 0; m < kWindow; ++m)
            matrix[size_t(k * kWindow + m)] = prototype[size_t(m)] * 2.0 / sum *
                                              std::cos((2 * k + 1) * (m - 16) * std::numbers::pi / 64.0);
    return matrix;
}

int SampleRateIndex(int sampleRate)
{
    switch (sampleRate)
    {
    case 44100: return 0;
    case 48000: return 1;
    case 32000: return 2;
    default: return -1;
    }
}
} // namespace

std::vector<uint8_t> EncodeMpegLayer1(const std::vector<float>& interleaved, int channels, int sampleRate)
{
    const int rateIndex = SampleRateIndex(sampleRate);
    if ((channels != 1 && channels != 2) || rateIndex < 0)
        return {};
    const size_t inputFrames = interleaved.size() / size_t(channels);
    // The extra 512 samples flush the filter's history and the 383 round up: 1000 input frames
    // give 1895 / 384 = 4 frames, and empty input still gives 2 silent ones.
    const size_t frameCount = (inputFrames + kWindow + kFrameSamples - 1) / kFrameSamples;

    // Whole slots of 4 bytes; the rest of 12 × rate ÷ bitrate is carried into padded frames.
    const uint32_t slotsNumerator = 12u * kBitrate;
    const uint32_t baseSlots = slotsNumerator / uint32_t(sampleRate);
    const uint32_t slotRest = slotsNumerator % uint32_t(sampleRate);

    std::array<int, kSubbands> allocation = kBaseAllocation;
    auto bitsNeeded = [&] {
        int bits = 32 + 4 * kSubbands * channels;
        for (int nb : allocation)
            if (nb > 0)
                bits += channels * (6 + kSamplesPerSubband * nb);
        return bits;
    };
    // Stereo at 48 kHz needs 3756 bits against 112 × 32 = 3584, so subbands 24, 23 and 22 go at 60
    // bits each, leaving 3576. Fitting to the unpadded size lets one allocation serve every frame.
    for (int sb = kSubbands - 1; sb >= 0 && bitsNeeded() > int(baseSlots * 32u); --sb)
        allocation[size_t(sb)] = 0;

    std::array<double, kScalefactors> scalefactors{};
    for (int i = 0; i < kScalefactors; ++i)
        scalefactors[size_t(i)] = std::pow(2.0, 1.0 - i / 3.0);

    const std::vector<double> matrix = AnalysisMatrix();
    // Per channel, the newest sample first.
    std::vector<std::array<double, kWindow>> history(static_cast<size_t>(channels));
    for (auto& h : history)
        h.fill(0.0);
    std::vector<uint8_t> out;
    uint32_t restSum = 0;
    size_t inputAt = 0;
    for (size_t frame = 0; frame < frameCount; ++frame)
    {
        // subband[ch][s][sb]
        std::vector<std::array<std::array<double, kSubbands>, kSamplesPerSubband>> subband(static_cast<size_t>(channels));
        for (int s = 0; s < kSamplesPerSubband; ++s)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                auto& h = history[size_t(ch)];
                // The ranges overlap, so the copy runs from the back; the oldest 32 samples fall
                // off and the front is free for new ones.
                std::copy_backward(h.begin(), h.end() - kSubbands, h.end());
                for (int i = kSubbands - 1; i >= 0; --i)
                {
                    const size_t at = inputAt + size_t(kSubbands - 1 - i);
                    h[size_t(i)] = at < inputFrames ? double(interleaved[at * size_t(channels) + size_t(ch)]) : 0.0;
                }
                for (int k = 0; k < kSubbands; ++k)
                {
                    double value = 0.0;
                    const double* row = matrix.data() + size_t(k * kWindow);
                    for (int m = 0; m < kWindow; ++m)
                        value += row[m] * h[size_t(m)];
                    subband[size_t(ch)][size_t(s)][size_t(k)] = value;
                }
            }
            inputAt += kSubbands;
        }

        // At 44.1 kHz a frame is 121 slots with 39900 left over: the first frame is unpadded, the
        // second reaches 79800, takes a 122nd slot and keeps 35700.
        restSum += slotRest;
        const bool padding = restSum >= uint32_t(sampleRate);
        if (padding)
            restSum -= uint32_t(sampleRate);
        const size_t frameBytes = size_t(baseSlots + (padding ? 1u : 0u)) * 4u;
        const size_t frameStart = out.size();
        BitWriter bits(out);
        bits.Put(0xFFF, 12);
        bits.Put(1, 1);                      // MPEG-1
        bits.Put(3, 2);                      // Layer I
        bits.Put(1, 1);                      // no CRC
        bits.Put(kBitrateIndex, 4);
        bits.Put(uint32_t(rateIndex), 2);
        bits.Put(padding ? 1 : 0, 1);
        bits.Put(0, 1);                      // private
        bits.Put(channels == 1 ? 3 : 0, 2);  // single channel or stereo
        bits.Put(0, 2);                      // mode extension
        bits.Put(0, 4);                      // copyright, original, emphasis

        std::vector<std::array<int, kSubbands>> scaleIndex(static_cast<size_t>(channels));
        // The field holds the bit count less one, with 0 for none, so an allocation of 1 bit
        // cannot be expressed.
        for (int sb = 0; sb < kSubbands; ++sb)
            for (int ch = 0; ch < channels; ++ch)
                bits.Put(allocation[size_t(sb)] > 0 ? uint32_t(allocation[size_t(sb)] - 1) : 0u, 4);
        for (int sb = 0; sb < kSubbands; ++sb)
            for (int ch = 0; ch < channels; ++ch)
            {
                if (allocation[size_t(sb)] == 0)
                    continue;
                double peak = 0.0;
                for (int s = 0; s < kSamplesPerSubband; ++s)
                    peak = std::max(peak, std::fabs(subband[size_t(ch)][size_t(s)][size_t(sb)]));
                int index = 0;
                // Finds the smallest factor that still covers the peak: 0.5 gives index 6, as the
                // next factor is about 0.397. Silence runs on to index 62; a peak above 2 stays at
                // 0 and is left to the clamp below.
                while (index + 1 < kScalefactors && scalefactors[size_t(index + 1)] >= peak)
                    ++index;
                scaleIndex[size_t(ch)][size_t(sb)] = index;
                bits.Put(uint32_t(index), 6);
            }
        for (int s = 0; s < kSamplesPerSubband; ++s)
            for (int sb = 0; sb < kSubbands; ++sb)
                for (int ch = 0; ch < channels; ++ch)
                {
                    const int nb = allocation[size_t(sb)];
                    if (nb == 0)
                        continue;
                    const double levels = double((1 << nb) - 1);
                    const double x = subband[size_t(ch)][size_t(s)][size_t(sb)] /
                                     scalefactors[size_t(scaleIndex[size_t(ch)][size_t(sb)])];
                    const long code = std::lround(x * levels / 2.0 + (levels - 1.0) / 2.0);
                    bits.Put(uint32_t(std::clamp(code, 0L, long(levels) - 1)), nb);
                }
        // Zeros fill the frame to the length its header implies, where a decoder looks for the
        // next sync word.
        out.resize(frameStart + frameBytes, 0);
    }
    return out;
}
} // namespace Mirel::ContentBuilder
