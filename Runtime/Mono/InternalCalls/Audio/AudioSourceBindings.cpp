/*
 * Connects the managed AudioSource to the native one: properties, playback control and reading of
 * output and spectrum samples. Most calls resolve the receiver with Self and forward a single
 * value. Clips and mixer groups travel as instance ids, through ObjectArgument on the way in and
 * ReferenceToScripting on the way out. The playback calls share one native Play, whose argument
 * carries delays as negative seconds and scheduled times as positive ones. Some calls check their
 * arguments before the receiver, so the order of those lines decides whether a bad receiver
 * raises.
 */
#include "Runtime/Mono/InternalCalls/Audio/AudioSourceBindings.h"

#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cmath>
#include <cstdint>

MIREL_DEFINE_SCRIPTING_ACCESSOR(AudioSource)

namespace
{
// The rate scripts' sample delays were once counted in; the output rate stands in for it when the
// sound system can tell it.
constexpr double kLegacyDelaySampleRate = 44100.0;

AudioSource* Self(ManagedObject* self)
{
    return ScriptingObjectToAudioSource(&self);
}

// The receiver's instance id for a message about it, 0 when it has no native object.
int InstanceIDOf(ManagedObject* self)
{
    // Uses the lookup that gives null instead of raising, so a warning can be written even for a
    // receiver that has no native object.
    Object* native = ScriptingObjectToNativeOrNull<Object>(self);
    return native != nullptr ? int(native->GetInstanceID()) : 0;
}

// Ties the message to the receiver's instance id. It never resolves the receiver through Self, so
// callers can warn first and leave the exception, if one is due, to a later line.
void WarnAbout(ManagedObject* self, const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogScriptingWarning, InstanceIDOf(self), 0, 0);
}

// An object argument of the given class: null for a null reference, a destroyed object or an
// object of another class.
template <class T>
T* ObjectArgument(ManagedObject* object)
{
    // The object is first taken as a plain Object and its class tested, because the static_cast
    // below does no check of its own.
    Object* native = ScriptingObjectToNativeOrNull<Object>(object);
    return native != nullptr && IsDerivedFrom(*native, T::kClassID) ? static_cast<T*>(native) : nullptr;
}

// The way back from a stored reference to a managed object. Null comes out when the reference is
// empty, when its id no longer leads to an object, or when the object found is not a T.
template <class T>
ManagedObject* ReferenceToScripting(PPtr<T> reference)
{
    // An empty reference skips the id lookup altogether.
    Object* object = reference.IsNull() ? nullptr : DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, T::kClassID) ? ObjectToScriptingObject(object) : nullptr;
}

// A delay in samples, in seconds: counted at the rate the output really runs at, so that n samples
// start n samples later on any output.
double SampleDelayInSeconds(uint64_t delay)
{
    // Stays in force when there is no manager, no system, a failed query or a rate that is not
    // positive.
    double rate = kLegacyDelaySampleRate;
    AudioManager* manager = GetAudioManagerPtr();
    Mirel::AudioKit::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    int outputRate = 0;
    // The order matters: the system is tested before it is called, and outputRate is looked at
    // only after the query succeeded. The last test keeps the division below from a zero rate.
    if (system != nullptr &&
        system->getSoftwareFormat(&outputRate, nullptr, nullptr, nullptr, nullptr, nullptr) == Mirel::AudioKit::kOk &&
        outputRate > 0)
        rate = double(outputRate);
    // At an output rate of 48000, 24000 samples give 0.5 seconds; with the fallback rate of 44100,
    // 22050 samples do.
    return double(delay) / rate;
}

// Gives direct access to the elements of a managed float array, with no copy, and its length in
// elements. A null array raises; an empty one gives a count of 0 and a null pointer, so callers
// must test count before using the storage.
float* SamplesOf(ScriptingArray* samples, int32_t& count)
{
    if (samples == nullptr)
        RaiseNullReferenceException();
    // Reads the array straight after the null test, so it relies on the raise above not returning.
    count = GetScriptingArrayLength(samples);
    // The element size given here must match the managed array's elements, which are floats.
    return count > 0 ? static_cast<float*>(ScriptingArrayElementPtr(samples, 0, sizeof(float))) : nullptr;
}

// --- Properties ------------------------------------------------------------------------------------

float AudioSource_get_volume(ManagedObject* self)
{
    return Self(self)->GetVolume();
}
void AudioSource_set_volume(ManagedObject* self, float value)
{
    Self(self)->SetVolume(value);
}
float AudioSource_get_pitch(ManagedObject* self)
{
    return Self(self)->GetPitch();
}
// Infinity and NaN are filtered out before the source is touched, so the pitch it had stays.
// Finite values, zero and negative ones included, are passed on as they are.
void AudioSource_set_pitch(ManagedObject* self, float value)
{
    // Refused with a warning, never an exception, whatever the receiver.
    if (std::isinf(value))
    {
        WarnAbout(self, "Attempt to set pitch to infinite value from script ignored!");
        return;
    }
    if (std::isnan(value))
    {
        WarnAbout(self, "Attempt to set pitch to NaN value from script ignored!");
        return;
    }
    // Only here is the receiver resolved, so a finite value on a null source raises while a
    // refused one merely warns.
    Self(self)->SetPitch(value);
}
float AudioSource_get_time(ManagedObject* self)
{
    return Self(self)->GetTime();
}
// The position is forwarded as the script gave it; this layer applies no limits.
void AudioSource_set_time(ManagedObject* self, float value)
{
    Self(self)->SetTime(value);
}
// A source with no clip, or whose clip is gone, answers null and does not raise.
ManagedObject* AudioSource_get_clip(ManagedObject* self)
{
    return ReferenceToScripting(Self(self)->GetAudioClip());
}
void AudioSource_set_clip(ManagedObject* self, ManagedObject* clip)
{
    // The source is resolved before the argument, so a bad receiver raises before the clip is
    // examined.
    AudioSource* source = Self(self);
    AudioClip* native = ObjectArgument<AudioClip>(clip);
    // A null, destroyed or wrongly typed clip is stored as instance id 0, so assigning null is how
    // a script takes the clip away.
    source->SetAudioClip(PPtr<AudioClip>(native != nullptr ? native->GetInstanceID() : 0));
}
ManagedObject* AudioSource_get_outputAudioMixerGroup(ManagedObject* self)
{
    return ReferenceToScripting(Self(self)->GetOutputAudioMixerGroup());
}
// Follows set_clip: the receiver first, then the group by its instance id, with 0 for a missing
// group or an object of another class.
void AudioSource_set_outputAudioMixerGroup(ManagedObject* self, ManagedObject* group)
{
    AudioSource* source = Self(self);
    AudioMixerGroup* native = ObjectArgument<AudioMixerGroup>(group);
    source->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(native != nullptr ? native->GetInstanceID() : 0));
}
// Flags cross the managed border as int32_t, not as C++ bool, whose size differs. The getters and
// setters of flags in this file convert at this point, so the native side sees real bools.
int32_t AudioSource_get_loop(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetLoop());
}
void AudioSource_set_loop(ManagedObject* self, int32_t value)
{
    Self(self)->SetLoop(ScriptingBoolToBool(value));
}
int32_t AudioSource_get_ignoreListenerVolume(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetIgnoreListenerVolume());
}
void AudioSource_set_ignoreListenerVolume(ManagedObject* self, int32_t value)
{
    Self(self)->SetIgnoreListenerVolume(ScriptingBoolToBool(value));
}
void AudioSource_set_playOnAwake(ManagedObject* self, int32_t value)
{
    Self(self)->SetPlayOnAwake(ScriptingBoolToBool(value));
}
int32_t AudioSource_get_ignoreListenerPause(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetIgnoreListenerPause());
}
void AudioSource_set_ignoreListenerPause(ManagedObject* self, int32_t value)
{
    Self(self)->SetIgnoreListenerPause(ScriptingBoolToBool(value));
}
int32_t AudioSource_get_velocityUpdateMode(ManagedObject* self)
{
    return Self(self)->GetVelocityUpdateMode();
}
// The managed enum arrives as its integer and is cast unchanged, so the managed and native values
// must agree.
void AudioSource_set_velocityUpdateMode(ManagedObject* self, int32_t value)
{
    Self(self)->SetVelocityUpdateMode(AudioSource::VelocityUpdateMode(value));
}
float AudioSource_get_panStereo(ManagedObject* self)
{
    return Self(self)->GetPanStereo();
}
// Like the other float setters that follow, it hands the value on unclamped; only the pitch setter
// filters what it is given.
void AudioSource_set_panStereo(ManagedObject* self, float value)
{
    Self(self)->SetPanStereo(value);
}
float AudioSource_get_spatialBlend(ManagedObject* self)
{
    return Self(self)->GetSpatialBlend();
}
void AudioSource_set_spatialBlend(ManagedObject* self, float value)
{
    Self(self)->SetSpatialBlend(value);
}
float AudioSource_get_reverbZoneMix(ManagedObject* self)
{
    return Self(self)->GetReverbZoneMix();
}
void AudioSource_set_reverbZoneMix(ManagedObject* self, float value)
{
    Self(self)->SetReverbZoneMix(value);
}
int32_t AudioSource_get_bypassEffects(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetBypassEffects());
}
void AudioSource_set_bypassEffects(ManagedObject* self, int32_t value)
{
    Self(self)->SetBypassEffects(ScriptingBoolToBool(value));
}
int32_t AudioSource_get_bypassListenerEffects(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetBypassListenerEffects());
}
void AudioSource_set_bypassListenerEffects(ManagedObject* self, int32_t value)
{
    Self(self)->SetBypassListenerEffects(ScriptingBoolToBool(value));
}
int32_t AudioSource_get_bypassReverbZones(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetBypassReverbZones());
}
void AudioSource_set_bypassReverbZones(ManagedObject* self, int32_t value)
{
    Self(self)->SetBypassReverbZones(ScriptingBoolToBool(value));
}
float AudioSource_get_dopplerLevel(ManagedObject* self)
{
    return Self(self)->GetDopplerLevel();
}
void AudioSource_set_dopplerLevel(ManagedObject* self, float value)
{
    Self(self)->SetDopplerLevel(value);
}
float AudioSource_get_spread(ManagedObject* self)
{
    return Self(self)->GetSpread();
}
void AudioSource_set_spread(ManagedObject* self, float value)
{
    Self(self)->SetSpread(value);
}
// Priority is a plain integer in both directions, so no conversion is needed.
int32_t AudioSource_get_priority(ManagedObject* self)
{
    return Self(self)->GetPriority();
}
void AudioSource_set_priority(ManagedObject* self, int32_t value)
{
    Self(self)->SetPriority(value);
}
float AudioSource_get_minDistance(ManagedObject* self)
{
    return Self(self)->GetMinDistance();
}
// The two distances are set independently; nothing here compares the minimum with the maximum.
void AudioSource_set_minDistance(ManagedObject* self, float value)
{
    Self(self)->SetMinDistance(value);
}
float AudioSource_get_maxDistance(ManagedObject* self)
{
    return Self(self)->GetMaxDistance();
}
void AudioSource_set_maxDistance(ManagedObject* self, float value)
{
    Self(self)->SetMaxDistance(value);
}
int32_t AudioSource_get_rolloffMode(ManagedObject* self)
{
    return Self(self)->GetRolloffMode();
}
// The mode goes to the native setter as a bare integer, without the enum cast the velocity mode
// gets.
void AudioSource_set_rolloffMode(ManagedObject* self, int32_t value)
{
    Self(self)->SetRolloffMode(value);
}

// --- Methods ---------------------------------------------------------------------------------------

void AudioSource_Play(ManagedObject* self, uint64_t delay)
{
    // Comes before the receiver is resolved, so the warning is written even when the next line
    // raises. A delay of 0 is the ordinary call and stays silent.
    if (delay != 0)
        WarnAbout(self, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    AudioSource* source = Self(self);
    // The minus sign marks the number as a delay from now and not a point in time: 22050 samples
    // at a rate of 44100 become -0.5. Dropping the sign would turn the delay into a scheduled
    // time.
    source->Play(delay != 0 ? -SampleDelayInSeconds(delay) : 0.0);
}
// Takes seconds, so unlike the delay of Play it needs no sample rate: 2.5 becomes -2.5. Zero and
// negative delays become 0.0, which starts playback at once.
void AudioSource_PlayDelayed(ManagedObject* self, float delay)
{
    // Not "delay > 0": a NaN delay plays at once too.
    Self(self)->Play(delay > 0.0f ? -double(delay) : 0.0);
}
void AudioSource_PlayScheduled(ManagedObject* self, double time)
{
    // Negative times are flattened to 0.0, since native Play would otherwise take them for delays:
    // -3.0 would mean three seconds from now. A NaN time fails the comparison and becomes 0.0 as
    // well.
    Self(self)->Play(time > 0.0 ? time : 0.0);
}
// Goes to its own native setter, where the sign convention of Play plays no part, so the time is
// forwarded unchanged.
void AudioSource_SetScheduledStartTime(ManagedObject* self, double time)
{
    Self(self)->SetScheduledStartTime(time);
}
void AudioSource_Stop(ManagedObject* self)
{
    Self(self)->Stop(true);
}
void AudioSource_INTERNAL_CALL_Pause(ManagedObject* self)
{
    Self(self)->Pause();
}
int32_t AudioSource_get_isPlaying(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->IsPlaying());
}
void AudioSource_PlayOneShot(ManagedObject* self, ManagedObject* clip, float volumeScale)
{
    // A missing clip is no error, whatever the source.
    AudioClip* native = ObjectArgument<AudioClip>(clip);
    // Also covers a destroyed clip and an object that is not an AudioClip, since ObjectArgument
    // gives null for those.
    if (native == nullptr)
        return;
    // The source is resolved only once there is a clip to play, so a bad receiver raises here and
    // not earlier.
    Self(self)->PlayOneShot(*native, volumeScale);
}
// The caller's array sets how many samples are asked for: an array of 256 floats requests 256. A
// null array raises, but only after the receiver has been resolved.
void AudioSource_GetOutputDataHelper(ManagedObject* self, ScriptingArray* samples, int32_t channel)
{
    AudioSource* source = Self(self);
    int32_t count = 0;
    float* storage = SamplesOf(samples, count);
    // An empty array has no storage, so the source is not asked and the call ends quietly.
    if (count > 0)
        source->GetOutputDataHelper(storage, count, channel);
}
// Handles the receiver and the array just as GetOutputDataHelper does, with the window type added.
void AudioSource_GetSpectrumDataHelper(ManagedObject* self, ScriptingArray* samples, int32_t channel, int32_t window)
{
    AudioSource* source = Self(self);
    int32_t count = 0;
    float* storage = SamplesOf(samples, count);
    // The window arrives as the managed enum's integer and is cast as it is, so its values must
    // agree with those of WindowType.
    if (count > 0)
        source->GetSpectrumDataHelper(storage, count, channel, Mirel::AudioKit::WindowType(window));
}
} // namespace

// Pairs each managed name with its function. The names must match the managed declarations
// exactly, and so must the parameters: the receiver comes first, flags are int32_t, and the delay
// of Play is 64 bits wide while that of PlayDelayed is a float. A new call needs both its function
// above and its line here.
void RegisterAudioSourceBindings()
{
    RegisterInternalCall("MirelEngine.AudioSource::get_volume", &AudioSource_get_volume);
    RegisterInternalCall("MirelEngine.AudioSource::set_volume", &AudioSource_set_volume);
    RegisterInternalCall("MirelEngine.AudioSource::get_pitch", &AudioSource_get_pitch);
    RegisterInternalCall("MirelEngine.AudioSource::set_pitch", &AudioSource_set_pitch);
    RegisterInternalCall("MirelEngine.AudioSource::get_time", &AudioSource_get_time);
    RegisterInternalCall("MirelEngine.AudioSource::set_time", &AudioSource_set_time);
    RegisterInternalCall("MirelEngine.AudioSource::get_clip", &AudioSource_get_clip);
    RegisterInternalCall("MirelEngine.AudioSource::set_clip", &AudioSource_set_clip);
    RegisterInternalCall("MirelEngine.AudioSource::get_outputAudioMixerGroup", &AudioSource_get_outputAudioMixerGroup);
    RegisterInternalCall("MirelEngine.AudioSource::set_outputAudioMixerGroup", &AudioSource_set_outputAudioMixerGroup);
    RegisterInternalCall("MirelEngine.AudioSource::get_loop", &AudioSource_get_loop);
    RegisterInternalCall("MirelEngine.AudioSource::set_loop", &AudioSource_set_loop);
    RegisterInternalCall("MirelEngine.AudioSource::get_ignoreListenerVolume", &AudioSource_get_ignoreListenerVolume);
    RegisterInternalCall("MirelEngine.AudioSource::set_ignoreListenerVolume", &AudioSource_set_ignoreListenerVolume);
    RegisterInternalCall("MirelEngine.AudioSource::set_playOnAwake", &AudioSource_set_playOnAwake);
    RegisterInternalCall("MirelEngine.AudioSource::get_ignoreListenerPause", &AudioSource_get_ignoreListenerPause);
    RegisterInternalCall("MirelEngine.AudioSource::set_ignoreListenerPause", &AudioSource_set_ignoreListenerPause);
    RegisterInternalCall("MirelEngine.AudioSource::get_velocityUpdateMode", &AudioSource_get_velocityUpdateMode);
    RegisterInternalCall("MirelEngine.AudioSource::set_velocityUpdateMode", &AudioSource_set_velocityUpdateMode);
    RegisterInternalCall("MirelEngine.AudioSource::get_panStereo", &AudioSource_get_panStereo);
    RegisterInternalCall("MirelEngine.AudioSource::set_panStereo", &AudioSource_set_panStereo);
    RegisterInternalCall("MirelEngine.AudioSource::get_spatialBlend", &AudioSource_get_spatialBlend);
    RegisterInternalCall("MirelEngine.AudioSource::set_spatialBlend", &AudioSource_set_spatialBlend);
    RegisterInternalCall("MirelEngine.AudioSource::get_reverbZoneMix", &AudioSource_get_reverbZoneMix);
    RegisterInternalCall("MirelEngine.AudioSource::set_reverbZoneMix", &AudioSource_set_reverbZoneMix);
    RegisterInternalCall("MirelEngine.AudioSource::get_bypassEffects", &AudioSource_get_bypassEffects);
    RegisterInternalCall("MirelEngine.AudioSource::set_bypassEffects", &AudioSource_set_bypassEffects);
    RegisterInternalCall("MirelEngine.AudioSource::get_bypassListenerEffects", &AudioSource_get_bypassListenerEffects);
    RegisterInternalCall("MirelEngine.AudioSource::set_bypassListenerEffects", &AudioSource_set_bypassListenerEffects);
    RegisterInternalCall("MirelEngine.AudioSource::get_bypassReverbZones", &AudioSource_get_bypassReverbZones);
    RegisterInternalCall("MirelEngine.AudioSource::set_bypassReverbZones", &AudioSource_set_bypassReverbZones);
    RegisterInternalCall("MirelEngine.AudioSource::get_dopplerLevel", &AudioSource_get_dopplerLevel);
    RegisterInternalCall("MirelEngine.AudioSource::set_dopplerLevel", &AudioSource_set_dopplerLevel);
    RegisterInternalCall("MirelEngine.AudioSource::get_spread", &AudioSource_get_spread);
    RegisterInternalCall("MirelEngine.AudioSource::set_spread", &AudioSource_set_spread);
    RegisterInternalCall("MirelEngine.AudioSource::get_priority", &AudioSource_get_priority);
    RegisterInternalCall("MirelEngine.AudioSource::set_priority", &AudioSource_set_priority);
    RegisterInternalCall("MirelEngine.AudioSource::get_minDistance", &AudioSource_get_minDistance);
    RegisterInternalCall("MirelEngine.AudioSource::set_minDistance", &AudioSource_set_minDistance);
    RegisterInternalCall("MirelEngine.AudioSource::get_maxDistance", &AudioSource_get_maxDistance);
    RegisterInternalCall("MirelEngine.AudioSource::set_maxDistance", &AudioSource_set_maxDistance);
    RegisterInternalCall("MirelEngine.AudioSource::get_rolloffMode", &AudioSource_get_rolloffMode);
    RegisterInternalCall("MirelEngine.AudioSource::set_rolloffMode", &AudioSource_set_rolloffMode);
    RegisterInternalCall("MirelEngine.AudioSource::Play", &AudioSource_Play);
    RegisterInternalCall("MirelEngine.AudioSource::PlayDelayed", &AudioSource_PlayDelayed);
    RegisterInternalCall("MirelEngine.AudioSource::PlayScheduled", &AudioSource_PlayScheduled);
    RegisterInternalCall("MirelEngine.AudioSource::SetScheduledStartTime", &AudioSource_SetScheduledStartTime);
    RegisterInternalCall("MirelEngine.AudioSource::Stop", &AudioSource_Stop);
    RegisterInternalCall("MirelEngine.AudioSource::INTERNAL_CALL_Pause", &AudioSource_INTERNAL_CALL_Pause);
    RegisterInternalCall("MirelEngine.AudioSource::get_isPlaying", &AudioSource_get_isPlaying);
    RegisterInternalCall("MirelEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot);
    RegisterInternalCall("MirelEngine.AudioSource::GetOutputDataHelper", &AudioSource_GetOutputDataHelper);
    RegisterInternalCall("MirelEngine.AudioSource::GetSpectrumDataHelper", &AudioSource_GetSpectrumDataHelper);
}
