// Channels: the voice's settings, its delays and 3D values, and stop, whose end callback runs
// before it returns.
#include "Platform/AudioKit/Channel.h"

#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"

#include <algorithm>
#include <cmath>

// Every call on a channel takes the kit's lock and refuses a voice that is no longer handed out.
#define MIREL_CHANNEL_CALL()                                                                                           \
    KitLock lock(m_System->m_Lock);                                                                                    \
    if (!m_InUse)                                                                                                      \
    return kErrInvalidHandle

namespace Mirel::AudioKit
{
namespace
{
// Units per second, in the kit's distance units (scaled by the distance factor).
constexpr float kSpeedOfSound = 340.0f;

// The setters test this before their range checks, because comparisons with NaN are false and a
// test such as level < 0 || level > 5 would let NaN through.
bool Finite(float value)
{
    return std::isfinite(value);
}

float Length(const Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// Prepares a pooled voice for a new use. Everything from the previous use, such as callback, user
// data, delays, position and 3D values, goes back to its default, then the sound's defaults are
// applied. The voice must already be out of its old group: the reset clears m_Group without
// touching that group's list, which would keep a second pointer to this channel.
void Channel::Start(System* system, Sound* sound, DSP* dsp, ChannelGroup* group, bool paused)
{
    // The pool index is the one value carried across the reset, which would otherwise set it to 0.
    const int index = m_Index;
    *this = Channel();
    m_System = system;
    m_Index = index;
    m_InUse = true;
    m_Sound = sound;
    m_DSP = dsp;
    m_Paused = paused;
    if (sound != nullptr)
    {
        m_Volume = sound->m_DefaultVolume;
        m_Frequency = sound->m_DefaultFrequency;
        m_Pan = sound->m_DefaultPan;
        m_Priority = sound->m_DefaultPriority;
        m_Mode = sound->m_Mode;
    }
    else
    {
        // A voice without a sound runs at the output rate, so its step is exactly one frame per
        // output frame while Doppler is 1.
        m_Frequency = float(system->m_Settings.sampleRate);
        m_Mode = kModeLoopNormal | kMode2D;
    }
    // m_Group is null after the reset, so this only adds the voice to the new group's list.
    MoveToGroup(group);
    // Comes last because the step is derived from m_System and m_Frequency, both set above.
    UpdateStep();
}

// Keeps m_Group and the group's channel list in agreement: a voice is listed once, in the group it
// points to. A null group takes the voice out of its list and leaves it in none.
void Channel::MoveToGroup(ChannelGroup* group)
{
    if (m_Group == group)
        return;
    // The erase relies on the voice being in the list; find would otherwise return end(), which
    // must not be erased.
    if (m_Group != nullptr)
        m_Group->m_Channels.erase(std::find(m_Group->m_Channels.begin(), m_Group->m_Channels.end(), this));
    m_Group = group;
    if (group != nullptr)
        group->m_Channels.push_back(this);
}

// Turns the pitch into the 32.32 step. A 22050 Hz voice on a 44100 Hz output with Doppler 1 gives
// 0.5, stored as 2147483648. Run it after each change of m_Frequency or m_Doppler, or the mixer
// goes on at the old rate.
void Channel::UpdateStep()
{
    const double step = double(m_Frequency) * double(m_Doppler) / double(m_System->m_Settings.sampleRate);
    // The cap of 65536 frames per output frame keeps the scaled value at 2^48 or less; a step of
    // 2^31 or more would not fit the signed 64-bit result of llround.
    m_Step = uint64_t(std::llround(std::min(step, 65536.0) * 4294967296.0));
}

// The off bit wins when it is set together with a loop bit.
bool Channel::Loops() const
{
    return (m_Mode & (kModeLoopNormal | kModeLoopBidi)) != 0 && (m_Mode & kModeLoopOff) == 0;
}

uint32_t Channel::LimitFrame() const
{
    // The check for an empty sound also keeps m_Frames - 1 from wrapping to 4294967295. An
    // unlooped sound of 1000 frames gives 999.
    if (m_Sound == nullptr || m_Sound->m_Frames == 0)
        return 0;
    return Loops() ? m_Sound->m_LoopEnd : m_Sound->m_Frames - 1;
}

// Works out attenuation, Doppler and pan from the listener's and the voice's current values and
// stores them for the mixer. Setters that do not call this, such as set3DAttributes and
// set3DDopplerLevel, take effect at the next update.
void Channel::Update3D()
{
    // A 2D voice gets neutral values rather than being skipped, so one switched over from 3D does
    // not keep its last attenuation, pan or pitch shift.
    if ((m_Mode & kMode3D) == 0)
    {
        m_Rolloff = 1.0f;
        m_Pan3D = 0.0f;
        SetDoppler(1.0f);
        return;
    }
    const System& system = *m_System;
    const Vector offset{m_Position3D.x - system.m_ListenerPosition.x, m_Position3D.y - system.m_ListenerPosition.y,
                        m_Position3D.z - system.m_ListenerPosition.z};
    const float distance = Length(offset);
    // The callback receives the true distance, not held to the minimum or maximum. When the update
    // comes from setMode or set3DMinMaxDistance, it runs while the kit's lock is held.
    if (system.m_RolloffCallback != nullptr)
        m_Rolloff = system.m_RolloffCallback(this, distance);
    else
    {
        // Inverse distance from the minimum distance, held beyond the maximum.
        const float d = std::min(distance, m_MaxDistance);
        // With minimum 2, scale 1 and distance 10 this gives 2 / (2 + 8) = 0.2. A minimum of 0
        // means no attenuation, where the formula would give silence at every distance.
        m_Rolloff = d <= m_MinDistance || m_MinDistance <= 0.0f
                        ? 1.0f
                        : m_MinDistance / (m_MinDistance + system.m_RolloffScale * (d - m_MinDistance));
    }
    // A callback may return anything: NaN, infinity and negative values become silence, while
    // gains above 1 are kept.
    if (!std::isfinite(m_Rolloff) || m_Rolloff < 0.0f)
        m_Rolloff = 0.0f;
    // Doppler along the line from the listener to the voice: the listener's speed toward the voice
    // raises the pitch, the voice's speed away from the listener lowers it.
    float doppler = 1.0f;
    const float dopplerScale = system.m_DopplerScale * m_DopplerLevel;
    // At practically zero distance there is no line between listener and voice to measure speed
    // along, and the divisions below would blow up, so the pitch stays unshifted.
    if (distance >= 1e-6f && dopplerScale > 0.0f)
    {
        const float speedOfSound = kSpeedOfSound * system.m_DistanceFactor;
        const Vector& heard = system.m_ListenerVelocity;
        // The dot product with the offset, divided by its length, is the part of the velocity
        // along the line; it is positive when the listener moves toward the voice.
        const float listenerSpeed =
            (heard.x * offset.x + heard.y * offset.y + heard.z * offset.z) / distance * dopplerScale;
        const float sourceSpeed =
            (m_Velocity3D.x * offset.x + m_Velocity3D.y * offset.y + m_Velocity3D.z * offset.z) / distance *
            dopplerScale;
        // Speeds at or past the speed of sound would flip or blow up the shift: held just below it.
        const float limit = speedOfSound * 0.99f;
        // At a speed of sound of 340, a listener approaching at 34 gives 374 / 340 = 1.1, and a
        // voice receding at 34 gives 340 / 374, about 0.91. The limit keeps the divisor above zero
        // and the ratio at or below 1.99 / 0.01 = 199.
        doppler = (speedOfSound + std::clamp(listenerSpeed, -limit, limit)) /
                  (speedOfSound + std::clamp(sourceSpeed, -limit, limit));
        // set3DAttributes stores velocities as given, so a NaN can reach this ratio; the voice
        // then plays unshifted.
        if (!std::isfinite(doppler))
            doppler = 1.0f;
    }
    SetDoppler(doppler);
    // The listener's right in our left-handed space: up × forward.
    const Vector& up = system.m_ListenerUp;
    const Vector& forward = system.m_ListenerForward;
    // Up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0). Swapping the operands would mirror
    // left and right.
    Vector right{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                 up.x * forward.y - up.y * forward.x};
    const float rightLength = Length(right);
    // A voice at the listener, or an up vector parallel to forward, has no side and is centred.
    // Otherwise the pan is the cosine of the angle between the offset and right: 1 straight to the
    // right, 0 ahead or behind, about 0.71 at 45 degrees. Dividing by both lengths means up and
    // forward need not be unit vectors, and the clamp absorbs rounding.
    if (distance < 1e-6f || rightLength < 1e-6f)
        m_Pan3D = 0.0f;
    else
        m_Pan3D = std::clamp((offset.x * right.x + offset.y * right.y + offset.z * right.z) / (distance * rightLength),
                             -1.0f, 1.0f);
}

Result Channel::stop()
{
    MIREL_CHANNEL_CALL();
    // Stopping from inside the end callback: the voice is already on its way out.
    if (m_InEndCallback)
        return kOk;
    // Set before the end is raised, so isPlaying called from the end callback reports false.
    m_Ended = true;
    m_System->RaiseEnd(this);
    return kOk;
}

Result Channel::setPaused(bool paused)
{
    MIREL_CHANNEL_CALL();
    m_Paused = paused;
    return kOk;
}

Result Channel::getPaused(bool* paused)
{
    // As in the other getters, a null pointer is refused before the voice is looked at, and a
    // voice no longer in use leaves the caller's variable untouched.
    if (paused == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *paused = m_Paused;
    return kOk;
}

Result Channel::setVolume(float volume)
{
    if (!Finite(volume))
        return kErrInvalidFloat;
    MIREL_CHANNEL_CALL();
    // Negative volumes become 0 instead of being refused; there is no upper limit here.
    m_Volume = std::max(volume, 0.0f);
    return kOk;
}

Result Channel::getVolume(float* volume)
{
    if (volume == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *volume = m_Volume;
    return kOk;
}

Result Channel::setFrequency(float frequency)
{
    if (!Finite(frequency))
        return kErrInvalidFloat;
    // 0 is accepted and gives a step of 0, which holds the voice at its current frame.
    if (frequency < 0.0f)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_Frequency = frequency;
    UpdateStep();
    return kOk;
}

void Channel::SetDoppler(float doppler)
{
    // The 3D update calls this each time it runs, so an unchanged shift skips the recalculation of
    // the step.
    if (doppler == m_Doppler)
        return;
    m_Doppler = doppler;
    UpdateStep();
}

Result Channel::getAudibleFrequency(float* frequency)
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *frequency = m_Frequency * m_Doppler;
    return kOk;
}

Result Channel::getFrequency(float* frequency)
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *frequency = m_Frequency;
    return kOk;
}

Result Channel::setPan(float pan)
{
    if (!Finite(pan))
        return kErrInvalidFloat;
    MIREL_CHANNEL_CALL();
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    return kOk;
}

Result Channel::getPan(float* pan)
{
    if (pan == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *pan = m_Pan;
    return kOk;
}

Result Channel::setMute(bool mute)
{
    MIREL_CHANNEL_CALL();
    m_Mute = mute;
    return kOk;
}

Result Channel::getMute(bool* mute)
{
    if (mute == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *mute = m_Mute;
    return kOk;
}

Result Channel::setPriority(int priority)
{
    // Out-of-range priorities are refused, unlike pan, which is clamped. Both 0 and 256 are valid.
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_Priority = priority;
    return kOk;
}

Result Channel::getPriority(int* priority)
{
    if (priority == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *priority = m_Priority;
    return kOk;
}

Result Channel::setPosition(uint32_t position, TimeUnit unit)
{
    if (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitPCMBytes)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    // A DSP voice hands the position to its unit as given, without converting it from the unit of
    // time; a unit with no such callback accepts the call and does nothing.
    if (m_DSP != nullptr)
        return m_DSP->m_Description.setPosition != nullptr ? m_DSP->m_Description.setPosition(m_DSP, position) : kOk;
    if (m_Sound == nullptr)
        return kOk;
    const uint32_t frame = m_Sound->ToFrames(position, unit);
    // Positions count from 0, so a sound of 1000 frames accepts up to 999, and an empty sound
    // refuses every position. A refused call leaves the old position in place.
    if (frame >= m_Sound->m_Frames)
        return kErrInvalidPosition;
    // The whole frame goes into the upper 32 bits; the fraction restarts at 0.
    m_Position = uint64_t(frame) << 32;
    return kOk;
}

Result Channel::getPosition(uint32_t* position, TimeUnit unit)
{
    if (position == nullptr || (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitPCMBytes))
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    // Drops the fraction, so a voice at frame 3.5 reports 3. A voice without a sound reports 0.
    const uint32_t frame = uint32_t(m_Position >> 32);
    *position = m_Sound != nullptr ? m_Sound->FromFrames(frame, unit) : 0;
    return kOk;
}

// Replaces only the bit groups the argument mentions and ignores other bits. On a voice with
// normal looping and 3D (0x12), passing kModeLoopOff gives 0x11: looping changes and 3D stays.
// kModeDefault changes neither group.
Result Channel::setMode(Mode mode)
{
    MIREL_CHANNEL_CALL();
    constexpr Mode kLoopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    constexpr Mode kSpaceBits = kMode2D | kMode3D;
    if ((mode & kLoopBits) != 0)
        m_Mode = (m_Mode & ~kLoopBits) | (mode & kLoopBits);
    if ((mode & kSpaceBits) != 0)
        m_Mode = (m_Mode & ~kSpaceBits) | (mode & kSpaceBits);
    // Done at once so that a switch between 2D and 3D does not leave the old pan, attenuation or
    // pitch until the next update.
    Update3D();
    return kOk;
}

Result Channel::getMode(Mode* mode)
{
    if (mode == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *mode = m_Mode;
    return kOk;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    MIREL_CHANNEL_CALL();
    // Null returns the voice to the master group rather than leaving it in none.
    MoveToGroup(group != nullptr ? group : m_System->m_Master);
    return kOk;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *group = m_Group;
    return kOk;
}

Result Channel::setCallback(ChannelCallback callback)
{
    MIREL_CHANNEL_CALL();
    m_Callback = callback;
    return kOk;
}

Result Channel::setUserData(void* userData)
{
    MIREL_CHANNEL_CALL();
    m_UserData = userData;
    return kOk;
}

Result Channel::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *userData = m_UserData;
    return kOk;
}

Result Channel::setDelay(DelayType type, uint32_t delayHi, uint32_t delayLo)
{
    // The type indexes the delay arrays below, so it has to be checked first.
    if (type < kDelayTypeEndMS || type >= kDelayTypeCount)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_DelayHi[type] = delayHi;
    m_DelayLo[type] = delayLo;
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 make clock 4294967298. The words are also stored separately, for getDelay
    // to return.
    const uint64_t clock = (uint64_t(delayHi) << 32) | delayLo;
    if (type == kDelayTypeDSPClockStart)
        m_StartClock = clock;
    else if (type == kDelayTypeDSPClockEnd)
        m_EndClock = clock;
    else if (type == kDelayTypeDSPClockPause)
        m_PauseClock = clock;
    return kOk;
}

Result Channel::getDelay(DelayType type, uint32_t* delayHi, uint32_t* delayLo)
{
    if (type < kDelayTypeEndMS || type >= kDelayTypeCount)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    if (delayHi != nullptr)
        *delayHi = m_DelayHi[type];
    if (delayLo != nullptr)
        *delayLo = m_DelayLo[type];
    return kOk;
}

Result Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return kErrInvalidParam;
    // Only the end of the voice counts: a paused one, or one still waiting for its start clock,
    // reports true.
    MIREL_CHANNEL_CALL();
    *playing = !m_Ended;
    return kOk;
}

Result Channel::isVirtual(bool* isVirtual)
{
    if (isVirtual == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *isVirtual = m_Virtual;
    return kOk;
}

Result Channel::getCurrentSound(Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *sound = m_Sound;
    return kOk;
}

Result Channel::getIndex(int* index)
{
    if (index == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *index = m_Index;
    return kOk;
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    MIREL_CHANNEL_CALL();
    // Kept for a 2D voice too: a later setMode may make it 3D.
    if (position != nullptr)
        m_Position3D = *position;
    if (velocity != nullptr)
        m_Velocity3D = *velocity;
    return kOk;
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    MIREL_CHANNEL_CALL();
    if (position != nullptr)
        *position = m_Position3D;
    if (velocity != nullptr)
        *velocity = m_Velocity3D;
    return kOk;
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!Finite(minDistance) || !Finite(maxDistance))
        return kErrInvalidFloat;
    // Equal distances are allowed; the built-in curve then gives full gain everywhere, because the
    // held distance never exceeds the minimum.
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    Update3D();
    return kOk;
}

Result Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    MIREL_CHANNEL_CALL();
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kOk;
}

Result Channel::set3DDopplerLevel(float level)
{
    if (!Finite(level))
        return kErrInvalidFloat;
    if (level < 0.0f || level > 5.0f)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_DopplerLevel = level;
    return kOk;
}

Result Channel::get3DDopplerLevel(float* level)
{
    if (level == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *level = m_DopplerLevel;
    return kOk;
}

Result Channel::set3DPanLevel(float level)
{
    if (!Finite(level))
        return kErrInvalidFloat;
    if (level < 0.0f || level > 1.0f)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_PanLevel = level;
    return kOk;
}

Result Channel::get3DPanLevel(float* level)
{
    if (level == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *level = m_PanLevel;
    return kOk;
}

Result Channel::set3DSpread(float angle)
{
    if (!Finite(angle))
        return kErrInvalidFloat;
    if (angle < 0.0f || angle > 360.0f)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_Spread = angle;
    return kOk;
}

Result Channel::get3DSpread(float* angle)
{
    if (angle == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *angle = m_Spread;
    return kOk;
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    if (orientation == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_ConeOrientation = *orientation;
    return kOk;
}

Result Channel::set3DConeSettings(float insideConeAngle, float outsideConeAngle, float outsideVolume)
{
    if (!Finite(insideConeAngle) || !Finite(outsideConeAngle) || !Finite(outsideVolume))
        return kErrInvalidFloat;
    // All three values are checked before any is stored, so a refused call leaves the previous
    // cone whole. Equal angles are accepted.
    if (insideConeAngle < 0.0f || outsideConeAngle < insideConeAngle || outsideConeAngle > 360.0f ||
        outsideVolume < 0.0f || outsideVolume > 1.0f)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    m_ConeInside = insideConeAngle;
    m_ConeOutside = outsideConeAngle;
    m_ConeOutsideVolume = outsideVolume;
    return kOk;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    // Copies the whole record, including the connectionPoint pointer but not the unit it points
    // to.
    m_Reverb = *properties;
    return kOk;
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    MIREL_CHANNEL_CALL();
    *properties = m_Reverb;
    return kOk;
}

Result Channel::getSystemObject(System** system)
{
    // Does not go through the in-use check of the other calls, so a voice that has ended is not
    // refused here on that ground.
    return ValueOut(system, m_System);
}
} // namespace Mirel::AudioKit
