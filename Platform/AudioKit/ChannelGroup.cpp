// Channel groups: the tree, its volume, pause and mute, the group's DSP chain between its mix and
// head units, and reads of its recent output as a wave or a spectrum.
#include "Platform/AudioKit/ChannelGroup.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/System.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace Mirel::AudioKit
{
namespace
{
// Keeps two linked structures in step: the tree of parent, child and channel pointers, and the DSP
// graph, where a child group's head unit feeds its parent's mix unit. addGroup and Detach change
// both together, and release hands the contents to the master group before the group goes. Volume,
// pause and mute calls just store or return a value under the system's lock. Wave and spectrum
// reads copy from m_WaveRing, which the first such read creates. Methods call each other with the
// lock held, so it has to be re-entrant.
constexpr int kWaveFrames = 16384;

// Weight of sample i in a window of count samples. Dividing by count - 1 puts x at exactly 0 and 1
// on the two ends, so count must be at least 2; getSpectrum passes 128 or more. Hanning, for
// example, gives 0 at both ends and 0.5 at x = 0.25.
float Window(WindowType type, int i, int count)
{
    const double x = double(i) / double(count - 1);
    const double pi = std::numbers::pi;
    switch (type)
    {
    case kWindowTriangle: return float(1.0 - std::abs(2.0 * x - 1.0));
    case kWindowHamming: return float(0.54 - 0.46 * std::cos(2.0 * pi * x));
    case kWindowHanning: return float(0.5 - 0.5 * std::cos(2.0 * pi * x));
    case kWindowBlackman: return float(0.42 - 0.5 * std::cos(2.0 * pi * x) + 0.08 * std::cos(4.0 * pi * x));
    case kWindowBlackmanHarris:
        return float(0.35875 - 0.48829 * std::cos(2.0 * pi * x) + 0.14128 * std::cos(4.0 * pi * x) -
                     0.01168 * std::cos(6.0 * pi * x));
    default: return 1.0f;
    }
}

// In-place forward transform, unscaled, so the caller has to normalise. The size must be a power
// of two, because both stages halve or double their way through it.
void Fft(std::vector<std::complex<double>>& values)
{
    const size_t n = values.size();
    // Puts the values in bit-reversed order. j counts with its carry running down from the top
    // bit: for n = 8 it goes 4, 2, 6, 1, 5, 3, 7. The i < j test swaps each pair once (1 with 4, 3
    // with 6); without it the second visit would undo the swap.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    // Merges neighbouring transforms of length / 2 into transforms of length, until one covers the
    // whole array.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> root = std::polar(1.0, -2.0 * std::numbers::pi / double(length));
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> a = values[i + k];
                const std::complex<double> b = values[i + k + length / 2] * w;
                values[i + k] = a + b;
                values[i + k + length / 2] = a - b;
                w *= root;
            }
        }
    }
}
} // namespace

// Builds the shortest chain, mix straight into head, and lists the group with the system. It has
// no parent yet: its head feeds nothing until addGroup links it.
ChannelGroup::ChannelGroup(System* system, const char* name)
    : m_System(system), m_Name(name)
{
    m_Head = new DSP(system, kDSPTypeMixer, DSP::Role::kGroupHead);
    m_Mix = new DSP(system, kDSPTypeMixer, DSP::Role::kGroupMix);
    m_Head->m_Group = this;
    m_Mix->m_Group = this;
    std::snprintf(m_Head->m_Description.name, sizeof(m_Head->m_Description.name), "%s", name);
    std::snprintf(m_Mix->m_Description.name, sizeof(m_Mix->m_Description.name), "%s", "ChannelGroup mix");
    m_Head->addInput(m_Mix);
    system->m_Groups.push_back(this);
}

// Clears the back pointers of children and channels still attached, so none is left pointing at
// freed memory. Units added with addDSP are not freed; deleting the head and mix only cuts their
// edges to them.
ChannelGroup::~ChannelGroup()
{
    for (ChannelGroup* child : m_Children)
        child->m_Parent = nullptr;
    if (m_Parent != nullptr)
        m_Parent->m_Children.erase(std::find(m_Parent->m_Children.begin(), m_Parent->m_Children.end(), this));
    for (Channel* channel : m_Channels)
        channel->m_Group = nullptr;
    delete m_Head;
    delete m_Mix;
    m_System->m_Groups.erase(std::remove(m_System->m_Groups.begin(), m_System->m_Groups.end(), this),
                             m_System->m_Groups.end());
}

// Takes the group out of the tree and cuts only the head's outputs, so the chain from mix to head
// stays whole and can be linked elsewhere. The caller holds the lock.
void ChannelGroup::Detach()
{
    if (m_Parent != nullptr)
        m_Parent->m_Children.erase(std::find(m_Parent->m_Children.begin(), m_Parent->m_Children.end(), this));
    m_Parent = nullptr;
    m_Head->disconnectAll(false, true);
}

// Walks up the parents, starting with this group itself, so a group counts as below itself. stop
// and the cycle check in addGroup both depend on that.
bool ChannelGroup::IsBelow(const ChannelGroup* group) const
{
    for (const ChannelGroup* at = this; at != nullptr; at = at->m_Parent)
        if (at == group)
            return true;
    return false;
}

Result ChannelGroup::release()
{
    KitLock lock(m_System->m_Lock);
    ChannelGroup* master = m_System->m_Master;
    if (this == master)
        return kErrBadCommand;
    // addGroup detaches the child from this group, so the list shrinks on each turn and front() is
    // a new child. Walking it with an iterator would break as it changes.
    while (!m_Children.empty())
        master->addGroup(m_Children.front());
    while (!m_Channels.empty())
        m_Channels.front()->MoveToGroup(master);
    Detach();
    delete this;
    return kOk;
}

Result ChannelGroup::setVolume(float volume)
{
    // Must come before the clamp: std::max(volume, 0.0f) returns NaN when volume is NaN.
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    KitLock lock(m_System->m_Lock);
    // Negative volumes become 0; there is no upper limit, so values above 1 amplify.
    m_Volume = std::max(volume, 0.0f);
    return kOk;
}

Result ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *volume = m_Volume;
    return kOk;
}

Result ChannelGroup::setPaused(bool paused)
{
    KitLock lock(m_System->m_Lock);
    m_Paused = paused;
    return kOk;
}

Result ChannelGroup::getPaused(bool* paused)
{
    if (paused == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *paused = m_Paused;
    return kOk;
}

// Mute is kept apart from m_Volume, so unmuting brings the old volume back.
Result ChannelGroup::setMute(bool mute)
{
    KitLock lock(m_System->m_Lock);
    m_Mute = mute;
    return kOk;
}

Result ChannelGroup::getMute(bool* mute)
{
    if (mute == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *mute = m_Mute;
    return kOk;
}

Result ChannelGroup::stop()
{
    KitLock lock(m_System->m_Lock);
    // Goes through the system's channels rather than the group lists, which covers the whole
    // subtree without recursion.
    for (Channel& channel : m_System->m_Channels)
        if (channel.m_InUse && channel.m_Group != nullptr && channel.m_Group->IsBelow(this))
            channel.stop();
    return kOk;
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group->m_System != m_System)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    // Refuses this group itself or one of its ancestors, which would close a loop. The test comes
    // before Detach, so a refused call leaves the tree as it was.
    if (IsBelow(group))
        return kErrDSPConnection;
    if (group->m_Parent == this)
        return kOk;
    group->Detach();
    group->m_Parent = this;
    m_Children.push_back(group);
    return m_Mix->addInput(group->m_Head);
}

Result ChannelGroup::getNumGroups(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *count = int(m_Children.size());
    return kOk;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    if (index < 0 || index >= int(m_Children.size()))
        return kErrInvalidParam;
    *group = m_Children[size_t(index)];
    return kOk;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *group = m_Parent;
    return kOk;
}

Result ChannelGroup::getNumChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    *count = int(m_Channels.size());
    return kOk;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    if (channel == nullptr)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    if (index < 0 || index >= int(m_Channels.size()))
        return kErrInvalidParam;
    *channel = m_Channels[size_t(index)];
    return kOk;
}

Result ChannelGroup::addDSP(DSP* dsp)
{
    if (dsp == nullptr || dsp->m_System != m_System || dsp->m_Role != DSP::Role::kUnit)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    // Taking the unit out comes before the head's inputs are copied, as it may already sit in this
    // very chain.
    dsp->remove();
    dsp->Unlink();
    // A copy, because disconnectAll empties the list. With mix into A into head, adding B moves A
    // under B and gives mix, A, B, head.
    const std::vector<DSP*> below = m_Head->m_Inputs;
    m_Head->disconnectAll(true, false);
    for (DSP* input : below)
        dsp->addInput(input);
    return m_Head->addInput(dsp);
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = m_Head;
    return kOk;
}

// Copies the newest count frames of one channel, oldest first. The caller holds the lock, has made
// the ring, and keeps count within its length.
void ChannelGroup::ReadWave(float* wave, int count, int channelOffset) const
{
    const int channels = m_System->m_OutputChannels;
    const size_t ring = m_WaveRing.size();
    // The newest frame was written just before m_WaveWrite.
    const size_t frames = ring / size_t(channels);
    // m_WaveWrite counts floats, not frames. In stereo, a value of 4 makes frame 1 the newest, and
    // a read of 4 takes frames 16382, 16383, 0 and 1. Adding frames before subtracting keeps the
    // unsigned arithmetic from wrapping.
    const size_t newest = (m_WaveWrite / size_t(channels) + frames - 1) % frames;
    for (int i = 0; i < count; ++i)
    {
        const size_t frame = (newest + frames - size_t(count - 1 - i)) % frames;
        wave[i] = m_WaveRing[frame * size_t(channels) + size_t(channelOffset)];
    }
}

Result ChannelGroup::getWaveData(float* wave, int numValues, int channelOffset)
{
    if (wave == nullptr || numValues < 1 || numValues > kWaveFrames || channelOffset < 0 ||
        channelOffset >= m_System->m_OutputChannels)
        return kErrInvalidParam;
    KitLock lock(m_System->m_Lock);
    // The new ring is all zeros, so the first read returns silence.
    if (m_WaveRing.empty())
        m_WaveRing.assign(size_t(kWaveFrames) * size_t(m_System->m_OutputChannels), 0.0f);
    ReadWave(wave, numValues, channelOffset);
    return kOk;
}

Result ChannelGroup::getSpectrum(float* spectrum, int numValues, int channelOffset, WindowType window)
{
    if (spectrum == nullptr || numValues < 64 || numValues > 8192 || (numValues & (numValues - 1)) != 0 ||
        channelOffset < 0 || channelOffset >= m_System->m_OutputChannels || window < kWindowRect ||
        window > kWindowBlackmanHarris)
        return kErrInvalidParam;
    // A real signal needs two samples per bin; the largest request, 8192 bins, takes exactly the
    // ring's 16384 frames.
    const int size = numValues * 2;
    std::vector<float> wave(size_t(size), 0.0f);
    {
        // The lock covers only the copy, so the transform does not hold up the mixer.
        KitLock lock(m_System->m_Lock);
        if (m_WaveRing.empty())
            m_WaveRing.assign(size_t(kWaveFrames) * size_t(m_System->m_OutputChannels), 0.0f);
        ReadWave(wave.data(), size, channelOffset);
    }
    std::vector<std::complex<double>> values(static_cast<size_t>(size));
    double windowSum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const float w = Window(window, i, size);
        windowSum += w;
        values[size_t(i)] = double(wave[size_t(i)]) * w;
    }
    Fft(values);
    // Dividing by the window's sum cancels its gain. With 512 bins and no window, a full-scale
    // sine centred on a bin has magnitude 512, and 2 * 512 / 1024 = 1.
    for (int i = 0; i < numValues; ++i)
        spectrum[i] = windowSum > 0.0 ? float(2.0 * std::abs(values[size_t(i)]) / windowSum) : 0.0f;
    return kOk;
}

Result ChannelGroup::getName(char* name, int nameLength)
{
    return NameOut(m_Name, name, nameLength);
}

Result ChannelGroup::setUserData(void* userData)
{
    m_UserData = userData;
    return kOk;
}

Result ChannelGroup::getUserData(void** userData)
{
    return ValueOut(userData, m_UserData);
}

Result ChannelGroup::getSystemObject(System** system)
{
    return ValueOut(system, m_System);
}
} // namespace Mirel::AudioKit
