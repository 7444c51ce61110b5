/*
 * Plays one sound on a game object through up to two audio sources, so that a sequence element can
 * be scheduled while the previous one is still heard. The play methods record the start on the
 * object's own clock and the toolkit's, and Update then advances the object's clock, notices the
 * end, schedules the next element and applies the fades. A source, its fader, its sub-item and its
 * fade level form one set, and SwapSources exchanges the two sets so that code written for the
 * primary can serve the secondary. Playing resets the primary fader, so a fade must be requested
 * after the play call.
 */
#include "Game/Framework/Audio/AudioObject.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioLog.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::String;

namespace
{
using namespace AudioLog;

constexpr const char* kNoClipText = "AudioObject: no clip to play on ";
constexpr const char* kNoSourceText = "AudioObject: no audio source on ";
constexpr const char* kNoSubItemText = "AudioObject: no sub-item to end ";
constexpr const char* kUnknownIdText = "AudioObject: unknown audio id ";
// A sub-item that ends at clipEnd without a fade-out stops this long before it.
constexpr float kClipEndLead = 0.1f;
// Sequence elements are scheduled once the current one has this long left (plus the overlap).
constexpr float kScheduleAhead = 1.0f;
// Natural logarithm of 2: ToSemitones divides by it to turn a natural logarithm into octaves.
constexpr float kLn2 = 0.6931472f;

} // namespace

// --- AudioFader ---------------------------------------------------------------------------------

float AudioFader::Progress(double elapsed, float length)
{
    // Clamping makes a fade that has not begun read 0 and one that is over read 1. A length of 0
    // or less cannot be divided by, so it becomes a step: 0 up to and including the start, 1 after
    // it.
    if (length > 0.0f)
        return std::clamp(float(elapsed / double(length)), 0.0f, 1.0f);
    return elapsed > 0.0 ? 1.0f : 0.0f;
}

void AudioFader::FadeIn(float length, bool stopFadeOut, double start)
{
    // Without stopFadeOut a running fade-out stays, and Get multiplies both levels.
    if (HasFadeOut() && stopFadeOut)
    {
        // Continue from the level the fade-out reached instead of jumping to silence.
        const float p = Progress(time - fadeOutStart, fadeOutLength);
        fadeOutLength = -1.0f;
        fadeOutStart = -1.0;
        // Moves the start back by the part of the fade-in already covered. With a fade-out at p =
        // 0.25 the level is 0.75, so a 2 s fade-in starts 1.5 s in the past and also reads 0.75
        // now.
        start -= double((1.0f - p) * length);
    }
    fadeInLength = length;
    fadeInStart = start;
}

// Begins a fade-out, or brings the end of a running one forward; a request that would end later
// than the running fade is ignored.
void AudioFader::FadeOut(float length, float delay)
{
    if (!HasFadeOut())
    {
        fadeOutLength = length;
        fadeOutStart = time + double(delay);
        return;
    }
    const double newEnd = time + double(delay) + double(length);
    const double currentEnd = fadeOutStart + double(fadeOutLength);
    // The second test keeps the division below from dividing by zero when the running fade ends
    // exactly now.
    if (currentEnd < newEnd || currentEnd - time == 0.0)
        return;
    // Stretch the running fade so that its level goes on from where it is and reaches 0 at the
    // new end.
    const double total = double(length) + double(delay);
    // k is the part of the new fade that counts as already elapsed. Take a 4 s fade begun at 0 and
    // a request at time 1 to end in 1 s: k = 1 * 1 / 3, so the start becomes 0.667 and the length
    // 1.333. Progress is still 0.25, and the end is now 2.
    const double k = total * (time - fadeOutStart) / (currentEnd - time);
    fadeOutStart = time - k;
    fadeOutLength = float(total + k);
}

bool AudioFader::IsFadingIn()
{
    if (fadeInLength <= 0.0f)
        return false;
    // A start at or before 0 is treated as 0 here. FadeIn can produce one by moving the start
    // back; the answer may then stay true a little too long, which does not alter the level
    // because Progress is clamped at 1.
    if (fadeInStart > 0.0)
        return fadeInStart <= time && time - fadeInStart < double(fadeInLength);
    return time < double(fadeInLength);
}

// Returns the linear level, the product of fade-in and fade-out. The flag is set when the fade-out
// has reached 0, so that ApplyFades can tell this from a fade-in that is still at 0.
float AudioFader::Get(bool& completelyFadedOut)
{
    completelyFadedOut = false;
    float factor = 1.0f;
    if (HasFadeOut())
    {
        factor = 1.0f - Progress(time - fadeOutStart, fadeOutLength);
        if (factor == 0.0f)
        {
            completelyFadedOut = true;
            return 0.0f;
        }
    }
    // While a fade-in lies in the future this is false and the level stays at 1.
    if (IsFadingIn())
        factor *= Progress(time - fadeInStart, fadeInLength);
    return factor;
}

bool AudioFader::IsFadingOut()
{
    if (!HasFadeOut())
        return false;
    if (fadeOutStart > 0.0)
        return time >= fadeOutStart && time < fadeOutStart + double(fadeOutLength);
    return time < double(fadeOutLength);
}

bool AudioFader::IsFadeOutComplete()
{
    return HasFadeOut() && time >= fadeOutStart + double(fadeOutLength);
}

void AudioFader::Reset()
{
    // The negative lengths and starts stand for no fade.
    fadeOutLength = -1.0f;
    fadeOutStart = -1.0;
    fadeInLength = -1.0f;
    fadeInStart = -1.0;
    // The clock goes back to 0 as well; Update copies objectTime into it again on its next run
    // that is not held by a pause.
    time = 0.0;
}

// --- Conversions --------------------------------------------------------------------------------

float AudioObject::ToSourceVolume(float value)
{
    // Maps a toolkit volume to the engine's with a power curve: 0.5 becomes about 0.33.
    return std::pow(value, 1.6f);
}

float AudioObject::FromSourceVolume(float value)
{
    // 0.625 is 1 / 1.6, which makes this the inverse of ToSourceVolume.
    return std::pow(value, 0.625f);
}

float AudioObject::ToPitchFactor(float semitones)
{
    // Twelve semitones make an octave: 12 gives 2, -12 gives 0.5 and 0 gives 1.
    return std::pow(2.0f, semitones / 12.0f);
}

float AudioObject::ToSemitones(float factor)
{
    // The inverse of ToPitchFactor: a factor of 2 gives 12. The factor must be above 0 for a
    // finite result.
    return 12.0f * std::log(factor) / kLn2;
}

double AudioObject::ToolkitTime()
{
    return AudioController::SystemTime();
}

float AudioObject::FadeCurve(float value)
{
    // The exponent 0.625 cancels the 1.6 of ToSourceVolume, so the source's volume follows the
    // sine itself. Halfway through a fade that is 0.707, and two sources crossing there have
    // squares that add up to 1, which holds the combined power steady.
    if (IsAliveObject(controller) && controller->equalPowerFades)
        return std::pow(std::sin(value * std::numbers::pi_v<float> * 0.5f), 0.625f);
    return value;
}

// --- Lifecycle ----------------------------------------------------------------------------------

void AudioObject::Awake()
{
    TypeRegisteredBehaviour::Awake();
    // The faders are created before Reset, which uses them without a null test.
    if (primaryFader.IsNull())
        primaryFader = SR::New<AudioFader>();
    if (secondaryFader.IsNull())
        secondaryFader = SR::New<AudioFader>();
    primaryFader->Reset();
    secondaryFader->Reset();
    // Sources that are already set are kept. If they stand swapped, they are swapped back, so that
    // the primary is again the one the object began with.
    if (primarySource.IsNull())
    {
        Ref<System::TypeArrayOf<ME::AudioSource>> sources = get_gameObject()->GetComponents<ME::AudioSource>();
        if (sources->GetLength() == 0)
            Error(kNoSourceText, get_gameObject()->get_name());
        else
        {
            primarySource = (*sources)[0];
            if (sources->GetLength() > 1)
                secondarySource = (*sources)[1];
        }
    }
    else if (sourcesSwapped)
        SwapSources();
    // Remembered so that OnDestroy can put the group back on the primary source.
    if (IsAliveObject(primarySource))
        savedMixerGroup = primarySource->get_outputAudioMixerGroup();
    Reset();
    // Must follow Reset, which clears the controller.
    controller = AudioController::get_InstanceIfExists();
}

void AudioObject::OnDestroy()
{
    TypeRegisteredBehaviour::OnDestroy();
    // Read before subItem is cleared below, since the item is reached through it.
    Ref<AudioItem> item = get_AudioItem();
    if (!item.IsNull() && item->overrideSpatial)
    {
        // Undoes the item's own spatial values on both sources with the settings kept by
        // SaveSpatialSettings.
        for (const Ref<ME::AudioSource>& source : {primarySource, secondarySource})
        {
            if (!IsAliveObject(source))
                continue;
            source->set_minDistance(savedMinDistance);
            source->set_maxDistance(savedMaxDistance);
            source->set_spatialBlend(savedSpatialBlend);
        }
    }
    controller = nullptr;
    onCompleted = nullptr;
    category = nullptr;
    subItem = nullptr;
    secondarySubItem = nullptr;
    if (IsAliveObject(primarySource))
        primarySource->set_outputAudioMixerGroup(savedMixerGroup);
}

// Returns the playing state to that of an unused object. sourcesSwapped and pauseGeneration are
// left alone: the first still describes how the sources stand, and the second must keep counting
// so that an old pause timer does not match a new pause.
void AudioObject::Reset()
{
    controller = nullptr;
    for (const Ref<ME::AudioSource>& source : {primarySource, secondarySource})
    {
        if (!IsAliveObject(source))
            continue;
        source->set_clip(nullptr);
        source->set_playOnAwake(false);
    }
    onCompleted = nullptr;
    category = nullptr;
    subItem = nullptr;
    secondarySubItem = nullptr;
    objectTime = 0.0;
    lastPicked = -1;
    primaryFader->Reset();
    secondaryFader->Reset();
    playCallTime = -1.0;
    startTime = -1.0;
    startSystemTime = -1.0;
    dspStartTime = -1.0;
    // Update does nothing until MarkPlayStarted clears this.
    inactive = true;
    primaryFade = 1.0f;
    secondaryFade = 1.0f;
    volume = 1.0f;
    callVolume = 1.0f;
    paused = false;
    keepAlive = false;
    stopping = false;
    finishSequence = false;
    pauseFading = false;
    isPlaylistTrack = false;
    primaryWasPlaying = false;
    secondaryWasPlaying = false;
    stopAfterFadeOut = true;
    sequenceCount = 0;
    pausedDspRemaining = -1.0;
}

void AudioObject::DestroyAudioObject()
{
    // Stops the sources before the object is handed back to the spawner.
    if (IsPlaying())
        StopNow();
    Tarnwell::ObjectSpawner::Despawn(get_gameObject());
    inactive = true;
}

// --- Playing ------------------------------------------------------------------------------------

void AudioObject::Play(float delay)
{
    PlayDelayed(delay);
}

// Starts the clip after the given seconds. Without a live source and clip it logs an error and
// leaves the state unchanged.
void AudioObject::PlayDelayed(float delay)
{
    if (!IsAliveObject(primarySource) || !IsAliveObject(primarySource->get_clip()))
    {
        Error(kNoClipText, get_gameObject()->get_name());
        return;
    }
    primarySource->PlayDelayed(delay);
    // A negative value means that no DSP start is pending.
    dspStartTime = -1.0;
    startTime = objectTime + double(delay);
    startSystemTime = ToolkitTime() + double(delay);
    MarkPlayStarted();
}

void AudioObject::PlayScheduled(double dspTime)
{
    if (!IsAliveObject(primarySource) || !IsAliveObject(primarySource->get_clip()))
    {
        Error(kNoClipText, get_gameObject()->get_name());
        return;
    }
    // The distance to the start carries the DSP time over to the other two clocks: with the DSP
    // clock at 100, dspTime 102 and objectTime 5, startTime becomes 7.
    const double ahead = dspTime - ME::AudioSettings::get_dspTime();
    dspStartTime = dspTime;
    startTime = ahead + objectTime;
    startSystemTime = ahead + ToolkitTime();
    primarySource->PlayScheduled(dspTime);
    MarkPlayStarted();
}

void AudioObject::MarkPlayStarted()
{
    inactive = false;
    playCallTime = objectTime;
    paused = false;
    // Flags left from an earlier pause would make a later unpause start the wrong source.
    primaryWasPlaying = false;
    secondaryWasPlaying = false;
    // The secondary fader is left alone, so that the sound fading out there goes on undisturbed.
    primaryFader->Reset();
}

Ref<AudioObject> AudioObject::PlayAfter(Ref<String> id, double extraDspDelay, float playVolume, float start)
{
    return AudioController::PlayAfter(id, Ref<AudioObject>(this), extraDspDelay, playVolume, start);
}

// Plays another item with this object passed along as the one to use, at its present parent and
// position. Returns null when there is no controller, and also, with a warning, when the id is
// unknown.
Ref<AudioObject> AudioObject::SwitchAudio(Ref<String> id, float delay, float playVolume, float start)
{
    Ref<AudioController> owner = IsAliveObject(controller) ? controller : AudioController::get_Instance();
    if (owner.IsNull())
        return nullptr;
    Ref<AudioItem> item = owner->LookupItem(id);
    if (item.IsNull())
    {
        Warn(kUnknownIdText, id);
        return nullptr;
    }
    Ref<ME::Transform> transform = get_transform();
    return owner->PlayItem(item, transform->get_parent(), false, Ref<AudioObject>(this), exemptFromMute, playVolume,
                           transform->get_position(), delay, start, 0.0, 1.0f);
}

// --- Stopping, fading, pausing ------------------------------------------------------------------

void AudioObject::StopNow()
{
    primaryFader->Reset();
    secondaryFader->Reset();
    if (IsAliveObject(primarySource))
        primarySource->Stop();
    if (IsAliveObject(secondarySource))
        secondarySource->Stop();
    // Clearing the pause lets Update see that nothing plays and end the object. StopNow does not
    // set stopping, so onCompleted is still called then unless Stop set it first.
    paused = false;
    primaryWasPlaying = false;
    secondaryWasPlaying = false;
}

void AudioObject::Stop(float fadeOut, float delay)
{
    // While fully paused the object's clock stands still and a fade would never advance, so the
    // stop is immediate.
    if (paused && !pauseFading)
    {
        fadeOut = 0.0f;
        delay = 0.0f;
    }
    if (delay > 0.0f)
    {
        // stopping stays false during the wait, so the sound and its sequence carry on until the
        // timer calls Stop again.
        StartCoroutine(StopAfter(Ref<AudioObject>(this), delay, fadeOut));
        return;
    }
    stopping = true;
    // A negative length asks for the sub-item's own fade-out, or none without a sub-item.
    if (fadeOut < 0.0f)
        fadeOut = subItem.IsNull() ? 0.0f : subItem->fadeOut;
    if (fadeOut == 0.0f && delay == 0.0f)
    {
        StopNow();
        return;
    }
    FadeOut(fadeOut, delay);
    // Two elements of a sequence may overlap. FadeOut works on the primary set, so the secondary
    // is swapped in for the call and then swapped back.
    if (IsSecondaryPlaying())
    {
        SwapSources();
        FadeOut(fadeOut, delay);
        SwapSources();
    }
}

Ref<System::Collections::IEnumerator> AudioObject::StopAfter(Ref<AudioObject> self, float delay, float fadeOut)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(delay));
    // The sound may have ended during the wait, and then there is nothing to stop.
    if (!self->inactive)
        self->Stop(fadeOut, 0.0f);
}

void AudioObject::FadeIn(float length)
{
    if (startTime > 0.0 && startTime > objectTime)
    {
        // The sound is not audible yet: the fade-in begins with it.
        primaryFader->fadeInLength = length;
        primaryFader->fadeInStart = startTime;
    }
    else
        primaryFader->FadeIn(length, pauseFading || !stopAfterFadeOut, objectTime);
    // Applied at once, so that the new level does not wait for the next Update.
    ApplyFades();
}

// Fades the primary out. A negative length takes the sub-item's; with no length and no delay the
// sound is stopped immediately if a fade-out is meant to end it, and otherwise a zero-length fade
// is recorded.
void AudioObject::FadeOut(float length, float delay)
{
    if (length < 0.0f)
        length = subItem.IsNull() ? 0.0f : subItem->fadeOut;
    if (length > 0.0f || delay > 0.0f)
        primaryFader->FadeOut(length, delay);
    else if (get_StopsAfterFadeOut())
        StopNow();
    else
        primaryFader->FadeOut(0.0f, delay);
}

void AudioObject::Pause()
{
    Pause(0.0f);
}

void AudioObject::Pause(float fadeOut)
{
    if (paused)
        return;
    // Set from the start of the fade; pauseFading tells Update to keep the clock running until the
    // fade is done.
    paused = true;
    if (fadeOut <= 0.0f)
    {
        PauseNow();
        return;
    }
    pauseFading = true;
    FadeOut(fadeOut, 0.0f);
    // Gives this pause its own number, by which its timer can recognise it.
    ++pauseGeneration;
    StartCoroutine(PauseAfter(Ref<AudioObject>(this), fadeOut, pauseGeneration));
}

Ref<System::Collections::IEnumerator> AudioObject::PauseAfter(Ref<AudioObject> self, float fadeOut, int32_t generation)
{
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(fadeOut));
    // A later pause or an unpause meanwhile makes this timer stale.
    if (self->pauseFading && self->pauseGeneration == generation)
        self->PauseNow();
}

void AudioObject::PauseNow()
{
    if (dspStartTime > 0.0)
    {
        // Keeps how far off the scheduled start was and moves that start out of reach, so that it
        // does not arrive during the pause. If the start has already passed, the value is not
        // positive and UnpauseNow resumes normally.
        pausedDspRemaining = dspStartTime - ME::AudioSettings::get_dspTime();
        dspStartTime = kScheduledFarAway;
        if (IsAliveObject(primarySource))
            primarySource->SetScheduledStartTime(kScheduledFarAway);
    }
    // Assigned, not only set: a source that ended since an earlier pause must not play again.
    primaryWasPlaying = IsPrimaryPlaying();
    if (primaryWasPlaying)
        primarySource->Pause();
    secondaryWasPlaying = IsSecondaryPlaying();
    if (secondaryWasPlaying)
        secondarySource->Pause();
    if (pauseFading)
    {
        pauseFading = false;
        // The pause's fade-out is removed once the sources are silent; if kept, it would hold the
        // level at 0 after the unpause.
        primaryFader->Reset();
    }
}

void AudioObject::Unpause()
{
    if (!paused)
        return;
    UnpauseNow();
    pauseFading = false;
}

void AudioObject::Unpause(float fadeIn)
{
    if (!paused)
        return;
    UnpauseNow();
    if (fadeIn > 0.0f)
        FadeIn(fadeIn);
    // Cleared after FadeIn, which reads it to learn that the pause's fade-out may be replaced.
    pauseFading = false;
}

void AudioObject::UnpauseNow()
{
    paused = false;
    if (secondaryWasPlaying && IsAliveObject(secondarySource))
        secondarySource->AudioSourcePlay();
    // The start was still ahead when the pause began, so it is scheduled again with the same
    // remainder: 2 s left and a DSP time of 50 give 52. startTime needs no change, because
    // objectTime stood still.
    if (pausedDspRemaining > 0.0 && primaryWasPlaying)
    {
        const double at = ME::AudioSettings::get_dspTime() + pausedDspRemaining;
        startSystemTime = ToolkitTime() + pausedDspRemaining;
        primarySource->PlayScheduled(at);
        dspStartTime = at;
        pausedDspRemaining = -1.0;
    }
    else if (primaryWasPlaying && IsAliveObject(primarySource))
        primarySource->AudioSourcePlay();
}

// Lets a sequence run out instead of repeating. Items that are not sequences are unaffected.
void AudioObject::FinishSequence()
{
    if (finishSequence)
        return;
    Ref<AudioItem> item = get_AudioItem();
    if (item.IsNull())
        return;
    switch (item->loopMode)
    {
    case ItemLoopMode::LoopSequence:
    case ItemLoopMode::LoopSequenceLegacy:
        // ScheduleNextElement reads the flag and adds no further element.
        finishSequence = true;
        break;
    case ItemLoopMode::SequenceLoopLast:
    case ItemLoopMode::SequenceIntroLoopOutro:
        // The current element may be the looping one, so its loop is switched off too. For an
        // intro, loop and outro this also makes IsSequenceRunning true again, which lets the outro
        // be scheduled.
        finishSequence = true;
        if (IsAliveObject(primarySource))
            primarySource->set_loop(false);
        break;
    default:
        break;
    }
}

// --- Queries ------------------------------------------------------------------------------------

bool AudioObject::IsPrimaryPlaying()
{
    return IsAliveObject(primarySource) && primarySource->get_isPlaying();
}

bool AudioObject::IsSecondaryPlaying()
{
    return IsAliveObject(secondarySource) && secondarySource->get_isPlaying();
}

bool AudioObject::IsPlaying()
{
    return IsPrimaryPlaying() || IsSecondaryPlaying();
}

// paused is already true while the pause fades out; includeFading decides whether that time
// counts.
bool AudioObject::IsPaused(bool includeFading)
{
    return (includeFading || !pauseFading) ? paused : false;
}

bool AudioObject::IsFadingOut()
{
    return primaryFader->IsFadingOut();
}

bool AudioObject::IsFadeOutComplete()
{
    return primaryFader->IsFadeOutComplete();
}

bool AudioObject::HasFadeOut()
{
    return primaryFader->HasFadeOut();
}

bool AudioObject::IsFadingIn()
{
    return primaryFader->IsFadingIn();
}

bool AudioObject::BelongsToCategory(Ref<String> name)
{
    // Walks up through the parents, so a sound also belongs to the categories above its own.
    for (Ref<AudioCategory> step = category; !step.IsNull(); step = step->get_Parent())
        if (String::Equals(step->name, name))
            return true;
    return false;
}

Ref<AudioItem> AudioObject::get_AudioItem()
{
    return subItem.IsNull() ? Ref<AudioItem>() : subItem->item;
}

// --- Volumes ------------------------------------------------------------------------------------

float AudioObject::get_CategoryVolume()
{
    return category.IsNull() ? 1.0f : category->get_EffectiveVolume();
}

float AudioObject::get_Volume()
{
    return get_CategoryVolume() * volume;
}

void AudioObject::set_Volume(float value)
{
    const float categoryVolume = get_CategoryVolume();
    // The category's share is divided out, so that get_Volume returns the value given: 0.4 in a
    // category at 0.5 stores 0.8. At a category volume of 0 the value is stored as it is.
    volume = categoryVolume > 0.0f ? value / categoryVolume : value;
    ApplyVolume();
}

float AudioObject::get_ItemVolume()
{
    // Without the volume given at the play call; a call volume of 0 cannot be divided out.
    return callVolume > 0.0f ? volume / callVolume : volume;
}

void AudioObject::set_ItemVolume(float value)
{
    volume = callVolume * value;
    ApplyVolume();
}

float AudioObject::get_VolumeWithoutFade()
{
    // The category's controller comes before the object's own. Without a live one, neither the
    // master volume nor the effects mute applies.
    Ref<AudioController> owner = !category.IsNull() && !category->owner.IsNull() ? category->owner : controller;
    float result = get_CategoryVolume() * volume;
    if (IsAliveObject(owner))
    {
        result *= owner->masterVolume;
        if (owner->effectsMuted && !exemptFromMute)
            result = 0.0f;
    }
    return result;
}

float AudioObject::get_VolumeTotal()
{
    return get_VolumeWithoutFade() * primaryFade;
}

// Needed after a volume change, because ApplyFades writes to a source only when its fade level
// changes.
void AudioObject::ApplyVolume()
{
    if (IsAliveObject(primarySource))
        primarySource->set_volume(ToSourceVolume(get_VolumeWithoutFade() * primaryFade));
    if (IsAliveObject(secondarySource))
        secondarySource->set_volume(ToSourceVolume(get_VolumeWithoutFade() * secondaryFade));
}

void AudioObject::ApplyPrimaryVolume(float factor)
{
    if (IsAliveObject(primarySource))
        primarySource->set_volume(ToSourceVolume(get_VolumeWithoutFade() * primaryFade * factor));
}

void AudioObject::ApplySecondaryVolume(float factor)
{
    if (IsAliveObject(secondarySource))
        secondarySource->set_volume(ToSourceVolume(get_VolumeWithoutFade() * secondaryFade * factor));
}

// Must run before an item's own spatial values are written to the source, since OnDestroy restores
// what is kept here.
void AudioObject::SaveSpatialSettings()
{
    if (!IsAliveObject(primarySource))
        return;
    savedMinDistance = primarySource->get_minDistance();
    savedMaxDistance = primarySource->get_maxDistance();
    savedSpatialBlend = primarySource->get_spatialBlend();
}

float AudioObject::get_Pitch()
{
    return primarySource->get_pitch();
}

void AudioObject::set_Pitch(float value)
{
    primarySource->set_pitch(value);
}

float AudioObject::get_Pan()
{
    return primarySource->get_panStereo();
}

void AudioObject::set_Pan(float value)
{
    primarySource->set_panStereo(value);
}

float AudioObject::get_ClipStart()
{
    return subItem.IsNull() ? 0.0f : subItem->clipStart;
}

float AudioObject::get_ClipEnd()
{
    return subItem.IsNull() ? 0.0f : subItem->clipEnd;
}

float AudioObject::get_PlayableLength()
{
    // With an end set, the length runs from clipStart to clipEnd; otherwise it is the rest of the
    // clip after clipStart. A 10 s clip starting at 1 gives 9, and having no clip gives 0.
    if (!subItem.IsNull() && subItem->clipEnd > 0.0f)
        return subItem->clipEnd - subItem->clipStart;
    Ref<ME::AudioClip> clip = !subItem.IsNull() && IsAliveObject(subItem->clip)
                                  ? subItem->clip
                                  : (IsAliveObject(primarySource) ? primarySource->get_clip() : Ref<ME::AudioClip>());
    if (!IsAliveObject(clip))
        return 0.0f;
    return clip->get_length() - get_ClipStart();
}

float AudioObject::get_ClipTime()
{
    // Counted from clipStart, so that it can be compared with get_PlayableLength.
    return primarySource->get_time() - get_ClipStart();
}

void AudioObject::set_ClipTime(float value)
{
    primarySource->set_time(get_ClipStart() + value);
}

void AudioObject::set_DspStartTime(double value)
{
    dspStartTime = value;
    primarySource->SetScheduledStartTime(value);
}

// --- Fades each frame ---------------------------------------------------------------------------

void AudioObject::ApplyFades()
{
    bool fadedOut = false;
    const float v = FadeCurve(primaryFader->Get(fadedOut));
    if (fadedOut)
    {
        if (stopping)
        {
            StopNow();
            return;
        }
        if (!IsSequenceRunning())
        {
            if (get_StopsAfterFadeOut())
                StopNow();
            return;
        }
    }
    if (v != primaryFade)
    {
        primaryFade = v;
        ApplyPrimaryVolume(1.0f);
    }
    if (!IsAliveObject(secondarySource))
        return;
    bool secondaryFadedOut = false;
    const float w = FadeCurve(secondaryFader->Get(secondaryFadedOut));
    // Stops just this source; the object lives on with the primary.
    if (secondaryFadedOut)
        secondarySource->Stop();
    else if (w != secondaryFade)
    {
        secondaryFade = w;
        ApplySecondaryVolume(1.0f);
    }
}

// --- Loop sequences -----------------------------------------------------------------------------

bool AudioObject::IsSequenceRunning()
{
    Ref<AudioItem> item = get_AudioItem();
    if (item.IsNull())
        return false;
    switch (item->loopMode)
    {
    case ItemLoopMode::LoopSequence:
    case ItemLoopMode::LoopSequenceLegacy:
        return true;
    case ItemLoopMode::SequenceLoopLast:
    case ItemLoopMode::SequenceIntroLoopOutro:
        // A looping element repeats by itself, so nothing is to be scheduled until its loop is
        // switched off.
        return IsAliveObject(primarySource) && !primarySource->get_loop();
    default:
        return false;
    }
}

// Schedules the element that follows the current one on the other source, at the DSP time where
// the current one ends.
void AudioObject::ScheduleNextElement()
{
    Ref<AudioItem> item = get_AudioItem();
    if (item.IsNull())
        return;
    const int32_t subCount = item->subItems.IsNull() ? 0 : item->subItems->GetLength();
    const int32_t n = item->sequenceLength >= 1 ? item->sequenceLength : subCount;
    // A finishing sequence adds nothing more, except the outro. With n = 3 the intro plays at
    // count 0 and the loop at count 1, so the outro is allowed at count 1 = n - 2.
    if (finishSequence && !(item->loopMode == ItemLoopMode::SequenceIntroLoopOutro && sequenceCount == n - 2))
        return;
    if (item->sequenceLength >= 1 && item->sequenceLength <= sequenceCount + 1)
        return;
    // With the DSP clock at 100, 0.8 s left and an overlap of 0.3, the next element starts at
    // 100.5.
    double at = ME::AudioSettings::get_dspTime() + double(get_PlayableLength() - get_ClipTime()) -
                double(item->sequenceOverlap);
    if (item->sequenceRandomGap > 0.0f)
        at += double(ME::Random::Range(0.0f, item->sequenceRandomGap));
    // The remaining time comes from the source's clip time, a 32-bit float that can put the end a
    // fraction of a sample early, and the engine truncates DSP times to output samples: aim at the
    // middle of the nearest sample, so that the next element starts on the one after the last.
    const int32_t rate = ME::AudioSettings::get_outputSampleRate();
    if (rate > 0)
        at = (std::floor(at * double(rate) + 0.5) + 0.5) / double(rate);
    Ref<AudioController> owner = IsAliveObject(controller) ? controller : AudioController::get_Instance();
    if (owner.IsNull())
        return;
    // The playing source becomes the secondary and leaves the primary set for the new element.
    // This comes after the early returns, which must leave the sources as they were.
    SwapSources();
    owner->PlayItem(item, nullptr, false, Ref<AudioObject>(this), exemptFromMute, callVolume, ME::Vector3{}, 0.0f,
                    0.0f, at, 1.0f);
    const int32_t previous = sequenceCount;
    ++sequenceCount;
    // After the swap the primary is the new element. With n = 3, SequenceLoopLast sets the loop on
    // the third element (previous = 1), and SequenceIntroLoopOutro below on the second (previous =
    // 0).
    if (item->loopMode == ItemLoopMode::SequenceLoopLast && n <= previous + 2)
        primarySource->set_loop(true);
    if (item->loopMode == ItemLoopMode::SequenceIntroLoopOutro && !finishSequence && n <= previous + 3)
        primarySource->set_loop(true);
}

// Adds the second source when a swap first needs it, with the primary's distance, routing and
// listener settings, so that both sound alike. Clip, volume, pitch and pan are not copied.
void AudioObject::CreateSecondarySource()
{
    Ref<ME::AudioSource> made = get_gameObject()->AddComponent<ME::AudioSource>();
    if (made.IsNull())
        SR::ThrowNullReference();
    Ref<ME::AudioSource> from = primarySource;
    made->set_rolloffMode(from->get_rolloffMode());
    made->set_minDistance(from->get_minDistance());
    made->set_maxDistance(from->get_maxDistance());
    made->set_dopplerLevel(from->get_dopplerLevel());
    made->set_spread(from->get_spread());
    made->set_spatialBlend(from->get_spatialBlend());
    made->set_outputAudioMixerGroup(from->get_outputAudioMixerGroup());
    made->set_velocityUpdateMode(from->get_velocityUpdateMode());
    made->set_ignoreListenerVolume(from->get_ignoreListenerVolume());
    made->set_playOnAwake(false);
    made->set_priority(from->get_priority());
    made->set_bypassEffects(from->get_bypassEffects());
    made->set_ignoreListenerPause(from->get_ignoreListenerPause());
    made->set_bypassListenerEffects(from->get_bypassListenerEffects());
    made->set_bypassReverbZones(from->get_bypassReverbZones());
    made->set_reverbZoneMix(from->get_reverbZoneMix());
    secondarySource = made;
}

void AudioObject::SwapSources()
{
    if (secondarySource.IsNull())
        CreateSecondarySource();
    // These four pairs must move together, or a fader would drive the other source's volume. Two
    // swaps in a row restore the arrangement, and sourcesSwapped records which way round it
    // stands.
    std::swap(primarySource, secondarySource);
    std::swap(primaryFader, secondaryFader);
    std::swap(subItem, secondarySubItem);
    std::swap(primaryFade, secondaryFade);
    sourcesSwapped = !sourcesSwapped;
}

void AudioObject::CheckFadeOutAtEnd()
{
    if (subItem.IsNull())
    {
        Warn(kNoSubItemText, get_gameObject()->get_name());
        return;
    }
    float lead = subItem->fadeOut;
    // A sound without a fade-out or a set end has no lead and plays to the end of its clip.
    if (lead <= 0.0f)
        lead = subItem->clipEnd > 0.0f ? kClipEndLead : 0.0f;
    // HasFadeOut keeps the fade from being requested again on later frames. For clipStart 1,
    // clipEnd 5 and a 0.5 s fade-out, it begins past clip time 3.5, which is 4.5 on the source.
    if (lead > 0.0f && !primaryFader->HasFadeOut() && get_ClipTime() > get_PlayableLength() - lead)
        FadeOut(subItem->fadeOut, 0.0f);
}

// --- Each frame ---------------------------------------------------------------------------------

void AudioObject::Update()
{
    if (inactive)
        return;
    // Holding the clock during a pause freezes the fades and keeps startTime valid.
    if (!paused || pauseFading)
    {
        objectTime += AudioController::SystemDeltaTime();
        primaryFader->time = objectTime;
        secondaryFader->time = objectTime;
    }
    // The scheduled start has been reached, so a pause no longer needs to move it, and the next
    // element may be scheduled.
    if (dspStartTime > 0.0 && objectTime > startTime)
        dspStartTime = -1.0;
    if (!paused && !keepAlive)
    {
        if (!IsPlaying())
        {
            bool finished = true;
            // A sound ended through Stop does not report completion.
            if (!stopping)
            {
                if (!onCompleted.IsNull())
                    onCompleted->Invoke(Ref<AudioObject>(this));
                // The callback may have started a new sound on this object.
                finished = !IsPlaying();
            }
            if (finished)
            {
                if (isPlaylistTrack)
                {
                    // The controller is told while the object still holds its state, before it is
                    // despawned.
                    Ref<AudioController> singleton = AudioController::get_InstanceIfExists();
                    if (!singleton.IsNull())
                        singleton->OnTrackEnded(Ref<AudioObject>(this));
                }
                DestroyAudioObject();
                return;
            }
        }
        else
        {
            Ref<AudioItem> item = get_AudioItem();
            // IsSequenceRunning is true only with an item, so item may be read after it. The next
            // element has to wait until the secondary source is free and the current element has
            // started; with an overlap of 0.5 it is scheduled when less than 1.5 s remain.
            if (!stopping && IsSequenceRunning() && !IsSecondaryPlaying() && dspStartTime <= 0.0 &&
                get_PlayableLength() - get_ClipTime() < std::max(0.0f, item->sequenceOverlap) + kScheduleAhead)
                ScheduleNextElement();
        }
        if (IsAliveObject(primarySource) && !primarySource->get_loop())
        {
            if (isPlaylistTrack && IsAliveObject(controller) && controller->overlapTracks)
            {
                const float fadeOutTime =
                    controller->separateFadeInOut ? controller->musicFadeOutTime : controller->musicFadeTime;
                // With overlapping tracks the end is reported early: for a 180 s track and a 3 s
                // fade, once the clip time passes 177.
                if (get_ClipTime() > get_PlayableLength() - fadeOutTime)
                {
                    Ref<AudioController> singleton = AudioController::get_InstanceIfExists();
                    if (!singleton.IsNull())
                        singleton->OnTrackEnded(Ref<AudioObject>(this));
                }
            }
            else
            {
                CheckFadeOutAtEnd();
                // The check reads the primary set, so the secondary is swapped in for it and then
                // back.
                if (IsSecondaryPlaying())
                {
                    SwapSources();
                    CheckFadeOutAtEnd();
                    SwapSources();
                }
            }
        }
    }
    ApplyFades();
}

} // namespace Game
