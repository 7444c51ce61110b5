// The mixer: one block of the system's length at a time, pulled through the DSP graph from the
// output unit; the group mix units sum their real voices, each resampled linearly from its
// position by its frequency; virtual voices only advance. Runs under the system's lock and
// allocates nothing: every buffer was made with its unit, every scratch array at init.
#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"

#include <algorithm>
#include <cstring>

namespace Mirel::AudioKit
{
namespace
{
// Positions are 32.32 fixed point: the source frame in the high half, the fraction in the low
// half. This is 1 / 2^32, which scales the low half to 0..1.
constexpr float kFractionScale = 1.0f / 4294967296.0f;
// Given to Edge in place of a frame index when nothing follows, so the last frame fades towards
// silence.
constexpr uint32_t kNoFrame = 0xFFFFFFFFu;
constexpr int kMaxGainChannels = 16;

// The part of a block a voice sounds in, from its DSP-clock delays.
struct VoiceWindow
{
    uint32_t begin = 0;
    uint32_t end = 0;
    bool started = true;
    bool ends = false;
    bool pauses = false;
};

// Cuts the block [clock, clock + frames) down to the frames a voice may sound in; a delay of 0
// means none is set. With clock 1024 and 512 frames, a start at 1100 gives begin 76 and an end at
// 1300 gives end 276. The end may fall before the begin, so callers test begin < end before they
// render.
VoiceWindow WindowOf(Channel& channel, uint64_t clock, uint32_t frames, uint64_t& startClock, uint64_t& endClock,
                     uint64_t& pauseClock)
{
    VoiceWindow window;
    window.end = frames;
    if (startClock != 0)
    {
        // clock + frames is the first frame of the next block, so a start exactly there waits. End
        // and pause delays are not looked at until the voice has started.
        if (startClock >= clock + frames)
        {
            window.started = false;
            return window;
        }
        if (startClock > clock)
            window.begin = uint32_t(startClock - clock);
        // The start is used up once reached; the caller's field is cleared through the reference,
        // and later blocks begin at frame 0.
        startClock = 0;
    }
    uint32_t endAt = frames;
    uint32_t pauseAt = frames;
    // An end already in the past gives 0, which leaves no frames and still reports the end.
    if (endClock != 0 && endClock < clock + frames)
        endAt = endClock > clock ? uint32_t(endClock - clock) : 0;
    if (pauseClock != 0 && pauseClock < clock + frames)
        pauseAt = pauseClock > clock ? uint32_t(pauseClock - clock) : 0;
    // On a tie the end wins over the pause. An earlier pause wins, and the end delay stays set.
    if (endAt < frames && endAt <= pauseAt)
    {
        window.end = endAt;
        window.ends = true;
    }
    else if (pauseAt < frames)
    {
        window.end = pauseAt;
        window.pauses = true;
    }
    (void)channel;
    return window;
}

// Walks a sound voice's position across output frames [begin, end): runs of frames whose next
// source frame lies inside the sound go to kernel.Run in one call; the last frame before a loop's
// wrap or the sound's end (interpolating towards the loop start, or towards silence) goes to
// kernel.Edge. True when a voice that does not loop ran past its last frame.
template <class Kernel>
bool Walk(uint64_t& voicePosition, uint64_t step, uint32_t soundFrames, uint32_t soundLoopStart, uint32_t limit, bool loop,
          uint32_t begin, uint32_t end, Kernel& kernel)
{
    // An empty sound counts as run out even when it loops, since it has no frame to return to.
    if (soundFrames == 0)
        return true;
    // A voice with no step stands still and never ends. Returning here also keeps zero out of the
    // division below.
    if (step == 0)
        return false;
    // limit is the last playable frame, itself included. Clamping the loop start to it keeps the
    // span at one frame or more, so the modulo never divides by zero.
    const uint32_t loopStart = loop ? std::min(soundLoopStart, limit) : 0;
    const uint64_t span = uint64_t(limit + 1 - loopStart) << 32;
    const uint64_t past = uint64_t(limit + 1) << 32;
    uint64_t position = voicePosition;
    uint32_t k = begin;
    while (k < end)
    {
        if (position >= past)
        {
            if (!loop)
                break;
            // The modulo keeps the overshoot, fraction included, and copes with steps longer than
            // the loop. With a loop from 100 to 199, position 205.5 is 5.5 past 200 and becomes
            // 105.5.
            position = (uint64_t(loopStart) << 32) + (position - past) % span;
            continue;
        }
        const uint32_t index = uint32_t(position >> 32);
        if (index < limit)
        {
            // Rounded-up count of output frames that start before limit. From 7.5 with limit 10
            // and step 1 it gives 3 (7.5, 8.5, 9.5); the next, 10.5, goes to Edge. Each frame of a
            // run can thus read index + 1 without passing limit.
            uint64_t run = ((uint64_t(limit) << 32) - position + step - 1) / step;
            run = std::min<uint64_t>(run, end - k);
            kernel.Run(k, uint32_t(run), position, step);
            position += run * step;
            k += uint32_t(run);
        }
        else
        {
            kernel.Edge(k, position, loop ? loopStart : kNoFrame);
            position += step;
            ++k;
        }
    }
    // The last step may have crossed the end after the final output frame. Wrapping now stores a
    // position inside the loop.
    if (loop && position >= past)
        position = (uint64_t(loopStart) << 32) + (position - past) % span;
    voicePosition = position;
    // Also true when the last frame was used up exactly at the block's end, so the voice ends in
    // this block and not one later.
    return !loop && position >= past;
}

float Fraction(uint64_t position)
{
    // The cast drops the whole-frame half: position 7.5 has 0x80000000 in its low half and gives
    // 0.5.
    return float(uint32_t(position)) * kFractionScale;
}

// What the panned kernels share: the source, and the first two output channels (of `stride`) that
// the left and right gains go to.
struct PannedTarget
{
    const float* data;
    float* out;
    int stride;
    float left;
    float right;

    float* FrameOut(uint32_t k) const { return out + size_t(k) * size_t(stride); }
};

// One source channel into two output channels, the common case: mono sounds.
struct MonoKernel : PannedTarget
{
    // Reads data[index + 1] without a check, relying on Walk to keep index below limit. It adds to
    // the output, because the voices of a group share one buffer.
    void Run(uint32_t k, uint32_t count, uint64_t position, uint64_t step) const
    {
        float* o = FrameOut(k);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = uint32_t(position >> 32);
            const float a = data[index];
            const float v = a + (data[index + 1] - a) * Fraction(position);
            o[0] += v * left;
            o[1] += v * right;
            o += stride;
            position += step;
        }
    }
    void Edge(uint32_t k, uint64_t position, uint32_t next) const
    {
        const uint32_t index = uint32_t(position >> 32);
        const float a = data[index];
        const float b = next == kNoFrame ? 0.0f : data[next];
        const float v = a + (b - a) * Fraction(position);
        float* o = FrameOut(k);
        o[0] += v * left;
        o[1] += v * right;
    }
};

// Each source channel stays on its own side: panning lowers one side but moves nothing across to
// the other. Frames are interleaved, so s[2] and s[3] are the next frame's left and right.
struct StereoKernel : PannedTarget
{
    void Run(uint32_t k, uint32_t count, uint64_t position, uint64_t step) const
    {
        float* o = FrameOut(k);
        for (uint32_t i = 0; i < count; ++i)
        {
            const float* s = data + 2 * size_t(position >> 32);
            const float f = Fraction(position);
            o[0] += (s[0] + (s[2] - s[0]) * f) * left;
            o[1] += (s[1] + (s[3] - s[1]) * f) * right;
            o += stride;
            position += step;
        }
    }
    void Edge(uint32_t k, uint64_t position, uint32_t next) const
    {
        const float* s = data + 2 * size_t(position >> 32);
        const float f = Fraction(position);
        const float bl = next == kNoFrame ? 0.0f : data[2 * size_t(next)];
        const float br = next == kNoFrame ? 0.0f : data[2 * size_t(next) + 1];
        float* o = FrameOut(k);
        o[0] += (s[0] + (bl - s[0]) * f) * left;
        o[1] += (s[1] + (br - s[1]) * f) * right;
    }
};

// Any channel counts: source channel c into output channel c, or mono folds.
struct GeneralKernel
{
    const float* data;
    float* out;
    int channels;
    int stride;
    const float* gains; // channels × stride

    // A null b stands for silence after the last frame. Row c of gains says how much of source
    // channel c goes to each output channel.
    void Frame(float* o, const float* a, const float* b, float f) const
    {
        for (int c = 0; c < channels; ++c)
        {
            const float v = a[c] + ((b != nullptr ? b[c] : 0.0f) - a[c]) * f;
            const float* g = gains + size_t(c) * size_t(stride);
            for (int oc = 0; oc < stride; ++oc)
                o[oc] += v * g[oc];
        }
    }
    void Run(uint32_t k, uint32_t count, uint64_t position, uint64_t step) const
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const float* a = data + size_t(position >> 32) * size_t(channels);
            Frame(out + size_t(k + i) * size_t(stride), a, a + channels, Fraction(position));
            position += step;
        }
    }
    void Edge(uint32_t k, uint64_t position, uint32_t next) const
    {
        const float* a = data + size_t(position >> 32) * size_t(channels);
        const float* b = next == kNoFrame ? nullptr : data + size_t(next) * size_t(channels);
        Frame(out + size_t(k) * size_t(stride), a, b, Fraction(position));
    }
};

struct Gains
{
    float volume;
    float left;
    float right;
};

Gains GainsOf(float volume, float pan)
{
    // Pan runs from -1 to 1 and only ever lowers the far side. Volume 0.8 with pan 0.5 gives left
    // 0.4 and right 0.8; in the centre both sides keep the full volume. A pan beyond that range
    // would turn a gain negative.
    return {volume, volume * (pan > 0.0f ? 1.0f - pan : 1.0f), volume * (pan < 0.0f ? 1.0f + pan : 1.0f)};
}
} // namespace

void System::WorkOutGroups(ChannelGroup* group, float audibility, bool paused)
{
    group->m_Audibility = group->m_Mute ? 0.0f : audibility * group->m_Volume;
    group->m_EffectivePaused = paused || group->m_Paused;
    for (ChannelGroup* child : group->m_Children)
        WorkOutGroups(child, group->m_Audibility, group->m_EffectivePaused);
}

void System::ChooseRealVoices()
{
    int count = 0;
    for (Channel& channel : m_Channels)
    {
        // Paused voices take no real slot, and their virtual state stays as it was.
        if (!channel.m_InUse || channel.m_Ended || channel.m_Paused || channel.m_Group->m_EffectivePaused)
            continue;
        // Used for ranking only; MixVoice leaves the group's part out of its own gains.
        channel.m_Audibility = channel.m_Mute ? 0.0f : channel.m_Volume * channel.m_Rolloff * channel.m_Group->m_Audibility;
        m_Candidates[size_t(count++)] = channel.m_Index;
    }
    const int real = std::min(m_Settings.softwareChannels, count);
    if (count > real)
    {
        // Most important first: the lower priority number, then the louder, then the older slot.
        std::nth_element(m_Candidates.begin(), m_Candidates.begin() + real, m_Candidates.begin() + count,
                         [this](int a, int b) {
                             // nth_element only needs the best voices in front, not a full sort.
                             // The slot number settles ties, so equal voices do not swap between
                             // real and virtual from block to block.
                             const Channel& x = m_Channels[size_t(a)];
                             const Channel& y = m_Channels[size_t(b)];
                             if (x.m_Priority != y.m_Priority)
                                 return x.m_Priority < y.m_Priority;
                             if (x.m_Audibility != y.m_Audibility)
                                 return x.m_Audibility > y.m_Audibility;
                             return a < b;
                         });
    }
    for (int i = 0; i < count; ++i)
    {
        Channel& channel = m_Channels[size_t(m_Candidates[size_t(i)])];
        const bool isVirtual = i >= real;
        if (channel.m_Virtual != isVirtual)
        {
            channel.m_Virtual = isVirtual;
            // Set only when the state flips, not on each block.
            channel.m_VirtualChangePending = true;
        }
    }
}

void System::MixVoice(Channel& channel, float* buffer, uint32_t frames)
{
    // Marks the voice as handled for this block before any early return, so MixBlock does not
    // advance it a second time.
    channel.m_MixedClock = m_Clock;
    const VoiceWindow window =
        WindowOf(channel, m_Clock, frames, channel.m_StartClock, channel.m_EndClock, channel.m_PauseClock);
    if (!window.started)
        return;
    const int stride = m_OutputChannels;
    float pan = channel.m_Pan;
    // The pan level blends the set pan with the 3D one: pan 0.2, level 0.75 and 3D pan -1 give
    // 0.05 - 0.75 = -0.7.
    if ((channel.m_Mode & kMode3D) != 0)
        pan = (1.0f - channel.m_PanLevel) * pan + channel.m_PanLevel * channel.m_Pan3D;
    const Gains gains = GainsOf(channel.m_Mute ? 0.0f : channel.m_Volume * channel.m_Rolloff, pan);
    bool ranOut = false;
    if (window.begin < window.end && channel.m_Sound != nullptr && channel.m_Sound->m_Data != nullptr)
    {
        const Sound& sound = *channel.m_Sound;
        const bool loop = channel.Loops();
        const uint32_t limit = channel.LimitFrame();
        if (sound.m_Channels == 1 && stride >= 2)
        {
            MonoKernel kernel{{sound.m_Data, buffer, stride, gains.left, gains.right}};
            ranOut = Walk(channel.m_Position, channel.m_Step, sound.m_Frames, sound.m_LoopStart, limit, loop, window.begin,
                          window.end, kernel);
        }
        else if (sound.m_Channels == 2 && stride >= 2)
        {
            StereoKernel kernel{{sound.m_Data, buffer, stride, gains.left, gains.right}};
            ranOut = Walk(channel.m_Position, channel.m_Step, sound.m_Frames, sound.m_LoopStart, limit, loop, window.begin,
                          window.end, kernel);
        }
        else
        {
            // Pan plays no part in this case. A mono output gets the average, so stereo adds each
            // side at half volume; otherwise channels go straight across, and source channels
            // beyond the output's are dropped.
            float matrix[kMaxGainChannels * kMaxGainChannels] = {};
            const int channels = std::min(sound.m_Channels, kMaxGainChannels);
            for (int c = 0; c < channels; ++c)
            {
                if (stride == 1)
                    matrix[c] = gains.volume / float(channels);
                else if (c < stride)
                    matrix[size_t(c) * size_t(stride) + size_t(c)] = gains.volume;
            }
            GeneralKernel kernel{sound.m_Data, buffer, channels, stride, matrix};
            ranOut = Walk(channel.m_Position, channel.m_Step, sound.m_Frames, sound.m_LoopStart, limit, loop, window.begin,
                          window.end, kernel);
        }
    }
    else if (window.begin < window.end && channel.m_DSP != nullptr)
    {
        // The unit renders the whole block even if the voice sounds in only part of it; the window
        // is applied when its result is added.
        RenderUnit(channel.m_DSP, frames);
        const float* source = channel.m_DSP->m_Result;
        for (uint32_t k = window.begin; k < window.end; ++k)
        {
            const float* s = source + size_t(k) * size_t(stride);
            float* o = buffer + size_t(k) * size_t(stride);
            if (stride >= 2)
            {
                o[0] += s[0] * gains.left;
                o[1] += s[1] * gains.right;
                for (int c = 2; c < stride; ++c)
                    o[c] += s[c] * gains.volume;
            }
            else
                o[0] += s[0] * gains.volume;
        }
    }
    // An end takes precedence over a pause. Ended voices are skipped by later blocks, while the
    // pending flag stays set as a notice.
    if (ranOut || window.ends)
    {
        channel.m_Ended = true;
        channel.m_EndPending = true;
    }
    else if (window.pauses)
    {
        channel.m_Paused = true;
        // Left set, the old delay would pause the voice again as soon as it was resumed.
        channel.m_PauseClock = 0;
    }
}

// Keeps time for voices that were not mixed, so that one turned real again carries on from the
// right place. Delays, loops and ends follow the same rules as in MixVoice, without touching a
// sample.
void System::AdvanceVoice(Channel& channel, uint32_t frames)
{
    channel.m_MixedClock = m_Clock;
    if (channel.m_Paused || channel.m_Group->m_EffectivePaused)
        return;
    const VoiceWindow window =
        WindowOf(channel, m_Clock, frames, channel.m_StartClock, channel.m_EndClock, channel.m_PauseClock);
    if (!window.started)
        return;
    bool ranOut = false;
    if (window.begin < window.end && channel.m_Sound != nullptr)
    {
        const Sound& sound = *channel.m_Sound;
        const uint32_t limit = channel.LimitFrame();
        const bool loop = channel.Loops();
        const uint64_t past = uint64_t(limit + 1) << 32;
        // One multiplication replaces the walk: 1024 frames at step 1.5 move the position 1536
        // source frames on.
        uint64_t position = channel.m_Position + uint64_t(window.end - window.begin) * channel.m_Step;
        if (sound.m_Frames == 0)
            ranOut = true;
        else if (position >= past)
        {
            if (loop)
            {
                const uint32_t loopStart = std::min(sound.m_LoopStart, limit);
                position = (uint64_t(loopStart) << 32) + (position - past) % (uint64_t(limit + 1 - loopStart) << 32);
            }
            else
                ranOut = true;
        }
        channel.m_Position = position;
    }
    if (ranOut || window.ends)
    {
        channel.m_Ended = true;
        channel.m_EndPending = true;
    }
    else if (window.pauses)
    {
        channel.m_Paused = true;
        channel.m_PauseClock = 0;
    }
}

void System::RenderUnit(DSP* unit, uint32_t frames)
{
    // A unit that feeds several others renders once per block, and the rest reuse its m_Result.
    // The mark is set before the inputs are visited, so a path leading back here returns instead
    // of recursing without end.
    if (unit->m_RenderedClock == m_Clock)
        return;
    unit->m_RenderedClock = m_Clock;
    const size_t floats = size_t(frames) * size_t(m_OutputChannels);
    // The inputs of an inactive unit are not pulled through it. Voices below that nothing else
    // reaches are left to AdvanceVoice, so they move on in silence.
    if (!unit->m_Active)
    {
        std::fill(unit->m_Out, unit->m_Out + floats, 0.0f);
        unit->m_Result = unit->m_Out;
        return;
    }
    float* in = unit->m_In;
    std::fill(in, in + floats, 0.0f);
    for (DSP* input : unit->m_Inputs)
    {
        RenderUnit(input, frames);
        const float* result = input->m_Result;
        for (size_t i = 0; i < floats; ++i)
            in[i] += result[i];
    }
    if (unit->m_Role == DSP::Role::kGroupMix)
    {
        for (Channel* channel : unit->m_Group->m_Channels)
        {
            // The clock test keeps a voice already mixed in this block from being added twice.
            if (channel->m_Ended || channel->m_Virtual || channel->m_Paused || unit->m_Group->m_EffectivePaused ||
                channel->m_MixedClock == m_Clock)
                continue;
            MixVoice(*channel, in, frames);
        }
    }
    unit->Process(m_Clock, frames);
}

// The order matters: group states feed the choice of voices, that choice decides what RenderUnit
// mixes, and only then is it known which voices are left to advance.
void System::MixBlock()
{
    const uint32_t frames = m_Settings.bufferLength;
    WorkOutGroups(m_Master, 1.0f, false);
    ChooseRealVoices();
    RenderUnit(m_OutputUnit, frames);
    for (Channel& channel : m_Channels)
        if (channel.m_InUse && !channel.m_Ended && channel.m_MixedClock != m_Clock)
            AdvanceVoice(channel, frames);
    const size_t floats = size_t(frames) * size_t(m_OutputChannels);
    for (ChannelGroup* group : m_Groups)
    {
        if (group->m_WaveRing.empty())
            continue;
        // A head unit that was not reached in this block still holds old samples, so silence is
        // recorded instead.
        const bool rendered = group->m_Head->m_RenderedClock == m_Clock;
        const size_t ring = group->m_WaveRing.size();
        for (size_t i = 0; i < floats; ++i)
        {
            group->m_WaveRing[group->m_WaveWrite] = rendered ? group->m_Head->m_Result[i] : 0.0f;
            // The ring counts floats, not frames, and need not be a multiple of the block, so the
            // wrap is tested per sample.
            group->m_WaveWrite = uint32_t((group->m_WaveWrite + 1) % ring);
        }
    }
    // The clock doubles as the block's identity in the rendered and mixed marks, so it may move
    // only after everything that compares against it.
    m_Clock += frames;
}
} // namespace Mirel::AudioKit
