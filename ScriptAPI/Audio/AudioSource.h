/*
 * Turns each script call on a source into a call through one of the static bound members at the
 * end of the class. On the way, booleans and enums become int32_t and references become plain
 * object pointers; results are turned back the same way. The class caches nothing, so every read
 * asks the engine again and every write goes straight through. A property touches three places
 * that have to agree: the typed method, the C++ type of its bound member, and the managed
 * signature in that member's string.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// MirelEngine.AudioSource: the script side of the component that plays a clip, and one-shot clips,
// at its game object's position. No managed field; each member is one internal call, and the native
// side raises NullReferenceException for a null or destroyed source. Main thread.
namespace MirelEngine
{

// Declarations are enough here because this header only passes references to clips and groups
// along. Code that calls members of either class has to include that class's own header.
class AudioClip;
class AudioMixerGroup;

// How a source takes its velocity for the Doppler effect: from the frame or the fixed step.
enum class AudioVelocityUpdateMode : int32_t
{
    // The numbers are what crosses to the native side, as int32_t, so reordering or renumbering
    // the enumerators changes the meaning of every call that carries one.
    Auto = 0,
    Fixed = 1,
    Dynamic = 2,
};
// The name list is written out by hand next to the enum: an enumerator added above needs its own
// pair here as well.
MIREL_ENUM(AudioVelocityUpdateMode, "MirelEngine", "AudioVelocityUpdateMode")
MIREL_ENUM_VALUES(AudioVelocityUpdateMode, {"Auto", AudioVelocityUpdateMode::Auto},
                  {"Fixed", AudioVelocityUpdateMode::Fixed}, {"Dynamic", AudioVelocityUpdateMode::Dynamic})

// How a source's volume falls with distance: logarithmic, linear, or its own rolloff curve.
enum class AudioRolloffMode : int32_t
{
    // These numbers also cross as they stand: get_rolloffMode casts whatever int32_t it receives,
    // so a 2 from the native side reads as Custom.
    Logarithmic = 0,
    Linear = 1,
    Custom = 2,
};
MIREL_ENUM(AudioRolloffMode, "MirelEngine", "AudioRolloffMode")
MIREL_ENUM_VALUES(AudioRolloffMode, {"Logarithmic", AudioRolloffMode::Logarithmic},
                  {"Linear", AudioRolloffMode::Linear}, {"Custom", AudioRolloffMode::Custom})

// The window the spectrum of a source's samples is taken under.
enum class FFTWindow : int32_t
{
    // Rectangular leaves the samples unweighted, which gives the narrowest peaks and the most
    // leakage into distant bins. BlackmanHarris, at the other end, leaks very little but spreads a
    // tone over more neighbouring bins. Hamming and Hanning are two different windows, 2 and 3,
    // and easy to mix up.
    Rectangular = 0,
    Triangle = 1,
    Hamming = 2,
    Hanning = 3,
    Blackman = 4,
    BlackmanHarris = 5,
};
MIREL_ENUM(FFTWindow, "MirelEngine", "FFTWindow")
MIREL_ENUM_VALUES(FFTWindow, {"Rectangular", FFTWindow::Rectangular}, {"Triangle", FFTWindow::Triangle},
                  {"Hamming", FFTWindow::Hamming}, {"Hanning", FFTWindow::Hanning}, {"Blackman", FFTWindow::Blackman},
                  {"BlackmanHarris", FFTWindow::BlackmanHarris})

class AudioSource : public Behaviour
{
    // The constructor body is empty, where ScriptableObject's asks the engine for a native object;
    // constructing an AudioSource makes no such request here.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioSource, Behaviour, "MirelEngine", "AudioSource")
    AudioSource() {}

    using Samples = Mirel::ScriptRuntime::ManagedArray<float>;

    float get_volume() { return s_GetVolume(this); }
    // No range check on this side: the value goes across exactly as given, as it does in the other
    // float setters below. Any limit is applied natively, so read the property back to learn what
    // was kept.
    void set_volume(float value) { s_SetVolume(this, value); }
    float get_pitch() { return s_GetPitch(this); }
    // Infinity and NaN are refused with a warning, keeping the pitch.
    void set_pitch(float value) { s_SetPitch(this, value); }
    // The playback position in seconds.
    float get_time() { return s_GetTime(this); }
    // Seconds in a float lose sample accuracy in long clips: from 256 s on, neighbouring values
    // lie about 30.5 microseconds apart, while one sample at 44100 Hz lasts about 22.7.
    void set_time(float value) { s_SetTime(this, value); }
    // The native call returns an untyped object, and FromObject gives it its clip type again.
    Ref<AudioClip> get_clip() { return Ref<AudioClip>::FromObject(s_GetClip(this)); }
    // The Ref<AudioClip> parameter is what keeps other kinds of object out, since s_SetClip itself
    // accepts any System::Object.
    void set_clip(Ref<AudioClip> value) { s_SetClip(this, value.GetObject()); }
    Ref<AudioMixerGroup> get_outputAudioMixerGroup()
    {
        return Ref<AudioMixerGroup>::FromObject(s_GetOutputAudioMixerGroup(this));
    }
    void set_outputAudioMixerGroup(Ref<AudioMixerGroup> value) { s_SetOutputAudioMixerGroup(this, value.GetObject()); }
    // Comparing with 0 accepts any nonzero answer as true, not just 1.
    bool get_loop() { return s_GetLoop(this) != 0; }
    // Exactly 1 or 0 is sent, the two values a managed Boolean normally holds.
    void set_loop(bool value) { s_SetLoop(this, value ? 1 : 0); }
    bool get_ignoreListenerVolume() { return s_GetIgnoreListenerVolume(this) != 0; }
    void set_ignoreListenerVolume(bool value) { s_SetIgnoreListenerVolume(this, value ? 1 : 0); }
    // Write-only: a script that needs the flag later has to remember what it set.
    void set_playOnAwake(bool value) { s_SetPlayOnAwake(this, value ? 1 : 0); }
    bool get_ignoreListenerPause() { return s_GetIgnoreListenerPause(this) != 0; }
    void set_ignoreListenerPause(bool value) { s_SetIgnoreListenerPause(this, value ? 1 : 0); }
    // The cast checks nothing: a number outside 0..2 would come back as a value equal to none of
    // the enumerators, so a switch over the result should allow for that.
    AudioVelocityUpdateMode get_velocityUpdateMode() { return AudioVelocityUpdateMode(s_GetVelocityUpdateMode(this)); }
    void set_velocityUpdateMode(AudioVelocityUpdateMode value) { s_SetVelocityUpdateMode(this, int32_t(value)); }
    float get_panStereo() { return s_GetPanStereo(this); }
    void set_panStereo(float value) { s_SetPanStereo(this, value); }
    float get_spatialBlend() { return s_GetSpatialBlend(this); }
    void set_spatialBlend(float value) { s_SetSpatialBlend(this, value); }
    float get_reverbZoneMix() { return s_GetReverbZoneMix(this); }
    void set_reverbZoneMix(float value) { s_SetReverbZoneMix(this, value); }
    bool get_bypassEffects() { return s_GetBypassEffects(this) != 0; }
    void set_bypassEffects(bool value) { s_SetBypassEffects(this, value ? 1 : 0); }
    bool get_bypassListenerEffects() { return s_GetBypassListenerEffects(this) != 0; }
    void set_bypassListenerEffects(bool value) { s_SetBypassListenerEffects(this, value ? 1 : 0); }
    bool get_bypassReverbZones() { return s_GetBypassReverbZones(this) != 0; }
    void set_bypassReverbZones(bool value) { s_SetBypassReverbZones(this, value ? 1 : 0); }
    float get_dopplerLevel() { return s_GetDopplerLevel(this); }
    void set_dopplerLevel(float value) { s_SetDopplerLevel(this, value); }
    // In degrees.
    float get_spread() { return s_GetSpread(this); }
    void set_spread(float value) { s_SetSpread(this, value); }
    int32_t get_priority() { return s_GetPriority(this); }
    void set_priority(int32_t value) { s_SetPriority(this, value); }
    // The two distances travel in separate calls and are not compared here. Going from 1..10 to
    // 20..50 with the minimum first hands over 20 while the maximum is still 10; setting the
    // maximum first avoids that crossed pair.
    float get_minDistance() { return s_GetMinDistance(this); }
    void set_minDistance(float value) { s_SetMinDistance(this, value); }
    float get_maxDistance() { return s_GetMaxDistance(this); }
    void set_maxDistance(float value) { s_SetMaxDistance(this, value); }
    AudioRolloffMode get_rolloffMode() { return AudioRolloffMode(s_GetRolloffMode(this)); }
    void set_rolloffMode(AudioRolloffMode value) { s_SetRolloffMode(this, int32_t(value)); }

    // A delay counts samples of the output; any delay other than 0 logs that PlayDelayed is the way.
    void Play(uint64_t delay = 0) { s_Play(this, delay); }
    // A default argument is not part of a function's type, so Play always counts as taking a
    // uint64_t. This one really has no parameters, for uses such as a member pointer that need
    // that, and its 0 keeps the delay message out of the log.
    void AudioSourcePlay() { Play(0); }
    // Seconds from the next audio update; a negative delay plays at once.
    void PlayDelayed(float delay) { s_PlayDelayed(this, delay); }
    // An absolute DSP time; 0 or less plays at once.
    void PlayScheduled(double time) { s_PlayScheduled(this, time); }
    // Hands over a time and nothing else; it does not go through PlayScheduled.
    void SetScheduledStartTime(double time) { s_SetScheduledStartTime(this, time); }
    // Stops the clip and every one-shot.
    void Stop() { s_Stop(this); }
    void Pause() { s_Pause(this); }
    bool get_isPlaying() { return s_GetIsPlaying(this) != 0; }
    // A null or destroyed clip plays nothing and raises nothing.
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale = 1.0f)
    {
        // There is no null test here: the clip goes across as it is, and it is the native side
        // that ignores a null or destroyed one.
        s_PlayOneShot(this, clip.GetObject(), volumeScale);
    }
    // The last samples (or their spectrum) of one channel of the source's mix, as many as the array
    // holds; zeros before the first play.
    void GetOutputData(Ref<Samples> samples, int32_t channel) { s_GetOutputDataHelper(this, samples.Get(), channel); }
    void GetSpectrumData(Ref<Samples> samples, int32_t channel, FFTWindow window)
    {
        // The result is written into the caller's array, so a script that reads every frame can
        // keep one array and avoid an allocation each time.
        s_GetSpectrumDataHelper(this, samples.Get(), channel, int32_t(window));
    }

private:
    using O = System::Object;
    using A = System::Array;

public:
    // The first O* is the source itself, which an instance method's signature string leaves out;
    // only the parameters after it are listed.
    MIREL_BOUND_MEMBER(s_GetVolume, float(O*), "MirelEngine.AudioSource::get_volume()");
    MIREL_BOUND_MEMBER(s_SetVolume, void(O*, float), "MirelEngine.AudioSource::set_volume(System.Single)");
    MIREL_BOUND_MEMBER(s_GetPitch, float(O*), "MirelEngine.AudioSource::get_pitch()");
    MIREL_BOUND_MEMBER(s_SetPitch, void(O*, float), "MirelEngine.AudioSource::set_pitch(System.Single)");
    MIREL_BOUND_MEMBER(s_GetTime, float(O*), "MirelEngine.AudioSource::get_time()");
    MIREL_BOUND_MEMBER(s_SetTime, void(O*, float), "MirelEngine.AudioSource::set_time(System.Single)");
    // The string carries no return type, so the O* result is stated only in the C++ type.
    MIREL_BOUND_MEMBER(s_GetClip, O*(O*), "MirelEngine.AudioSource::get_clip()");
    // Both pointers have the same C++ type, so swapping them would still compile: the source comes
    // first, then the clip.
    MIREL_BOUND_MEMBER(s_SetClip, void(O*, O*), "MirelEngine.AudioSource::set_clip(MirelEngine.AudioClip)");
    MIREL_BOUND_MEMBER(s_GetOutputAudioMixerGroup, O*(O*), "MirelEngine.AudioSource::get_outputAudioMixerGroup()");
    MIREL_BOUND_MEMBER(s_SetOutputAudioMixerGroup, void(O*, O*),
                       "MirelEngine.AudioSource::set_outputAudioMixerGroup(MirelEngine.Audio.AudioMixerGroup)");
    MIREL_BOUND_MEMBER(s_GetLoop, int32_t(O*), "MirelEngine.AudioSource::get_loop()");
    // System.Boolean in the signature is int32_t in the C++ type, here and in the other boolean
    // setters, which is why the methods convert with ? 1 : 0.
    MIREL_BOUND_MEMBER(s_SetLoop, void(O*, int32_t), "MirelEngine.AudioSource::set_loop(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIgnoreListenerVolume, int32_t(O*), "MirelEngine.AudioSource::get_ignoreListenerVolume()");
    MIREL_BOUND_MEMBER(s_SetIgnoreListenerVolume, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_ignoreListenerVolume(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetPlayOnAwake, void(O*, int32_t), "MirelEngine.AudioSource::set_playOnAwake(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIgnoreListenerPause, int32_t(O*), "MirelEngine.AudioSource::get_ignoreListenerPause()");
    MIREL_BOUND_MEMBER(s_SetIgnoreListenerPause, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_ignoreListenerPause(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetVelocityUpdateMode, int32_t(O*), "MirelEngine.AudioSource::get_velocityUpdateMode()");
    // The signature names the enum while the C++ type has int32_t, its underlying type; Dynamic
    // arrives as 2.
    MIREL_BOUND_MEMBER(s_SetVelocityUpdateMode, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_velocityUpdateMode(MirelEngine.AudioVelocityUpdateMode)");
    MIREL_BOUND_MEMBER(s_GetPanStereo, float(O*), "MirelEngine.AudioSource::get_panStereo()");
    MIREL_BOUND_MEMBER(s_SetPanStereo, void(O*, float), "MirelEngine.AudioSource::set_panStereo(System.Single)");
    MIREL_BOUND_MEMBER(s_GetSpatialBlend, float(O*), "MirelEngine.AudioSource::get_spatialBlend()");
    MIREL_BOUND_MEMBER(s_SetSpatialBlend, void(O*, float), "MirelEngine.AudioSource::set_spatialBlend(System.Single)");
    MIREL_BOUND_MEMBER(s_GetReverbZoneMix, float(O*), "MirelEngine.AudioSource::get_reverbZoneMix()");
    MIREL_BOUND_MEMBER(s_SetReverbZoneMix, void(O*, float),
                       "MirelEngine.AudioSource::set_reverbZoneMix(System.Single)");
    MIREL_BOUND_MEMBER(s_GetBypassEffects, int32_t(O*), "MirelEngine.AudioSource::get_bypassEffects()");
    MIREL_BOUND_MEMBER(s_SetBypassEffects, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_bypassEffects(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetBypassListenerEffects, int32_t(O*), "MirelEngine.AudioSource::get_bypassListenerEffects()");
    MIREL_BOUND_MEMBER(s_SetBypassListenerEffects, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_bypassListenerEffects(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetBypassReverbZones, int32_t(O*), "MirelEngine.AudioSource::get_bypassReverbZones()");
    MIREL_BOUND_MEMBER(s_SetBypassReverbZones, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_bypassReverbZones(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetDopplerLevel, float(O*), "MirelEngine.AudioSource::get_dopplerLevel()");
    MIREL_BOUND_MEMBER(s_SetDopplerLevel, void(O*, float), "MirelEngine.AudioSource::set_dopplerLevel(System.Single)");
    MIREL_BOUND_MEMBER(s_GetSpread, float(O*), "MirelEngine.AudioSource::get_spread()");
    MIREL_BOUND_MEMBER(s_SetSpread, void(O*, float), "MirelEngine.AudioSource::set_spread(System.Single)");
    MIREL_BOUND_MEMBER(s_GetPriority, int32_t(O*), "MirelEngine.AudioSource::get_priority()");
    MIREL_BOUND_MEMBER(s_SetPriority, void(O*, int32_t), "MirelEngine.AudioSource::set_priority(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetMinDistance, float(O*), "MirelEngine.AudioSource::get_minDistance()");
    MIREL_BOUND_MEMBER(s_SetMinDistance, void(O*, float), "MirelEngine.AudioSource::set_minDistance(System.Single)");
    MIREL_BOUND_MEMBER(s_GetMaxDistance, float(O*), "MirelEngine.AudioSource::get_maxDistance()");
    MIREL_BOUND_MEMBER(s_SetMaxDistance, void(O*, float), "MirelEngine.AudioSource::set_maxDistance(System.Single)");
    MIREL_BOUND_MEMBER(s_GetRolloffMode, int32_t(O*), "MirelEngine.AudioSource::get_rolloffMode()");
    MIREL_BOUND_MEMBER(s_SetRolloffMode, void(O*, int32_t),
                       "MirelEngine.AudioSource::set_rolloffMode(MirelEngine.AudioRolloffMode)");
    // The delay is unsigned and in samples: at an output rate of 48000, half a second is 24000,
    // where PlayDelayed takes 0.5. A negative number converted to uint64_t becomes enormous, -1
    // turning into 18446744073709551615.
    MIREL_BOUND_MEMBER(s_Play, void(O*, uint64_t), "MirelEngine.AudioSource::Play(System.UInt64)");
    MIREL_BOUND_MEMBER(s_PlayDelayed, void(O*, float), "MirelEngine.AudioSource::PlayDelayed(System.Single)");
    // The time stays a double all the way, like AudioSettings.get_dspTime. As a float, a clock at
    // 3600 s could only move in steps of about 0.24 ms, close to 12 samples at 48000 Hz.
    MIREL_BOUND_MEMBER(s_PlayScheduled, void(O*, double), "MirelEngine.AudioSource::PlayScheduled(System.Double)");
    MIREL_BOUND_MEMBER(s_SetScheduledStartTime, void(O*, double),
                       "MirelEngine.AudioSource::SetScheduledStartTime(System.Double)");
    MIREL_BOUND_MEMBER(s_Stop, void(O*), "MirelEngine.AudioSource::Stop()");
    // Unlike the other signatures here, this one lists the source as a parameter of its own; the
    // C++ type is the same as for Stop.
    MIREL_BOUND_MEMBER(s_Pause, void(O*), "MirelEngine.AudioSource::INTERNAL_CALL_Pause(MirelEngine.AudioSource)");
    MIREL_BOUND_MEMBER(s_GetIsPlaying, int32_t(O*), "MirelEngine.AudioSource::get_isPlaying()");
    MIREL_BOUND_MEMBER(s_PlayOneShot, void(O*, O*, float),
                       "MirelEngine.AudioSource::PlayOneShot(MirelEngine.AudioClip,System.Single)");
    // The bound name ends in Helper, unlike the script method's. A* does not say what the elements
    // are, so the Ref<Samples> parameter of GetOutputData is what ensures they are floats.
    MIREL_BOUND_MEMBER(s_GetOutputDataHelper, void(O*, A*, int32_t),
                       "MirelEngine.AudioSource::GetOutputDataHelper(System.Single[],System.Int32)");
    // Channel and window are neighbouring int32_t values, so the compiler would not notice them
    // swapped. Channel 0 under BlackmanHarris is sent as 0, then 5.
    MIREL_BOUND_MEMBER(
        s_GetSpectrumDataHelper, void(O*, A*, int32_t, int32_t),
        "MirelEngine.AudioSource::GetSpectrumDataHelper(System.Single[],System.Int32,MirelEngine.FFTWindow)");
};

} // namespace MirelEngine
