/*
 * Plays sounds by id and looks after the objects that carry them. The static play calls find the
 * singleton and hand over to PlayCore, which resolves the id, then to PlayItem, which picks
 * sub-items, then to PlaySubItem, which spawns or reuses an audio object and starts it; a sub-item
 * that refers to another item goes back into PlayCore. Ids live in one table built from the
 * categories of the singleton and its add-ons, and edits clear itemsReady so that the next lookup
 * rebuilds it. Stopping, pausing and volume changes work on the live objects found in the type
 * registry. Replay intervals run on a class-wide clock that UpdateClock must advance.
 */
#include "Game/Framework/Audio/AudioController.h"

#include "Game/Framework/Audio/AudioLog.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"

#include "ScriptAPI/Audio/AudioSettings.h"

#include <algorithm>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::String;

namespace
{
using namespace AudioLog;

// The message texts that end in a space go to Warn or Error together with the id or name they
// concern; the other two are logged as they stand.
constexpr const char* kNoControllerText = "AudioController: no audio controller exists to play ";
constexpr const char* kUnknownIdText = "AudioController: unknown audio id ";
constexpr const char* kNoListenerText = "AudioController: no audio listener to play in front of";
constexpr const char* kNoTemplateText = "AudioController: no default audio object template";
constexpr const char* kNoPoolMarkerText = "AudioController: the audio object template has no PoolableObject: ";
constexpr const char* kNoAudioObjectText = "AudioController: the audio object template has no AudioObject: ";
constexpr const char* kNoCopyText = "AudioController: no audio object template to play ";
constexpr const char* kEmptyReferenceText = "AudioController: a sub-item refers to no item in ";
constexpr const char* kReferenceLoopText = "AudioController: the sub-item references loop at ";
constexpr const char* kUnknownCategoryText = "AudioController: unknown audio category ";
constexpr const char* kNoAddOnsText = "AudioController: no add-on controllers to remove ";
constexpr const char* kObjectNamePrefix = "AudioObject ";
// A victim of the instance limit fades out this long unless the limit is already overrun.
constexpr float kVictimFadeOut = 0.2f;
// The clock skips a frame longer than the engine's longest one by more than this.
constexpr double kClockSlack = 0.01;


// Counts one level of sub-item references for the play in progress, also when it unwinds.
struct ReferenceLevel
{
    explicit ReferenceLevel(int32_t& depth) : m_Depth(depth) { ++m_Depth; }
    ~ReferenceLevel() { --m_Depth; }
    int32_t& m_Depth;
};

// Managed arrays have a fixed length, so adding makes a new array and the caller must store the
// result; whoever holds the old array still sees the old contents. A null array counts as empty
// and gives an array of one.
template <class Array, class T>
Ref<Array> Appended(const Ref<Array>& array, const T& value)
{
    const int32_t count = array.IsNull() ? 0 : array->GetLength();
    Ref<Array> grown = Array::New(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*grown)[i] = (*array)[i];
    (*grown)[count] = value;
    return grown;
}

// Copies all elements but the one at index; j moves on only for a kept element, so taking index 1
// out of {a, b, c} puts a at 0 and c at 1. The index must lie in the array: otherwise nothing is
// skipped and the last write falls outside the shorter copy.
template <class Array>
Ref<Array> Without(const Ref<Array>& array, int32_t index)
{
    const int32_t count = array->GetLength();
    Ref<Array> shrunk = Array::New(count - 1);
    for (int32_t i = 0, j = 0; i < count; ++i)
        if (i != index)
            (*shrunk)[j++] = (*array)[i];
    return shrunk;
}
} // namespace

// --- Class-wide state and the clock -------------------------------------------------------------

void AudioController::InitializeClassState()
{
    currentMusic = AudioObjectRef();
    currentAmbience = AudioObjectRef();
    playlistHistory = nullptr;
    playlistPlaying = false;
    systemTime = 0.0;
    // A negative value marks that no reading has been taken yet, so the next UpdateClock starts
    // the clock at 0 and does not subtract from a reading of an earlier run.
    lastRealTime = -1.0;
    systemDeltaTime = -1.0;
    referenceDepth = 0;
}

// Adds up the real time between calls into systemTime but leaves out long gaps, such as a
// suspended application, so that intervals measured with it cover only time in which frames ran.
void AudioController::UpdateClock()
{
    // The engine's real-time clock only goes forward, unlike the date-time clock, which a change
    // of the device's time can set back.
    const double now = ME::Time::get_realtimeSinceStartup();
    if (lastRealTime >= 0.0)
    {
        const double delta = now - lastRealTime;
        systemDeltaTime = delta;
        // With a longest frame of 0.1 s the limit is 0.11 s: a step of 0.105 s is added in full,
        // while a gap of 3 s leaves systemTime where it was and reports a step of 0.
        if (delta <= double(ME::Time::get_maximumDeltaTime()) + kClockSlack)
            systemTime += delta;
        else
            systemDeltaTime = 0.0;
    }
    else
    {
        systemDeltaTime = 0.0;
        systemTime = 0.0;
    }
    // Stored after a skipped gap too; otherwise the next call would measure the same gap again and
    // the clock would stand still for good.
    lastRealTime = now;
}

Ref<AudioController> AudioController::Singleton()
{
    Ref<AudioController> found = get_InstanceIfExists();
    // Made from the prefab when one is set; without one, silently none.
    if (found.IsNull() && !Tarnwell::Singleton<AudioController>::prefab.Get().IsNull())
        found = get_Instance();
    return found;
}

// Used by the calls that start a sound, so that a missing controller is logged with the id that
// could not play. The callers then return null, where the queries that use Singleton stay quiet.
Ref<AudioController> AudioController::PlayingController(Ref<String> audioId)
{
    Ref<AudioController> found = Singleton();
    if (found.IsNull())
        Error(kNoControllerText, audioId);
    return found;
}

// --- Lifecycle ----------------------------------------------------------------------------------

void AudioController::Awake()
{
    SingletonBase::Awake();
    if (keepAcrossScenes)
        ME::Object::DontDestroyOnLoad(Ref<ME::Object>(get_gameObject().Get()));
}

void AudioController::OnSingletonStart()
{
    UpdateClock();
    // A missing template is reported but does not end the set-up, because a category can bring a
    // template of its own.
    if (!IsAliveObject(audioObjectTemplate))
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kNoTemplateText).Get()));
    else
        ValidateTemplate(audioObjectTemplate);
    InitializeItems();
    // The history is class-wide, so a list that already exists is kept and only a missing one is
    // made.
    if (playlistHistory.IsNull())
        playlistHistory = SR::New<HistoryList>();
    playlistPlaying = false;
    // The first playlist becomes the active one; with no playlists, or a null first entry, the
    // name stays as it was.
    if (!playlists.IsNull() && playlists->GetLength() >= 1 && !(*playlists)[0].IsNull())
        activePlaylistName = (*playlists)[0]->name;
}

void AudioController::Update()
{
    // Only the singleton's: a second controller that is no add-on must not advance it twice.
    if (!isAddOn && get_InstanceIfExists().Get() == this)
        UpdateClock();
}

void AudioController::OnEnable()
{
    if (!isAddOn)
        return;
    // This may create the singleton from its prefab, so an add-on can be enabled before any main
    // controller exists.
    Ref<AudioController> singleton = Singleton();
    if (!singleton.IsNull())
        singleton->AddAddOn(Ref<AudioController>(this));
}

void AudioController::OnDisable()
{
    if (!isAddOn)
        return;
    // Asks only for an existing instance: switching off an add-on, for example while a scene is
    // torn down, must not create a new controller just to be removed from it.
    Ref<AudioController> singleton = get_InstanceIfExists();
    if (!singleton.IsNull())
        singleton->RemoveAddOn(Ref<AudioController>(this));
}

void AudioController::OnDestroy()
{
    // Runs before the base class's clean-up, while the controller's categories are still to hand.
    if (releaseClipDataOnDestroy)
        UnloadAllClipData();
    SingletonBase::OnDestroy();
}

// --- The id table -------------------------------------------------------------------------------

void AudioController::ValidateTemplate(Ref<ME::GameObject> audioTemplate)
{
    // A template without the pool marker is only a warning and is not preloaded. One without an
    // AudioObject is an error, since PlaySubItem returns null when the copy lacks that component.
    if (poolAudioObjects)
    {
        if (audioTemplate->GetComponent<Tarnwell::PoolableObject>().IsNull())
            Warn(kNoPoolMarkerText, audioTemplate->get_name());
        else
            Tarnwell::ObjectSpawner::Preload(audioTemplate);
    }
    if (audioTemplate->GetComponent<AudioObject>().IsNull())
        Error(kNoAudioObjectText, audioTemplate->get_name());
}

// Rebuilds the id table from scratch. An add-on returns at once and never builds a table, because
// its items are registered in the singleton's.
void AudioController::InitializeItems()
{
    if (isAddOn)
        return;
    // Filled as a local and published only at the end, so a null category that throws halfway
    // leaves the previous table in place.
    Ref<ItemTable> table = SR::New<ItemTable>();
    Ref<AudioController> self(this);
    auto registerCategories = [&](const Ref<AudioController>& holder) {
        if (holder->categories.IsNull())
            return;
        for (int32_t i = 0; i < holder->categories->GetLength(); ++i)
        {
            Ref<AudioCategory> category = (*holder->categories)[i];
            if (category.IsNull())
                SR::ThrowNullReference();
            // The owner is the controller that holds the category, which may be an add-on.
            // PlaySubItem later takes the template, the pooling choice and allowSilentPlay from
            // it.
            category->owner = holder;
            category->RegisterItems(table);
            if (IsAliveObject(category->audioObjectTemplate))
                ValidateTemplate(category->audioObjectTemplate);
        }
    };
    // The singleton's own categories are registered first, then those of the add-ons in the order
    // of their list; destroyed add-ons are passed over.
    registerCategories(self);
    if (!addOnControllers.IsNull())
        for (int32_t i = 0; i < addOnControllers->Count(); ++i)
            if (IsAliveObject((*addOnControllers)[i]))
                registerCategories((*addOnControllers)[i]);
    itemsById = table;
    itemsReady = true;
}

Ref<AudioItem> AudioController::LookupItem(Ref<String> audioId)
{
    // Building on demand lets several edits in a row cost a single rebuild.
    if (!itemsReady)
        InitializeItems();
    Ref<AudioItem> item;
    // The table can still be null here, since InitializeItems does nothing on an add-on. A null id
    // is turned away before it reaches the dictionary, which does not accept null keys.
    if (audioId.IsNull() || itemsById.IsNull() || !itemsById->TryGetValue(audioId, item))
        return nullptr;
    return item;
}

// --- Play calls ---------------------------------------------------------------------------------

bool AudioController::InFrontOfListener(ME::Vector3& position)
{
    // Gives a point one unit ahead of the listener: at (2, 0, 0) and facing (0, 0, 1) the result
    // is (2, 0, 1). Without a listener it warns, returns false and leaves position untouched.
    Ref<ME::AudioListener> listener = GetCurrentListener();
    if (listener.IsNull())
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kNoListenerText).Get()));
        return false;
    }
    Ref<ME::Transform> transform = listener->get_transform();
    position = transform->get_position() + transform->TransformGetForward();
    return true;
}

Ref<AudioObject> AudioController::Play(Ref<String> audioId)
{
    return Play(audioId, 1.0f, 0.0f, 0.0f);
}

// Plays at the point in front of the listener as it is now. No parent is passed, so the sound is
// not attached to the listener.
Ref<AudioObject> AudioController::Play(Ref<String> audioId, float volume, float delay, float startTime)
{
    Ref<AudioController> singleton = PlayingController(audioId);
    if (singleton.IsNull())
        return nullptr;
    ME::Vector3 position{};
    if (!InFrontOfListener(position))
        return nullptr;
    return singleton->PlayCore(audioId, nullptr, false, nullptr, false, volume, position, delay, startTime, 0.0, 1.0f);
}

Ref<AudioObject> AudioController::Play(Ref<String> audioId, Ref<ME::Transform> parent)
{
    return Play(audioId, parent, 1.0f, 0.0f, 0.0f);
}

Ref<AudioObject> AudioController::Play(Ref<String> audioId, Ref<ME::Transform> parent, float volume, float delay,
                                       float startTime)
{
    // The parent is needed for its position, so null raises here, whereas the overload that takes
    // a position accepts a null parent and leaves the sound unattached.
    if (parent.IsNull())
        SR::ThrowNullReference();
    return Play(audioId, parent->get_position(), parent, volume, delay, startTime);
}

Ref<AudioObject> AudioController::Play(Ref<String> audioId, const ME::Vector3& position, Ref<ME::Transform> parent)
{
    return Play(audioId, position, parent, 1.0f, 0.0f, 0.0f);
}

Ref<AudioObject> AudioController::Play(Ref<String> audioId, const ME::Vector3& position, Ref<ME::Transform> parent,
                                       float volume, float delay, float startTime)
{
    Ref<AudioController> singleton = PlayingController(audioId);
    if (singleton.IsNull())
        return nullptr;
    return singleton->PlayCore(audioId, parent, false, nullptr, false, volume, position, delay, startTime, 0.0, 1.0f);
}

// The time is on the audio system's clock. Further down, a dspTime of 0 stands for an unscheduled
// play, so passing 0 here behaves like an ordinary call, with the replay interval in force.
Ref<AudioObject> AudioController::PlayScheduled(Ref<String> audioId, double dspTime, const ME::Vector3& position,
                                                Ref<ME::Transform> parent, float volume, float startTime)
{
    Ref<AudioController> singleton = PlayingController(audioId);
    if (singleton.IsNull())
        return nullptr;
    return singleton->PlayCore(audioId, parent, false, nullptr, false, volume, position, 0.0f, startTime, dspTime,
                               1.0f);
}

Ref<AudioObject> AudioController::PlayAfter(Ref<String> audioId, Ref<AudioObject> playing, double extraDspDelay,
                                            float volume, float startTime)
{
    if (playing.IsNull())
        SR::ThrowNullReference();
    // With the audio clock at 100.0, 2.5 s left to play and an extra 0.5 s, the new sound is set
    // for 103.0. The time is worked out once, so a later pause or stop of the first sound does not
    // move it.
    const double at = ME::AudioSettings::get_dspTime() + double(playing->get_TimeUntilEnd()) + extraDspDelay;
    Ref<ME::Transform> transform = playing->get_transform();
    return PlayScheduled(audioId, at, transform->get_position(), transform->get_parent(), volume, startTime);
}

// Makes room for one more instance by stopping at most one. With a limit of 3, two playing leave
// everything alone, three fade out the oldest over 0.2 s, and four stop the oldest with a fade of
// 0.
void AudioController::StopVictimFor(Ref<AudioItem> item)
{
    Ref<AudioObjectList> playing = GetPlayingAudioObjects(item->id, false);
    const int32_t count = playing->Count();
    if (count < item->maxInstances)
        return;
    const bool over = count > item->maxInstances;
    Ref<AudioObject> victim;
    double earliest = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<AudioObject> candidate = (*playing)[i];
        // At exactly the limit, an object that is already fading out is passed over; if all of
        // them are fading, nothing more is stopped. Over the limit, even a fading one can be
        // chosen and cut short.
        if (!over && candidate->IsFadingOut())
            continue;
        // A strictly earlier start replaces the choice, so the first of equal ones stays.
        if (victim.IsNull() || candidate->get_StartSystemTime() < earliest)
        {
            victim = candidate;
            earliest = candidate->get_StartSystemTime();
        }
    }
    if (!victim.IsNull())
        victim->Stop(over ? 0.0f : kVictimFadeOut);
}

Ref<AudioObject> AudioController::PlayCore(Ref<String> audioId, Ref<ME::Transform> parent, bool oneShot,
                                           Ref<AudioObject> existing, bool exemptFromMute, float volume,
                                           const ME::Vector3& position, float delay, float startTime, double dspTime,
                                           float startFade)
{
    Ref<AudioController> singleton = Singleton();
    // The singleton's switch counts for add-ons as well, and a refused play returns null without a
    // message.
    if (!singleton.IsNull() && singleton->audioDisabled)
        return nullptr;
    // The singleton's table also holds the items of the add-ons, so it is preferred; this
    // controller's own serves only when there is no singleton.
    Ref<AudioController> table = singleton.IsNull() ? Ref<AudioController>(this) : singleton;
    Ref<AudioItem> item = table->LookupItem(audioId);
    if (item.IsNull())
    {
        Warn(kUnknownIdText, audioId);
        return nullptr;
    }
    // Holds back plays that follow too soon: with an interval of 0.1 and a last play at 5.00, a
    // call at 5.05 returns null and one at 5.20 goes through. Scheduled plays are exempt, as they
    // start at a later time than this call.
    if (dspTime == 0.0 && item->lastPlayTime > 0.0 && systemTime - item->lastPlayTime < item->minReplayInterval)
        return nullptr;
    // A limit below 1 means no limit. The victim is stopped before the new object exists, so the
    // new one cannot be chosen itself.
    if (item->maxInstances >= 1)
        StopVictimFor(item);
    return PlayItem(item, parent, oneShot, existing, exemptFromMute, volume, position, delay, startTime, dspTime,
                    startFade);
}

Ref<AudioObject> AudioController::PlayItem(Ref<AudioItem> item, Ref<ME::Transform> parent, bool oneShot,
                                           Ref<AudioObject> existing, bool exemptFromMute, float volume,
                                           const ME::Vector3& position, float delay, float startTime, double dspTime,
                                           float startFade)
{
    if (item.IsNull())
        SR::ThrowNullReference();
    // Stamped before anything is chosen or started, so the replay interval runs from the attempt
    // even when no sub-item ends up playing.
    item->lastPlayTime = systemTime;
    Ref<AudioItem::SubItemArray> chosen = AudioItem::ChooseSubItems(item, item->pickMode, existing);
    if (chosen.IsNull() || chosen->GetLength() == 0)
        return nullptr;
    // Several sub-items can start together, but only the last started object is returned. A null
    // result can also follow a one-shot that did sound, because PlaySubItem returns no object for
    // those.
    Ref<AudioObject> last;
    for (int32_t i = 0; i < chosen->GetLength(); ++i)
    {
        Ref<AudioSubItem> sub = (*chosen)[i];
        if (sub.IsNull())
            continue;
        Ref<AudioObject> object = PlaySubItem(sub, parent, oneShot, existing, exemptFromMute, volume, position, delay,
                                              startTime, dspTime, startFade);
        if (!IsAliveObject(object))
            continue;
        // When the sub-item referred to another item, the inner PlayItem has already set that
        // item's id. Setting it again here files the object under the outer item's id, so Stop and
        // the instance limit find it by the id that was asked for.
        object->set_audioId(item->id);
        if (item->overrideSpatial)
        {
            // Has to come before the loop, which overwrites the very settings it is to keep.
            object->SaveSpatialSettings();
            Ref<ME::AudioSource> sources[] = {object->get_primarySource(), object->get_secondarySource()};
            for (const Ref<ME::AudioSource>& source : sources)
            {
                // Either source may be missing, so each is tested by itself and the other still
                // gets the distances.
                if (!IsAliveObject(source))
                    continue;
                source->set_minDistance(item->minDistance);
                source->set_maxDistance(item->maxDistance);
                source->set_spatialBlend(item->spatialBlend);
            }
        }
        last = object;
    }
    return last;
}

Ref<AudioObject> AudioController::PlaySubItem(Ref<AudioSubItem> subItem, Ref<ME::Transform> parent, bool oneShot,
                                              Ref<AudioObject> existing, bool exemptFromMute, float volume,
                                              const ME::Vector3& position, float delay, float startTime,
                                              double dspTime, float startFade)
{
    if (!itemsReady)
        InitializeItems();
    Ref<AudioItem> item = subItem->item;
    if (item.IsNull())
        SR::ThrowNullReference();
    // A reference plays a whole other item by id. That item goes through PlayCore, so its own
    // replay interval and instance limit apply.
    if (subItem->kind == SubItemKind::Item)
    {
        if (String::IsNullOrEmpty(subItem->itemId))
        {
            Warn(kEmptyReferenceText, item->id);
            return nullptr;
        }
        // Designer data can make references loop; the deepest level reports it, once.
        if (referenceDepth >= kAudioMaxChainDepth)
        {
            Warn(kReferenceLoopText, subItem->itemId);
            return nullptr;
        }
        // Lives until the PlayCore below has returned, so nested references are counted while
        // sub-items played side by side in one item are not added up.
        ReferenceLevel level(referenceDepth);
        // Only the caller's volume, delay and times are handed on; the referring sub-item's own
        // volume, pitch and delays are not applied. The mute exemption and the start fade are
        // reset to false and 1.
        return PlayCore(subItem->itemId, parent, oneShot, existing, false, volume, position, delay, startTime, dspTime,
                        1.0f);
    }
    if (!IsAliveObject(subItem->clip))
        return nullptr;

    // The three factors multiply: 0.8 for the sub-item, 0.5 for the item and 1 from the caller
    // give 0.4. With jitters of 0.05 each, the result then lies between 0.3 and 0.5. The clamp to
    // 0..1 applies only when there is jitter.
    float u = subItem->volume * item->volume * volume;
    if (subItem->volumeJitter != 0.0f || item->volumeJitter != 0.0f)
    {
        const float j = subItem->volumeJitter + item->volumeJitter;
        u = std::clamp(u + ME::Random::Range(-j, j), 0.0f, 1.0f);
    }
    Ref<AudioCategory> category = item->category;
    // An item without a category, or whose category has no owner, falls back to this controller's
    // settings.
    Ref<AudioController> owner = category.IsNull() || category->owner.IsNull() ? Ref<AudioController>(this)
                                                                               : category->owner;
    // Kept apart from u, because the object is given its category below; the product serves only
    // the silence test and the one-shot volume.
    const float categoryVolume = category.IsNull() ? 1.0f : category->get_EffectiveVolume();
    // A sound that would start silent is not started and gives null, so it cannot be faded up
    // later. An owner with allowSilentPlay gets an object even at volume 0.
    if (!owner->allowSilentPlay && (u * categoryVolume <= 0.0f || masterVolume <= 0.0f))
        return nullptr;

    Ref<ME::GameObject> audioTemplate = category.IsNull() ? Ref<ME::GameObject>() : category->GetAudioObjectTemplate();
    // The template is sought from the most specific place outwards: the category, then its owning
    // controller, then this controller. It can still be dead after this, which each branch below
    // checks.
    if (!IsAliveObject(audioTemplate))
        audioTemplate = IsAliveObject(owner->audioObjectTemplate) ? owner->audioObjectTemplate : audioObjectTemplate;

    // A one-shot plays on the template's own audio source. No object is spawned, so null is
    // returned on success too, and position, delay, start time and pitch play no part.
    if (oneShot)
    {
        if (!IsAliveObject(audioTemplate))
        {
            Error(kNoCopyText, item->id);
            return nullptr;
        }
        Ref<ME::AudioSource> source = audioTemplate->GetComponent<ME::AudioSource>();
        if (source.IsNull())
            SR::ThrowNullReference();
        source->PlayOneShot(subItem->clip, AudioObject::ToSourceVolume(u * categoryVolume));
        return nullptr;
    }

    Ref<AudioObject> object = existing;
    // An object passed in is reused where it is: the spawn, the position and the parent concern
    // only a new one.
    const bool isNew = object.IsNull();
    if (isNew)
    {
        if (!IsAliveObject(audioTemplate))
        {
            Error(kNoCopyText, item->id);
            return nullptr;
        }
        Ref<ME::GameObject> copy;
        if (item->destroyWithScene)
        {
            copy = owner->poolAudioObjects
                       ? Tarnwell::ObjectSpawner::Spawn(audioTemplate, position, ME::QuaternionIdentity())
                       : Tarnwell::ObjectSpawner::SpawnUnpooled(audioTemplate, position, ME::QuaternionIdentity());
        }
        else
        {
            // An object that must outlive its scene is made outside the pool whatever the owner's
            // setting, and is then marked to survive scene loads.
            copy = Tarnwell::ObjectSpawner::SpawnUnpooled(audioTemplate, position, ME::QuaternionIdentity());
            ME::Object::DontDestroyOnLoad(Ref<ME::Object>(copy.Get()));
        }
        if (!IsAliveObject(copy))
            return nullptr;
        if (IsAliveObject(parent))
            copy->get_transform()->set_parent(parent);
        object = copy->GetComponent<AudioObject>();
        if (object.IsNull())
        {
            Error(kNoAudioObjectText, audioTemplate->get_name());
            return nullptr;
        }
    }
    Ref<ME::AudioSource> source = object->get_primarySource();
    if (!IsAliveObject(source))
        return nullptr;

    object->set_subItem(subItem);
    // A new object takes over the pick just made for the item. An existing one keeps its own
    // record, which PlayItem handed to ChooseSubItems through that object.
    if (isNew)
        object->SetLastPicked(item->lastPicked);

    // The clip goes in before the time, because the time is a position within the source's current
    // clip.
    source->set_clip(subItem->clip);
    object->get_gameObject()->set_name(String::Concat(Text(kObjectNamePrefix), subItem->clip->get_name()));
    float pitchFactor = AudioObject::ToPitchFactor(subItem->pitch);
    source->set_panStereo(subItem->pan);
    // A random start replaces the start time the caller gave.
    if (subItem->randomStart)
        startTime = ME::Random::Range(0.0f, object->get_PlayableLength());
    // Start times count from the sub-item's clipStart: with a clipStart of 2 s and a start time of
    // 1.5 s, playback begins at 3.5 s of the clip.
    source->set_time(startTime + subItem->clipStart);
    // Only these two modes loop the source itself; in the others the source plays its clip once.
    source->set_loop(item->loopMode == ItemLoopMode::LoopClip || item->loopMode == ItemLoopMode::LoopSequenceLegacy);

    object->SetPlayVolumes(u, volume);
    object->set_category(category);
    object->set_exemptFromMute(exemptFromMute);
    if (subItem->fadeIn > 0.0f)
        object->FadeIn(subItem->fadeIn);
    object->ApplyPrimaryVolume(startFade);

    if (!category.IsNull())
    {
        Ref<ME::AudioMixerGroup> group = category->GetMixerGroup();
        // Without a group for the category, the source keeps the group it already has.
        if (!group.IsNull())
            source->set_outputAudioMixerGroup(group);
    }
    if (subItem->pitchJitter != 0.0f || item->pitchJitter != 0.0f)
    {
        // The two jitters add up to one range: 0.5 and 0.25 draw from -0.75 to 0.75. The draw
        // passes through the same conversion as the base pitch and then multiplies it.
        const float j = subItem->pitchJitter + item->pitchJitter;
        pitchFactor *= AudioObject::ToPitchFactor(ME::Random::Range(-j, j));
    }
    source->set_pitch(pitchFactor);
    // The jitter can only lengthen the delay, so a sound never starts before its set time.
    if (subItem->delayJitter > 0.0f)
        delay += ME::Random::Range(0.0f, subItem->delayJitter);

    // All delays add up: a dspTime of 103 with delays of 0.5, 0.25 and 0.25 starts at 104. The sum
    // is made in double, since a float would lose precision as the audio clock grows.
    if (dspTime > 0.0)
        object->PlayScheduled(dspTime + double(delay) + double(subItem->delay) + double(item->delay));
    else
        object->Play(delay + subItem->delay + item->delay);
    // Starting playback resets the faders.
    if (subItem->fadeIn > 0.0f)
        object->FadeIn(subItem->fadeIn);
    return object;
}

// --- Stop, pause, queries -----------------------------------------------------------------------

Ref<AudioController::AudioObjectList> AudioController::GetPlayingAudioObjects(bool includePaused)
{
    using Registered = Tarnwell::TypeRegistry::ObjectArray;
    Ref<Registered> all = Tarnwell::TypeRegistry::GetAllOfType(SR::TypeOf<AudioObject>());
    const int32_t count = all->GetLength();
    // The result is a fresh list, so callers can stop or pause its objects while walking it
    // without disturbing the registry's array.
    Ref<AudioObjectList> playing = AudioObjectList::New();
    // Room for all registered objects is reserved at once, so that Add need not grow the list step
    // by step.
    if (count > 0)
        playing->_items = AudioObjectList::Items::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Object> member = (*all)[i];
        if (member.IsNull())
            SR::ThrowNullReference();
        Ref<AudioObject> object = SR::RefCast<AudioObject>(member);
        if (object.IsNull())
            SR::Raise<System::InvalidCastException>();
        if (object->IsPlaying() || (includePaused && object->IsPaused(true)))
            playing->Add(object);
    }
    return playing;
}

Ref<AudioController::AudioObjectList> AudioController::GetPlayingAudioObjects(Ref<String> audioId, bool includePaused)
{
    Ref<AudioObjectList> all = GetPlayingAudioObjects(includePaused);
    Ref<AudioObjectList> matching = AudioObjectList::New();
    for (int32_t i = 0; i < all->Count(); ++i)
        if (String::Equals((*all)[i]->get_audioId(), audioId))
            matching->Add((*all)[i]);
    return matching;
}

Ref<AudioController::AudioObjectList> AudioController::GetPlayingAudioObjectsInCategory(Ref<String> name,
                                                                                        bool includePaused)
{
    Ref<AudioObjectList> all = GetPlayingAudioObjects(includePaused);
    Ref<AudioObjectList> matching = AudioObjectList::New();
    // Membership is decided by the object itself through BelongsToCategory, while InCategoryNamed
    // compares only the name of the object's direct category.
    for (int32_t i = 0; i < all->Count(); ++i)
        if ((*all)[i]->BelongsToCategory(name))
            matching->Add((*all)[i]);
    return matching;
}

int32_t AudioController::GetPlayingAudioObjectsCount(Ref<String> audioId, bool includePaused)
{
    return GetPlayingAudioObjects(audioId, includePaused)->Count();
}

bool AudioController::IsPlaying(Ref<String> audioId)
{
    Ref<AudioObjectList> playing = GetPlayingAudioObjects(audioId, false);
    // Stricter than a count above 0: an object in the playing list that answers IsPaused with true
    // does not make the id count as playing.
    for (int32_t i = 0; i < playing->Count(); ++i)
        if (!(*playing)[i]->IsPaused(true))
            return true;
    return false;
}

bool AudioController::Stop(Ref<String> audioId, float fadeOut)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return false;
    // The id is checked first, so an unknown one is warned about, while a known id with nothing
    // playing just returns false.
    if (singleton->LookupItem(audioId).IsNull())
    {
        Warn(kUnknownIdText, audioId);
        return false;
    }
    // Every negative fade is passed on as exactly -1, so -0.3 and -5 mean the same to the object.
    if (fadeOut < 0.0f)
        fadeOut = -1.0f;
    Ref<AudioObjectList> playing = GetPlayingAudioObjects(audioId, false);
    for (int32_t i = 0; i < playing->Count(); ++i)
        (*playing)[i]->Stop(fadeOut);
    return playing->Count() > 0;
}

void AudioController::StopAll(float fadeOut)
{
    StopMusic(fadeOut);
    StopAmbience(fadeOut);
    // Fetched after the music and ambience calls, so an object of theirs that still counts as
    // playing is stopped here as well.
    Ref<AudioObjectList> playing = GetPlayingAudioObjects(false);
    for (int32_t i = 0; i < playing->Count(); ++i)
        (*playing)[i]->Stop(fadeOut);
}

void AudioController::PauseAll(float fadeOut)
{
    PauseMusic(fadeOut);
    PauseAmbience(fadeOut);
    Ref<AudioObjectList> playing = GetPlayingAudioObjects(false);
    for (int32_t i = 0; i < playing->Count(); ++i)
        (*playing)[i]->Pause(fadeOut);
}

void AudioController::UnpauseAll(float fadeIn)
{
    UnpauseMusic(fadeIn);
    UnpauseAmbience(fadeIn);
    Ref<AudioController> singleton = Singleton();
    Ref<AudioObject> music = CurrentMusic();
    Ref<AudioObject> ambience = CurrentAmbience();
    // Paused objects have to be asked for explicitly; those that turn out to be playing are
    // skipped in the loop.
    Ref<AudioObjectList> objects = GetPlayingAudioObjects(true);
    for (int32_t i = 0; i < objects->Count(); ++i)
    {
        Ref<AudioObject> object = (*objects)[i];
        if (!object->IsPaused(true))
            continue;
        // Music and ambience that are switched off stay paused; without this test the loop would
        // resume them along with the effects.
        if (!singleton.IsNull() && ((object == music && !singleton->musicOn) ||
                                    (object == ambience && !singleton->ambienceOn)))
            continue;
        object->Unpause(fadeIn);
    }
}

namespace
{
// Accepts a null object or one without a category, so the callers can pass the current music or
// ambience unchecked.
bool InCategoryNamed(const Ref<AudioObject>& object, const Ref<String>& name)
{
    return !object.IsNull() && !object->get_category().IsNull() &&
           String::Equals(object->get_category()->name, name);
}
} // namespace

void AudioController::PauseCategory(Ref<String> name, float fadeOut)
{
    // Current music and ambience go through their own calls first when they belong to the
    // category; the list below then covers what is playing in it.
    if (InCategoryNamed(CurrentMusic(), name))
        PauseMusic(fadeOut);
    if (InCategoryNamed(CurrentAmbience(), name))
        PauseAmbience(fadeOut);
    Ref<AudioObjectList> objects = GetPlayingAudioObjectsInCategory(name, false);
    for (int32_t i = 0; i < objects->Count(); ++i)
        (*objects)[i]->Pause(fadeOut);
}

void AudioController::UnpauseCategory(Ref<String> name, float fadeIn)
{
    if (InCategoryNamed(CurrentMusic(), name))
        UnpauseMusic(fadeIn);
    if (InCategoryNamed(CurrentAmbience(), name))
        UnpauseAmbience(fadeIn);
    // The list includes paused objects, as they are the ones sought, and the test in the loop
    // leaves the playing ones alone.
    Ref<AudioObjectList> objects = GetPlayingAudioObjectsInCategory(name, true);
    for (int32_t i = 0; i < objects->Count(); ++i)
        if ((*objects)[i]->IsPaused(true))
            (*objects)[i]->Unpause(fadeIn);
}

void AudioController::StopCategory(Ref<String> name, float fadeOut)
{
    if (InCategoryNamed(CurrentMusic(), name))
        StopMusic(fadeOut);
    if (InCategoryNamed(CurrentAmbience(), name))
        StopAmbience(fadeOut);
    Ref<AudioObjectList> objects = GetPlayingAudioObjectsInCategory(name, false);
    for (int32_t i = 0; i < objects->Count(); ++i)
        (*objects)[i]->Stop(fadeOut);
}

Ref<AudioItem> AudioController::GetAudioItem(Ref<String> audioId)
{
    Ref<AudioController> singleton = Singleton();
    return singleton.IsNull() ? Ref<AudioItem>() : singleton->LookupItem(audioId);
}

bool AudioController::IsValidAudioId(Ref<String> audioId)
{
    // Without a controller every id counts as invalid.
    return !GetAudioItem(audioId).IsNull();
}

float AudioController::GetAudioItemMaxDistance(Ref<String> audioId)
{
    Ref<AudioItem> item = GetAudioItem(audioId);
    // An unknown id raises here; there is no distance that could stand for a missing item.
    if (item.IsNull())
        SR::ThrowNullReference();
    if (item->overrideSpatial)
        return item->maxDistance;
    // The singleton needs no null test: the item above could only be found through it.
    Ref<ME::GameObject> audioTemplate = item->category.IsNull() ? Singleton()->audioObjectTemplate
                                                                : item->category->GetAudioObjectTemplate();
    if (!IsAliveObject(audioTemplate))
        SR::ThrowNullReference();
    Ref<ME::AudioSource> source = audioTemplate->GetComponent<ME::AudioSource>();
    if (source.IsNull())
        SR::ThrowNullReference();
    return source->get_maxDistance();
}

Ref<AudioCategory> AudioController::GetCategory(Ref<String> name)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return nullptr;
    // Returns the first category of that name in one controller. The singleton is searched before
    // its add-ons, so its category hides one of the same name in an add-on. A null entry raises,
    // while a destroyed add-on is skipped.
    auto find = [&](const Ref<AudioController>& holder) -> Ref<AudioCategory> {
        if (holder->categories.IsNull())
            return nullptr;
        for (int32_t i = 0; i < holder->categories->GetLength(); ++i)
        {
            Ref<AudioCategory> category = (*holder->categories)[i];
            if (category.IsNull())
                SR::ThrowNullReference();
            if (String::Equals(category->name, name))
                return category;
        }
        return nullptr;
    };
    Ref<AudioCategory> found = find(singleton);
    if (!found.IsNull() || singleton->addOnControllers.IsNull())
        return found;
    for (int32_t i = 0; i < singleton->addOnControllers->Count(); ++i)
    {
        Ref<AudioController> addOn = (*singleton->addOnControllers)[i];
        if (!IsAliveObject(addOn))
            continue;
        found = find(addOn);
        if (!found.IsNull())
            return found;
    }
    return nullptr;
}

Ref<ME::AudioListener> AudioController::GetCurrentListener()
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return ME::Object::FindObjectOfType<ME::AudioListener>();
    // A listener destroyed with its scene leaves a reference that is not null but no longer alive,
    // so it is dropped and sought again.
    if (!singleton->cachedListener.IsNull() && !IsAliveObject(singleton->cachedListener))
        singleton->cachedListener = nullptr;
    // The scene search is slow, so its result is kept. A failed search is not remembered and runs
    // again on the next call.
    if (singleton->cachedListener.IsNull())
        singleton->cachedListener = ME::Object::FindObjectOfType<ME::AudioListener>();
    return singleton->cachedListener;
}

// --- Volumes and switches -----------------------------------------------------------------------

void AudioController::set_MasterVolume(float value)
{
    // An unchanged value ends here, which spares the walk over all audio objects.
    if (masterVolume == value)
        return;
    masterVolume = value;
    ApplyVolumeChange();
}

void AudioController::SetMasterVolume(float value)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return;
    singleton->set_MasterVolume(value);
    // Each add-on has a master volume of its own, so the value is written to them one by one.
    if (singleton->addOnControllers.IsNull())
        return;
    for (int32_t i = 0; i < singleton->addOnControllers->Count(); ++i)
        if (IsAliveObject((*singleton->addOnControllers)[i]))
            (*singleton->addOnControllers)[i]->set_MasterVolume(value);
}

float AudioController::GetMasterVolume()
{
    Ref<AudioController> singleton = Singleton();
    // With no controller, full volume is reported.
    return singleton.IsNull() ? 1.0f : singleton->masterVolume;
}

void AudioController::SetCategoryVolume(Ref<String> name, float value)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return;
    bool found = false;
    // Sets the first match within one controller. Unlike GetCategory, the search goes on through
    // the add-ons after a hit, so categories sharing a name stay at the same volume.
    auto setIn = [&](const Ref<AudioController>& holder) {
        if (holder->categories.IsNull())
            return;
        for (int32_t i = 0; i < holder->categories->GetLength(); ++i)
        {
            Ref<AudioCategory> category = (*holder->categories)[i];
            if (category.IsNull())
                SR::ThrowNullReference();
            if (String::Equals(category->name, name))
            {
                category->set_Volume(value);
                found = true;
                // Leaves only the lambda; the remaining controllers are still visited.
                return;
            }
        }
    };
    setIn(singleton);
    if (!singleton->addOnControllers.IsNull())
        for (int32_t i = 0; i < singleton->addOnControllers->Count(); ++i)
            if (IsAliveObject((*singleton->addOnControllers)[i]))
                setIn((*singleton->addOnControllers)[i]);
    if (!found)
        Warn(kUnknownCategoryText, name);
}

float AudioController::GetCategoryVolume(Ref<String> name)
{
    Ref<AudioCategory> category = GetCategory(name);
    if (category.IsNull())
    {
        Warn(kUnknownCategoryText, name);
        // The same 0 that a category turned fully down returns; only the warning tells the two
        // apart.
        return 0.0f;
    }
    return category->get_Volume();
}

void AudioController::set_EffectsMuted(bool value)
{
    effectsMuted = value;
    ApplyVolumeChange();
}

bool AudioController::GetEffectsMuted()
{
    Ref<AudioController> singleton = Singleton();
    return !singleton.IsNull() && singleton->effectsMuted;
}

void AudioController::SetEffectsMuted(bool value)
{
    Ref<AudioController> singleton = Singleton();
    if (!singleton.IsNull())
        singleton->set_EffectsMuted(value);
}

void AudioController::ApplyVolumeChange()
{
    // Covers the audio objects of all controllers, not just this one's, since the registry is
    // shared.
    Ref<System::TypeArrayOf<AudioObject>> all = Tarnwell::TypeRegistry::GetAll<AudioObject>();
    // Objects that play nothing (templates, objects between sounds) keep their sources' volume.
    for (int32_t i = 0; i < all->GetLength(); ++i)
        if (!(*all)[i].IsNull() && !(*all)[i]->get_IsInactive())
            (*all)[i]->ApplyVolume();
}

// --- Editing ------------------------------------------------------------------------------------

Ref<AudioCategory> AudioController::NewCategory(Ref<String> name)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return nullptr;
    Ref<AudioCategory> category = SR::New<AudioCategory>(singleton);
    category->name = name;
    // The new category belongs to the singleton, even when it is meant for an add-on's sounds.
    singleton->categories = Appended(singleton->categories, category);
    singleton->itemsReady = false;
    return category;
}

void AudioController::RemoveCategory(Ref<String> name)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return;
    // Only the singleton's own categories are searched; one held by an add-on is reported as
    // unknown.
    Ref<CategoryArray> all = singleton->categories;
    for (int32_t i = 0; !all.IsNull() && i < all->GetLength(); ++i)
    {
        if ((*all)[i].IsNull())
            SR::ThrowNullReference();
        if (String::Equals((*all)[i]->name, name))
        {
            // The local variable still refers to the old array, and the return ends the walk after
            // the first match.
            singleton->categories = Without(all, i);
            singleton->itemsReady = false;
            return;
        }
    }
    Error(kUnknownCategoryText, name);
}

void AudioController::AddItem(Ref<AudioCategory> category, Ref<AudioItem> item)
{
    if (category.IsNull())
        SR::ThrowNullReference();
    category->items = Appended(category->items, item);
    // The item joins its category even without a singleton; when there is one, its table is marked
    // stale so that the next lookup picks the item up.
    Ref<AudioController> singleton = Singleton();
    if (!singleton.IsNull())
        singleton->itemsReady = false;
}

Ref<AudioItem> AudioController::AddClip(Ref<AudioCategory> category, Ref<ME::AudioClip> clip, Ref<String> audioId)
{
    Ref<AudioItem> item = SR::New<AudioItem>();
    item->id = audioId;
    Ref<AudioSubItem> sub = SR::New<AudioSubItem>();
    sub->kind = SubItemKind::Clip;
    sub->clip = clip;
    // The link back to the item is required: PlaySubItem raises when it is null.
    sub->item = item;
    item->subItems = AudioItem::SubItemArray::New(1);
    (*item->subItems)[0] = sub;
    AddItem(category, item);
    return item;
}

bool AudioController::RemoveAudioItem(Ref<String> audioId)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton.IsNull())
        return false;
    // Read before LookupItem, which sets itemsReady when it builds the table.
    const bool wasReady = singleton->itemsReady;
    Ref<AudioItem> item = singleton->LookupItem(audioId);
    if (item.IsNull() || item->category.IsNull())
        return false;
    Ref<AudioCategory> category = item->category;
    // A negative index means that the category does not hold the item, and then nothing is
    // changed.
    const int32_t index = category->IndexOfItem(item);
    if (index < 0)
        return false;
    category->items = Without(category->items, index);
    // A table that was already up to date only loses this one key, which spares a full rebuild;
    // otherwise it is left marked stale.
    if (wasReady && !singleton->itemsById.IsNull())
        singleton->itemsById->Remove(audioId);
    else
        singleton->itemsReady = false;
    return true;
}

void AudioController::DetachAllAudioObjects(Ref<ME::GameObject> object)
{
    if (object.IsNull())
        SR::ThrowNullReference();
    // Inactive objects and the given object itself are included. Detached from it, the sounds are
    // no longer destroyed along with it.
    Ref<System::TypeArrayOf<AudioObject>> found = object->GetComponentsInChildren<AudioObject>(true);
    for (int32_t i = 0; i < found->GetLength(); ++i)
        (*found)[i]->get_transform()->set_parent(nullptr);
}

void AudioController::UnloadAllClipData()
{
    if (categories.IsNull())
        return;
    // Covers only the categories this controller holds; an add-on releases its own when it is
    // destroyed, if its setting asks for that.
    for (int32_t i = 0; i < categories->GetLength(); ++i)
    {
        if ((*categories)[i].IsNull())
            SR::ThrowNullReference();
        (*categories)[i]->UnloadClipData();
    }
}

void AudioController::AddAddOn(Ref<AudioController> addOn)
{
    if (addOnControllers.IsNull())
        addOnControllers = SR::New<ControllerList>();
    addOnControllers->Add(addOn);
    // Set before the early return below, because the add-on's items must enter the table even when
    // there are no volumes to match.
    itemsReady = false;
    if (addOn->categories.IsNull() || categories.IsNull())
        return;
    for (int32_t i = 0; i < addOn->categories->GetLength(); ++i)
    {
        Ref<AudioCategory> theirs = (*addOn->categories)[i];
        if (theirs.IsNull())
            SR::ThrowNullReference();
        for (int32_t j = 0; j < categories->GetLength(); ++j)
        {
            Ref<AudioCategory> ours = (*categories)[j];
            if (!ours.IsNull() && String::Equals(ours->name, theirs->name))
            {
                // The add-on takes over the volume already in force: if the singleton's category
                // stands at 0.4, the add-on's category of the same name is set to 0.4 as well.
                theirs->set_Volume(ours->volume);
                break;
            }
        }
    }
}

void AudioController::RemoveAddOn(Ref<AudioController> addOn)
{
    if (addOnControllers.IsNull())
    {
        Warn(kNoAddOnsText, addOn->get_gameObject()->get_name());
        return;
    }
    for (int32_t i = 0; i < addOnControllers->Count(); ++i)
    {
        if ((*addOnControllers)[i] == addOn)
        {
            // Removal shifts the later entries down, so the loop ends here; one call takes out one
            // entry.
            addOnControllers->RemoveAt(i);
            break;
        }
    }
    // The add-on's items leave the table with the next rebuild.
    itemsReady = false;
}

} // namespace Game
