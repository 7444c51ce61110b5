/*
 * Plays one main sound, either a clip or a script filter's unit, plus overlapping one-shots, and
 * keeps their channels in step with the source's settings and position. Play and PlayOneShot set
 * up the groups, create a paused channel, route it into the dry group, apply the settings and hand
 * the source to the manager. The dry group normally feeds the wet group, which carries the script
 * filters and feeds one of the manager's output groups. Settings live in the members, so they
 * survive without a channel and are pushed again at the next play. Stop and RemoveChannel drop
 * channels, and Cleanup releases the groups.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectPluginHost.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Mirel::AudioKit;

namespace
{
// The class of component whose velocity UpdateChannels prefers to one worked out from movement.
constexpr ClassID kRigidbodyClassID = 54;
// "m_PlayOnAwake" carries this meta flag in stored type trees.
constexpr uint32_t kPlayOnAwakeMetaFlag = 0x800;
// The channel a filter-only source plays its unit on: loop, 3D, software.
constexpr Mode kPlayingDSPMode = kModeLoopNormal | kMode3D | kModeSoftware;

// The manager while audio runs: null while none is loaded, audio is disabled or the system is gone.
AudioManager* RunningAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    return manager;
}

// Calls the body with the unit of each component that has one, in component order. With create
// set, the scripting hook may make missing units; stopping and cleaning up pass false so that they
// do not create what they are about to detach. Without a game object or an installed hook nothing
// is visited.
template <class Body>
void ForEachFilterUnit(GameObject* gameObject, bool create, Body&& body)
{
    const AudioFilterScripting& scripting = GetAudioFilterScripting();
    if (gameObject == nullptr || scripting.componentUnit == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (DSP* unit = scripting.componentUnit(gameObject->GetComponentAtIndex(i), create))
            body(unit);
    }
}

// Replaces the whole curve, however many keys it had, by one key at time 0, which CurveAtDistance
// then reads as a constant.
void SetSingleKey(AnimationCurve& curve, float value)
{
    const Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

// A curve without keys gets `keys`; a curve of one key has its value clamped.
void CheckCurve(AnimationCurve& curve, std::initializer_list<Keyframe> keys, float maxValue)
{
    // Curves of two or more keys are left as they are here; Rolloff and UpdateChannel limit the
    // evaluated result instead.
    if (curve.GetKeyCount() == 0)
        curve.Assign(keys.begin(), keys.end());
    else if (curve.GetKeyCount() == 1)
    {
        // The key is changed in place, so the curve's caches have to be reset by hand afterwards,
        // or an evaluation could still use the old value.
        curve.GetKey(0).value = std::clamp(curve.GetKey(0).value, 0.0f, maxValue);
        curve.ResetCaches();
    }
}

float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// A curve over distance ÷ MaxDistance; a single key (or no range) is a constant.
float CurveAtDistance(const AnimationCurve& curve, float distance, float maxDistance)
{
    // With a MaxDistance of 500, a distance of 250 evaluates the curve at 0.5. The range test also
    // keeps the division away from zero.
    if (maxDistance > 0.0f && curve.GetKeyCount() > 1)
        return curve.EvaluateWithoutCache(distance / maxDistance);
    return FirstKeyValue(curve);
}

// The kit's reverb send level in millibels, truncated toward zero: above 1 boosts up to 1000.
int ReverbSendToRoom(float send)
{
    // A send of 1.1 gives about 1000, 1 gives 0 and 0.5 gives -602. The logarithm has no finite
    // value at 0, so a send of 0 or less returns the fixed floor at the end.
    if (send > 1.0f)
        return int((send - 1.0f) * 10000.0f);
    if (send > 0.0f)
        return int(std::log10(send) * 2000.0f);
    return -10000;
}

void OnDidAddComponent(Object& receiver, int32_t, MessagePayload&)
{
    // A filter added while the source already has its groups joins the chain at once; without a
    // wet group the call does nothing and the next play picks the filter up.
    static_cast<AudioSource&>(receiver).MoveFilterDSPsToWetGroup();
}

uint64_t JoinWords(uint32_t hi, uint32_t lo)
{
    return (uint64_t(hi) << 32) | lo;
}

uint64_t DSPTimeToTicks(double seconds, int rate)
{
    // Half a second at 48000 gives 24000 ticks. Negative and NaN products give 0, because
    // converting them to an unsigned integer is undefined.
    const double ticks = seconds * double(rate);
    return ticks > 0.0 ? uint64_t(ticks) : 0;
}

int OutputRate(AudioManager& manager)
{
    // Stays 0 if the query fails without writing it; the manager must have a live system.
    int rate = 0;
    MIREL_AUDIO_CHECK(manager.GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    return rate;
}
} // namespace

void AudioSource::InitializeClass()
{
    // Without a message handler no class handler is registered, and added filters are wired in by
    // the next play instead.
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, 0);
}

// A new source starts with a spatial blend of 1, whereas ResetToDefaults empties the curve and
// lets CheckConsistency fill in 0. The rolloff curve gets no key here.
AudioSource::AudioSource(MemoryLabel label) : AudioBehaviour(label)
{
    SetSingleKey(m_PanLevelCurve, 1.0f);
    SetSingleKey(m_SpreadCurve, 0.0f);
    SetSingleKey(m_ReverbZoneMixCurve, 1.0f);
}

AudioSource::~AudioSource()
{
    // Channels that outlive the source (it was never registered, so never stopped) forget it.
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->m_AudioSource = nullptr;
    while (!SoundListIsEmpty(m_OneShots))
    {
        // The list links nodes embedded in the records, so the owner has to be fetched before
        // deletion. Deleting a record must also unlink its node, since the loop ends when the list
        // is empty.
        OneShot* oneShot = static_cast<SoundListNode<OneShot>*>(m_OneShots.Next())->GetOwner();
        if (SoundChannelInstance* channel = oneShot->channel.Get())
            channel->m_AudioSource = nullptr;
        MIREL_DELETE(oneShot, kMemAudio);
    }
}

template <class Body>
void AudioSource::ForEachChannel(Body&& body)
{
    // The flag passed to the body is true for the main channel and false for one-shots, which lets
    // SetLoop treat them differently. Handles whose instance is gone are skipped, so bodies get a
    // live reference.
    if (SoundChannelInstance* channel = m_Channel.Get())
        body(*channel, true);
    ForEachSoundListMember<OneShot>(m_OneShots, [&](OneShot* oneShot) {
        if (SoundChannelInstance* channel = oneShot->channel.Get())
            body(*channel, false);
    });
}

bool AudioSource::IsActiveAndEnabled() const
{
    // Being registered with the manager stands for being active and enabled.
    return IsAddedToManager();
}

AudioClip* AudioSource::ResolveClip() const
{
    if (m_AudioClip.IsNull())
        return nullptr;
    // The clip is looked up by instance ID on each call, so no pointer is kept that could outlive
    // it. An object of another class under that ID comes back as null.
    return dynamic_cast<AudioClip*>(InstanceIDToObject(m_AudioClip.GetInstanceID(), 0));
}

size_t AudioSource::GetOneShotCount() const
{
    size_t count = 0;
    // The const_cast is there because the walker takes a mutable list; the body does nothing but
    // count.
    ForEachSoundListMember<OneShot>(const_cast<ListElement&>(m_OneShots), [&](OneShot*) { ++count; });
    return count;
}

// --- Stored settings ---

void AudioSource::ResetToDefaults()
{
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Spatialize = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan = 0.0f;
    m_RolloffMode = 0;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    // Emptied curves make CheckConsistency below put in its default keys, so those defaults are
    // written down in one place. Without that call the curves would stay empty.
    for (AnimationCurve* curve : {&m_RolloffCurve, &m_PanLevelCurve, &m_SpreadCurve, &m_ReverbZoneMixCurve})
        curve->Assign(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Keeps the range above zero for the linear rolloff, for example 1.000001 for a MinDistance of
    // 1. At large distances a float cannot hold so small a step and the two end up equal, which is
    // why Rolloff tests the range again.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    CheckCurve(m_RolloffCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)}, 1.0f);
    CheckCurve(m_PanLevelCurve, {Keyframe(0.0f, 0.0f)}, 1.0f);
    CheckCurve(m_SpreadCurve, {Keyframe(0.0f, 0.0f)}, 1.0f);
    CheckCurve(m_ReverbZoneMixCurve, {Keyframe(0.0f, 1.0f)}, 1.1f);
    // Older data without a spatial blend of its own: a clip not marked 3D plays in 2D.
    if (m_Upgrade && m_PanLevelCurve.GetKeyCount() == 1)
    {
        const AudioClip* clip = ResolveClip();
        if (clip != nullptr && !clip->GetLegacy3D())
        {
            // The blend is forced to 0, and below a constant reverb mix goes to 0 with it. Curves
            // with several keys were shaped on purpose and are not touched.
            m_PanLevelCurve.GetKey(0).value = 0.0f;
            m_PanLevelCurve.ResetCaches();
            if (m_ReverbZoneMixCurve.GetKeyCount() == 1)
            {
                m_ReverbZoneMixCurve.GetKey(0).value = 0.0f;
                m_ReverbZoneMixCurve.ResetCaches();
            }
        }
    }
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Both stay false except on a converting read, so writing and matching reads take the current
    // layout below.
    bool firstLayout = false;
    bool distancesInCurves = false;
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // CheckConsistency reads this later to decide whether the spatial blend has to be derived
        // from the clip.
        m_Upgrade = !transfer.IsCurrentVersion();
        firstLayout = transfer.IsVersion(1);
        distancesInCurves = transfer.IsVersion(2);
    }
    if (firstLayout)
    {
        // The first layout kept a volume range and a rolloff factor; the rolloff they describe is
        // a custom curve now, which the spatial model rebuilds from them.
        float minVolume = 0.0f;
        float maxVolume = 1.0f;
        float rolloffFactor = 1.0f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeMetaFlag);
        // Bools take one byte each, so the stream is padded before the next float. The order of
        // the transfers and the place of each Align define the stored layout: moving one shifts
        // the fields after it.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        // Mode 2 makes Rolloff use the custom curve. The conversion has to follow the reading of
        // m_Volume, which scales its keys. MaxDistance is not stored in this layout, so the value
        // already on the object is used, as with the other settings skipped by the return.
        m_RolloffMode = 2;
        ConvertLegacyRolloff(rolloffFactor, minVolume, maxVolume);
        return;
    }
    transfer.Transfer(m_OutputGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeMetaFlag);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCurve, "reverbZoneMixCustomCurve");
    // The second layout's curves ran over distances; they run over fractions of MaxDistance now.
    if (distancesInCurves && m_MaxDistance > 0.0f)
    {
        // With a MaxDistance of 500, a key at distance 250 moves to 0.5.
        const float factor = 1.0f / m_MaxDistance;
        m_RolloffCurve.ScaleTime(factor);
        m_PanLevelCurve.ScaleTime(factor);
        m_SpreadCurve.ScaleTime(factor);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AudioSource)

// --- Life cycle ---

void AudioSource::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // An unregistered source needs no push: Play applies the settings itself once there is a
    // channel.
    if (IsActiveAndEnabled())
        ApplySettings();
    // Seeds the position from which UpdateChannels measures movement. Otherwise a source placed
    // 100 units from the old position would seem to cross them in one frame and get a huge Doppler
    // shift.
    if ((awakeMode & (1 | 4 | 8)) != 0 && GetGameObjectPtr() != nullptr)
        m_LastPosition = GetGameObject().GetTransform().GetPosition();
}

void AudioSource::RegisterWithManager()
{
    // Runs on registration, not on loading, so a source that is registered again starts again.
    // Outside play mode nothing sounds.
    if (m_PlayOnAwake && IsPlayModeActive())
        Play(0.0);
}

void AudioSource::UnregisterFromManager()
{
    // Sound stops first, then the groups and units go, and the list entries last. The nodes are
    // unlinked here directly as well, because there may be no manager left to do it, and a node
    // still linked would point at a source that may be gone.
    Stop(true);
    Cleanup();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
    m_SourceNode.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

void AudioSource::Cleanup()
{
    // Channels play into the groups, so they stop before the groups are released. The spatializer
    // goes before the dry group it sits on. The group pointers are then cleared, so a second call
    // releases nothing twice and SetupGroups can build new ones.
    Stop(true);
    ForEachFilterUnit(GetGameObjectPtr(), false, [](DSP* unit) {
        if (AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(unit))
            filter->Cleanup();
    });
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        MIREL_AUDIO_CHECK(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        MIREL_AUDIO_CHECK(m_wetGroup->release());
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// --- Groups and routing ---

void AudioSource::ReleaseSpatializer()
{
    // The data came with the unit and goes with it, so the pointer is cleared first; ApplyVolume
    // and UpdateChannel test it on its own.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        MIREL_AUDIO_CHECK(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
}

void AudioSource::UpdateSpatializer()
{
    AudioManager* manager = RunningAudioManager();
    // Brings the unit in line with m_Spatialize: released when it is off or audio is not running,
    // otherwise created once and put on the dry group.
    if (!m_Spatialize || manager == nullptr)
    {
        ReleaseSpatializer();
        return;
    }
    // An existing unit is kept. Without a dry group there is nowhere to put one, and SetupGroups
    // calls again after making it.
    if (m_SpatializerDSP != nullptr || !manager->HasSpatializer() || m_dryGroup == nullptr)
        return;
    AudioEffectDefinitionWrapper* definition = manager->GetSpatializerDefinition();
    if (definition == nullptr)
    {
        MIREL_LOG_WARNING("Audio source failed to initialize audio spatializer. An audio spatializer is specified in "
                          "the audio project settings, but the associated plugin was not found or initialized "
                          "properly. Please make sure that the selected spatializer is compatible with the target.");
        return;
    }
    m_SpatializerDSP =
        CreateAudioEffectUnit(*definition, manager->GetFMODSystem(), nullptr, nullptr, &m_SpatializerData);
    if (m_SpatializerDSP == nullptr)
    {
        m_SpatializerData = nullptr;
        MIREL_LOG_WARNING("Audio source failed to initialize audio spatializer. Please check that the project audio "
                          "settings and make sure that the selected spatializer is compatible with the target.");
        return;
    }
    MIREL_AUDIO_CHECK(m_dryGroup->addDSP(m_SpatializerDSP));
}

void AudioSource::SetupGroups()
{
    // May run before each play, since existing groups are kept. The order counts: the spatializer
    // needs the dry group, routing needs both groups, and UpdateChannels comes last so that a new
    // spatializer gets its matrices and levels.
    AudioManager* manager = RunningAudioManager();
    if (manager == nullptr)
        return;
    if (m_dryGroup == nullptr)
        MIREL_AUDIO_CHECK(manager->GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        MIREL_AUDIO_CHECK(manager->GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    UpdateSpatializer();
    ApplyOutputRouting();
    UpdateChannels();
}

void AudioSource::ApplyOutputRouting()
{
    AudioManager* manager = RunningAudioManager();
    if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    // An assigned mixer group has no mixer to resolve it (AudioMixerGroup::GetFMODChannelGroup),
    // so the flags alone choose the output group.
    ChannelGroup* output = m_BypassListenerEffects
                               ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                                         : manager->GetChannelGroup_NoFX_UseVolume())
                               : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                                         : manager->GetChannelGroup_FX_UseVolume());
    if (output == nullptr)
        return;
    // An unchanged parent is left alone, so routing can be applied again after a setting changes
    // without rebuilding the connections.
    auto attach = [](ChannelGroup* parent, ChannelGroup* child) {
        ChannelGroup* current = nullptr;
        MIREL_AUDIO_CHECK(child->getParentGroup(&current));
        if (current != parent)
            MIREL_AUDIO_CHECK(parent->addGroup(child));
    };
    // Bypassing effects sends the dry group straight to the output, past the filters on the wet
    // group. The wet group stays connected either way, so clearing the flag needs just one new
    // link.
    attach(m_BypassEffects ? output : m_wetGroup, m_dryGroup);
    attach(output, m_wetGroup);
    UpdateEffectActivity(false);
}

void AudioSource::MoveFilterDSPsToWetGroup()
{
    if (m_wetGroup == nullptr)
        return;
    // Units are taken from wherever they were and added again in component order, so the chain's
    // order follows the components. Missing units may be created here.
    ForEachFilterUnit(GetGameObjectPtr(), true, [&](DSP* unit) {
        // The unit that is itself the sound has to stay on its channel; moving it to the group
        // would take it away from there.
        if (unit == m_PlayingDSP)
            return;
        MIREL_AUDIO_CHECK(unit->remove());
        MIREL_AUDIO_CHECK(m_wetGroup->addDSP(unit));
    });
}

void AudioSource::UpdateEffectActivity(bool forced)
{
    AudioManager* manager = RunningAudioManager();
    if (manager == nullptr)
        return;
    const bool virtualize = manager->GetVirtualizeEffects();
    // Without virtualization the unit's state does not depend on the channels, so only a forced
    // call has to set it, and that switches it on.
    if (!virtualize && !forced)
        return;
    bool active = true;
    if (virtualize)
    {
        bool allVirtual = true;
        ForEachChannel([&](SoundChannelInstance& channel, bool) {
            bool isVirtual = false;
            // One audible channel is enough to keep the spatializer running, and a failed query
            // counts as audible. With no channels at all allVirtual stays true and the unit is put
            // to sleep.
            if (channel.isVirtual(&isVirtual) != kOk || !isVirtual)
                allVirtual = false;
        });
        active = !allVirtual;
    }
    if (m_SpatializerDSP != nullptr)
        MIREL_AUDIO_CHECK(m_SpatializerDSP->setActive(active));
}

// --- Settings ---

void AudioSource::ApplySettings()
{
    // Sends the stored settings through their setters, which limit them again. MinDistance goes
    // before MaxDistance because the second is limited by the first. UpdateChannels runs before
    // the volume because it writes the spatial blend that ApplyVolume uses.
    ApplyOutputRouting();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    m_Pan = std::clamp(m_Pan, -1.0f, 1.0f);
    UpdateChannels();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume();
}

void AudioSource::SetPitch(float pitch)
{
    // A bad pitch must never reach a channel: the mixer would resample by it.
    if (std::isinf(pitch))
    {
        MIREL_LOG_WARNING("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        MIREL_LOG_WARNING("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    const AudioClip* clip = ResolveClip();
    // No clip, an uncompressed one (format 0) or one decompressed on loading passes this test and
    // may play backwards.
    if (pitch < 0.0f && clip != nullptr && clip->GetCompressionFormat() != 0 &&
        clip->GetLoadType() != SampleClip::kDecompressOnLoad)
    {
        MIREL_LOG_WARNING("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                          "supported for AudioClips which are stored in an uncompressed format or will be "
                          "decompressed at load time.");
        return;
    }
    // Refused values have returned before this store, so m_Pitch keeps its last accepted value for
    // the next ApplySettings.
    m_Pitch = pitch;
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        channel.m_Pitch = m_Pitch;
        channel.UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance& channel, bool) { MIREL_AUDIO_CHECK(channel.setPriority(m_Priority)); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel(
        [&](SoundChannelInstance& channel, bool) { MIREL_AUDIO_CHECK(channel.set3DDopplerLevel(m_DopplerLevel)); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        MIREL_AUDIO_CHECK(channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance));
    });
}

void AudioSource::SetMaxDistance(float distance)
{
    // Equality is allowed here, unlike in CheckConsistency: asking for 0 with a MinDistance of 1
    // gives 1, and the linear rolloff then leaves the gain at 1.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        MIREL_AUDIO_CHECK(channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance));
    });
}

void AudioSource::SetPanStereo(float pan)
{
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    UpdateChannels();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are told not to loop whatever the setting: a looping one would not reach its end,
    // and its record would stay in the list.
    ForEachChannel([&](SoundChannelInstance& channel, bool main) { MIREL_AUDIO_CHECK(channel.SetLoop(main && m_Loop)); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](SoundChannelInstance& channel, bool) { MIREL_AUDIO_CHECK(channel.setMute(m_Mute)); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Work is needed just when the wish and the unit's existence differ, so repeated calls cost
    // nothing.
    if (spatialize != (m_SpatializerDSP != nullptr))
        UpdateSpatializer();
}

float AudioSource::GetSpatialBlend() const
{
    return FirstKeyValue(m_PanLevelCurve);
}

void AudioSource::SetSpatialBlend(float blend)
{
    // Any custom curve is lost to the constant. The value reaches live channels at the next
    // UpdateChannels, not in this call.
    SetSingleKey(m_PanLevelCurve, std::clamp(blend, 0.0f, 1.0f));
}

float AudioSource::GetReverbZoneMix() const
{
    return FirstKeyValue(m_ReverbZoneMixCurve);
}

void AudioSource::SetReverbZoneMix(float mix)
{
    // The limit lies above 1 because sends from 1 to 1.1 are the boost range of ReverbSendToRoom.
    SetSingleKey(m_ReverbZoneMixCurve, std::clamp(mix, 0.0f, 1.1f));
}

float AudioSource::GetSpread() const
{
    return FirstKeyValue(m_SpreadCurve) * 360.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // The curve holds a fraction of the full circle: 90 degrees is stored as 0.25, and GetSpread
    // multiplies it back.
    SetSingleKey(m_SpreadCurve, std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    ApplyOutputRouting();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    ApplyOutputRouting();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    ApplyOutputRouting();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    ApplyOutputRouting();
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    if (m_IgnoreListenerPause == ignore)
        return;
    m_IgnoreListenerPause = ignore;
    // Live channels are paused or resumed at once if the listener is paused right now.
    UpdatePauseState();
}

void AudioSource::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group)
{
    if (m_OutputGroup == group)
        return;
    m_OutputGroup = group;
    ApplyOutputRouting();
}

void AudioSource::SetAudioClip(PPtr<AudioClip> clip)
{
    // Assigning the same clip leaves it playing. Another clip stops the main sound and the
    // one-shots as well, before the reference changes.
    if (m_AudioClip == clip)
        return;
    Stop(true);
    m_AudioClip = clip;
}

float AudioSource::GetTime() const
{
    const AudioClip* clip = ResolveClip();
    // The frequency is the divisor below, so a clip that reports 0 counts as being at time 0.
    if (clip == nullptr || clip->GetFrequency() == 0)
        return 0.0f;
    // The stored position answers while there is no channel; a live channel replaces it with its
    // own. Position 66150 at 44100 gives 1.5 seconds.
    uint32_t position = m_StoredPosition;
    if (SoundChannelInstance* channel = m_Channel.Get())
        MIREL_AUDIO_CHECK(channel->GetPositionPCM(&position));
    return float(double(position) / double(clip->GetFrequency()));
}

void AudioSource::SetTime(float seconds)
{
    const AudioClip* clip = ResolveClip();
    if (clip == nullptr)
    {
        m_StoredPosition = 0;
        return;
    }
    // Kept in samples, so Play can start there later: 1.5 seconds at 44100 is 66150. Negative
    // times become 0, and so does NaN, because std::max returns its first argument when the
    // comparison fails.
    m_StoredPosition = uint32_t(std::max(0.0, double(clip->GetFrequency()) * double(seconds)));
    if (SoundChannelInstance* channel = m_Channel.Get())
        MIREL_AUDIO_CHECK(channel->SetPositionPCM(m_StoredPosition));
}

void AudioSource::GetOutputDataHelper(float* samples, int count, int channel)
{
    if (m_dryGroup == nullptr)
    {
        // Before the groups exist the caller gets silence instead of whatever the buffer held. A
        // count below 0 writes nothing.
        std::fill(samples, samples + std::max(count, 0), 0.0f);
        return;
    }
    MIREL_AUDIO_CHECK(m_dryGroup->getWaveData(samples, count, channel));
}

void AudioSource::GetSpectrumDataHelper(float* samples, int count, int channel, WindowType window)
{
    if (m_dryGroup == nullptr)
    {
        std::fill(samples, samples + std::max(count, 0), 0.0f);
        return;
    }
    MIREL_AUDIO_CHECK(m_dryGroup->getSpectrum(samples, count, channel, window));
}

// --- Per-frame updates ---


void AudioSource::Update()
{
    // Update and FixedUpdate settle the same mode and then act on different values of it, so the
    // steps of one loop alone refresh the channels. If both did, movement would be measured in
    // uneven slices against m_LastPosition.
    ResolveVelocityUpdateMode(m_VelocityUpdateMode);
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic && IsActiveAndEnabled())
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    ResolveVelocityUpdateMode(m_VelocityUpdateMode);
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        UpdateChannels();
}

float AudioSource::DistanceToListener(const Vector3f& position) const
{
    const AudioManager* manager = GetAudioManagerPtr();
    const AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
    // Without a listener the distance is 0, as if the listener stood at the source.
    return listener != nullptr ? Magnitude(position - listener->GetPosition()) : 0.0f;
}

float AudioSource::Rolloff(float distance) const
{
    const AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
    // Gain is MinDistance over distance: with 1 and 4 it is 0.25. A rolloff scale of 2 stretches
    // the part beyond MinDistance, 1 + 2 * 3 = 7, and gives 0.14. Closer than MinDistance the
    // quotient passes 1 and is cut at the end.
    case 0:
        if (scale != 1.0f && m_MinDistance < distance)
            distance = m_MinDistance + scale * (distance - m_MinDistance);
        gain = m_MinDistance / std::max(distance, 0.000001f);
        break;
    case 1:
        // Falls in a straight line from 1 at MinDistance to 0 at MaxDistance: with 1 and 500, a
        // distance of 250.5 gives 0.5.
        if (m_MaxDistance - m_MinDistance > 0.0f)
            gain = (m_MaxDistance - distance) / (m_MaxDistance - m_MinDistance);
        break;
    case 2:
        // No range or no keys: nothing to divide by or evaluate, so no attenuation.
        if (m_MaxDistance > 0.0f && m_RolloffCurve.GetKeyCount() > 0)
            gain = m_RolloffCurve.EvaluateWithoutCache(distance / m_MaxDistance);
        break;
    default:
        break;
    }
    // NaN is tested for first because clamp would let it through; it counts as no attenuation.
    // Unknown modes also end with a gain of 1.
    return std::isnan(gain) ? 1.0f : std::clamp(gain, 0.0f, 1.0f);
}

void AudioSource::ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    const auto volumeAt = [&](float t) {
        // A factor of 1 at distance 4 gives 1 / 4. Close to the source a factor above 1 can bring
        // the denominator to zero or below, as 2 does at 0.1 with -0.8, and the gain is then 1.
        const float denominator = (t - 1.0f) * rolloffFactor + 1.0f;
        const float gain = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        // The volume is part of the curve, and the lower limit wins if the two limits cross.
        return std::max(std::min(m_Volume * gain, maxVolume), minVolume);
    };
    const auto flatKey = [&](float t) {
        Keyframe key(t, volumeAt(t));
        key.inSlope = key.outSlope = 0.0f;
        return key;
    };
    // Old keys go first, since AddKey adds to whatever is there. With a MaxDistance of 500 the
    // loop places 13 keys, from 0.1 to 409.6, between the two flat end keys.
    m_RolloffCurve.RemoveKeys(0, m_RolloffCurve.GetKeyCount());
    m_RolloffCurve.AddKey(flatKey(0.0f));
    // Doubling steps: fine near the source, where the old rolloff bends most. A distance that is
    // not finite ends the loop once t overflows.
    for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
    {
        // Each side's slope is sampled a tenth of the distance away. Separate slopes let the curve
        // bend sharply where the volume limits set in.
        const float step = t / 10.0f;
        Keyframe key(t, volumeAt(t));
        key.inSlope = (key.value - volumeAt(t - step)) / step;
        key.outSlope = (volumeAt(t + step) - key.value) / step;
        m_RolloffCurve.AddKey(key);
    }
    m_RolloffCurve.AddKey(flatKey(m_MaxDistance));
}

float AudioSource::CalculateAttenuation() const
{
    // Without a game object the last known position has to do.
    const Vector3f position = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform().GetPosition() : m_LastPosition;
    const float distance = DistanceToListener(position);
    float gain = Rolloff(distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceAttenuationCallback != nullptr)
    {
        // Starts as the source's own gain, so a plugin that reports 0 without writing a result
        // changes nothing.
        float result = gain;
        if (m_SpatializerData->distanceAttenuationCallback(GetAudioEffectUnitState(m_SpatializerDSP), distance, gain,
                                                           &result) == 0)
            gain = result;
    }
    return gain;
}

void AudioSource::ApplyVolume()
{
    float applied = m_Volume;
    // Blends between no attenuation and the full one: an attenuation of 0.25 at a blend of 0.5
    // gives a factor of 0.625, so a volume of 0.8 becomes 0.5. Without spatializer data no
    // distance attenuation is applied here.
    if (m_SpatializerData != nullptr)
        applied *= (CalculateAttenuation() - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        channel.m_Volume = applied;
        channel.UpdateVolume();
    });
}

void AudioSource::UpdateChannel(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity)
{
    bool playing = false;
    // The kit can take a channel away at any time; leaving here spares the calls below from
    // failing one after the other on a dead handle.
    if (channel.isPlaying(&playing) == kErrInvalidHandle)
        return;
    const Vector kitPosition{position.x, position.y, position.z};
    const Vector kitVelocity{velocity.x, velocity.y, velocity.z};
    MIREL_AUDIO_CHECK(channel.set3DAttributes(&kitPosition, &kitVelocity));

    const float distance = DistanceToListener(position);
    const float spatialBlend = std::clamp(CurveAtDistance(m_PanLevelCurve, distance, m_MaxDistance), 0.0f, 1.0f);
    const float spreadLevel = CurveAtDistance(m_SpreadCurve, distance, m_MaxDistance);
    // The curve's fraction becomes degrees: 0.25 gives 90, and values outside 0 to 1 end at 0 or
    // 360.
    const float spread = spreadLevel < 0.0f ? 0.0f : spreadLevel > 1.0f ? 360.0f : spreadLevel * 360.0f;
    const float stereoPan = std::clamp(m_Pan, -1.0f, 1.0f);
    if (m_SpatializerDSP != nullptr)
    {
        // The spatializer pans and spreads itself: the kit's own 3D panning stays out of its way.
        MIREL_AUDIO_CHECK(channel.set3DPanLevel(1.0f));
        MIREL_AUDIO_CHECK(channel.set3DSpread(180.0f));
        MIREL_AUDIO_CHECK(channel.setPan(0.0f));
    }
    else
    {
        ReportAudioKitResult(channel.set3DPanLevel(spatialBlend), __FILE__, __LINE__,
                             "channel->set3DPanLevel (spatialBlendLevel)");
        ReportAudioKitResult(channel.set3DSpread(spread), __FILE__, __LINE__, "channel->set3DSpread (spread * 360.0f)");
        ReportAudioKitResult(channel.setPan(stereoPan), __FILE__, __LINE__, "channel->setPan (stereoPan)");
    }
    // The spatializer gets the real blend, spread and pan here, since the kit was given fixed
    // values in its place. The blend has to be written before ApplyVolume reads it.
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = spatialBlend;
        m_SpatializerData->spread = spread;
        m_SpatializerData->stereoPan = stereoPan;
    }

    const float send = m_BypassReverbZones
                           ? 0.0f
                           : std::clamp(CurveAtDistance(m_ReverbZoneMixCurve, distance, m_MaxDistance), 0.0f, 1.1f);
    ReverbChannelProperties reverb;
    // The properties are read, changed and written back, so that nothing but the room level is
    // altered.
    MIREL_AUDIO_CHECK(channel.getReverbProperties(&reverb));
    reverb.room = ReverbSendToRoom(send);
    MIREL_AUDIO_CHECK(channel.setReverbProperties(&reverb));
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->reverbZoneMix = send;
        const Matrix4x4f source = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform().GetLocalToWorldMatrix()
                                                                : Matrix4x4f::Identity();
        const AudioManager* manager = GetAudioManagerPtr();
        const AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
        const Matrix4x4f& listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : source;
        std::copy(source.m_Data, source.m_Data + 16, m_SpatializerData->sourceMatrix);
        std::copy(listenerMatrix.m_Data, listenerMatrix.m_Data + 16, m_SpatializerData->listenerMatrix);
    }
}

void AudioSource::UpdateChannels()
{
    // Works out position and velocity once for all the source's channels. Without a game object
    // the last position is kept and the velocity is zero.
    Vector3f position = m_LastPosition;
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    if (GetGameObjectPtr() != nullptr)
    {
        position = GetGameObject().GetTransform().GetPosition();
        Component* body = GetGameObject().QueryComponentByClassId(kRigidbodyClassID);
        IPhysics* physics = GetPhysicsModule();
        // A physics body knows its velocity, which is better than a difference between frames.
        // Both the component and the physics module must be there.
        if (body != nullptr && physics != nullptr)
            velocity = physics->GetComponentBodyVelocity(*body);
        else
        {
            const TimeManager* time = GetTimeManager();
            // Moving 0.5 units in a step of 0.02 seconds gives 25 units per second.
            velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
        }
    }
    // The one-shots first, then the main channel; every channel gets the same velocity.
    ForEachSoundListMember<OneShot>(m_OneShots, [&](OneShot* oneShot) {
        if (SoundChannelInstance* channel = oneShot->channel.Get())
            UpdateChannel(*channel, position, velocity);
    });
    if (SoundChannelInstance* channel = m_Channel.Get())
        UpdateChannel(*channel, position, velocity);
    // Runs after the channels because the spatial blend it uses was written by UpdateChannel.
    ApplyVolume();
    // Stored last: the velocity above needs the previous position, and storing earlier would make
    // the difference zero.
    m_LastPosition = position;
}

// --- Playing ---

bool AudioSource::PreparePlay(AudioClip* clip)
{
    // Audio that is not running ends the play without a message; a disabled source gets a warning.
    if (RunningAudioManager() == nullptr)
        return false;
    if (!IsActiveAndEnabled())
    {
        MIREL_LOG_WARNING("Can not play a disabled audio source");
        return false;
    }
    // The groups must exist before the callers route a channel into m_dryGroup.
    SetupGroups();
    // Starts loading a clip that has no sound yet; its channel can be made meanwhile and waits for
    // the data.
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::kNoSound)
        clip->LoadAudioData();
    return true;
}

void AudioSource::Play(double delay)
{
    // Takes one of three ways: resume a paused main channel, restart a running one from the stored
    // position, or start afresh. Without a clip, the first script filter unit on the game object
    // becomes the sound.
    AudioClip* clip = ResolveClip();
    if (!PreparePlay(clip))
        return;
    // PreparePlay has just succeeded, so the manager is not null here.
    AudioManager& manager = *RunningAudioManager();
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        MIREL_AUDIO_CHECK(channel->setChannelGroup(m_dryGroup));
        if (m_Paused)
        {
            // A paused source resumes where it stood.
            ApplySettings();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        // One-shots play on. The main handle is empty afterwards, which leads into the branch that
        // makes a new channel.
        Stop(false);
    }
    if (!m_Channel.IsValid())
    {
        if (clip != nullptr)
        {
            // Created paused, so routing, settings and position are in place before anything is
            // heard.
            m_Channel = clip->CreateChannel(true);
            if (SoundChannelInstance* channel = m_Channel.Get())
                channel->m_AudioSource = this;
        }
        else
        {
            DSP* unit = nullptr;
            ForEachFilterUnit(GetGameObjectPtr(), true, [&](DSP* found) {
                // The first unit in component order plays; the others are moved to the wet group
                // further down and filter it.
                if (unit == nullptr)
                    unit = found;
            });
            if (unit == nullptr)
            {
                MIREL_LOG_WARNING("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                                  "audiosource (%s).",
                                  GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "");
                return;
            }
            AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(unit);
            if (filter != nullptr && filter->GetListener() != nullptr)
            {
                MIREL_LOG_WARNING("GameObject has both an AudioSource and an AudioListener attached. While built-in "
                                  "filters like lowpass are instantiated separately, the custom script DSP filter "
                                  "components may only be used by either the AudioSource or AudioListener at a time. "
                                  "In this case it was attached to the AudioListener first, so it remains connected "
                                  "to this.");
                return;
            }
            if (filter != nullptr)
                filter->SetPlayingSource(this);
            // Has to be set before MoveFilterDSPsToWetGroup runs, which uses it to leave this unit
            // alone. The unit is then detached from its old place, as it is about to feed a
            // channel of its own.
            m_PlayingDSP = unit;
            MIREL_AUDIO_CHECK(unit->remove());
            Channel* kitChannel = nullptr;
            const Result result = manager.GetFMODSystem()->playDSP(kChannelFree, unit, true, &kitChannel);
            if (result == kErrChannelAlloc)
            {
                MIREL_LOG_WARNING("Ran out of virtual channels. Sound will not be played.");
                return;
            }
            if (result != kOk)
            {
                MIREL_LOG_ERROR("Sound could not be played. FMOD Error: %s", ErrorString(result));
                return;
            }
            MIREL_AUDIO_CHECK(kitChannel->setMode(kPlayingDSPMode));
            // A unit has no sample rate of its own; running the channel at the output rate keeps
            // it from being resampled.
            MIREL_AUDIO_CHECK(kitChannel->setFrequency(float(OutputRate(manager))));
            // An empty sound handle wraps the kit channel in the same type a clip's channel has,
            // so the settings, pause and stop code needs no special case.
            m_Channel = SoundChannel::Create(SoundHandle(), true);
            m_Channel->SetFMODChannel(kitChannel);
            m_Channel->m_AudioSource = this;
        }
    }
    SoundChannelInstance* channel = m_Channel.Get();
    // A clip may fail to give a channel; nothing has been scheduled at this point.
    if (channel == nullptr)
        return;
    MIREL_AUDIO_CHECK(channel->setChannelGroup(m_dryGroup));
    MoveFilterDSPsToWetGroup();
    ApplySettings();
    m_Paused = false;
    // The position is set after the settings and before the manager takes over, which starts the
    // channel after the delay. Starting it sooner would let the beginning of the sound slip out.
    MIREL_AUDIO_CHECK(channel->SetPositionPCM(m_StoredPosition));
    manager.ScheduleSource(this, delay);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!PreparePlay(&clip))
        return;
    AudioManager& manager = *RunningAudioManager();
    // The record holds the channel until RemoveChannel or the destructor deletes it.
    OneShot* oneShot = MIREL_NEW(OneShot, kMemAudio);
    oneShot->channel = clip.CreateChannel(true);
    SoundChannelInstance* channel = oneShot->channel.Get();
    if (channel == nullptr)
    {
        // The record is not linked into the list yet, so it is deleted right here.
        MIREL_DELETE(oneShot, kMemAudio);
        return;
    }
    channel->m_UseOneShotVolumeScale |= 1u;
    // The scale is kept apart from the channel's m_Volume, which ApplyVolume overwrites each time,
    // so this shot keeps its own loudness when the source's volume changes.
    channel->m_OneShotVolumeScale = volumeScale;
    channel->UpdateVolume();
    MIREL_AUDIO_CHECK(channel->SetLoop(false));
    channel->m_AudioSource = this;
    MoveFilterDSPsToWetGroup();
    MIREL_AUDIO_CHECK(channel->setChannelGroup(m_dryGroup));
    Vector position{0.0f, 0.0f, 0.0f};
    if (GetGameObjectPtr() != nullptr)
    {
        const Vector3f place = GetGameObject().GetTransform().GetPosition();
        position = {place.x, place.y, place.z};
    }
    MIREL_AUDIO_CHECK(channel->set3DAttributes(&position, nullptr));
    // Linked once the channel is set up; from here on ForEachChannel and UpdateChannels find it.
    oneShot->node.InsertBefore(m_OneShots);
    // The settings end in the spatial refresh, which reaches the new channel too.
    ApplySettings();
    manager.AddAudioSource(this);
    // The pause flag belongs to the source, not to one channel, so a one-shot also resumes a
    // paused main channel.
    m_Paused = false;
    // One-shots have no start delay: this unpauses the new channel now.
    UpdatePauseState();
}

void AudioSource::SetScheduledStartTime(double time)
{
    AudioManager* manager = RunningAudioManager();
    SoundChannelInstance* channel = m_Channel.Get();
    // Without a main channel there is nothing to delay, so this has to follow Play.
    if (manager == nullptr || channel == nullptr)
        return;
    // Tells UpdatePauseState that the start must be moved on after a global pause.
    m_HasScheduledStart = true;
    // Paused ticks are added to turn the given time into an absolute clock value: 2 seconds at
    // 48000 with 4800 paused ticks is 100800. The kit takes it as two 32-bit halves.
    const uint64_t start = manager->GetPausedTicks() + DSPTimeToTicks(time, OutputRate(*manager));
    MIREL_AUDIO_CHECK(channel->setDelay(kDelayTypeDSPClockStart, uint32_t(start >> 32), uint32_t(start)));
}

void AudioSource::SetScheduledEndTime(double time)
{
    AudioManager* manager = RunningAudioManager();
    SoundChannelInstance* channel = m_Channel.Get();
    if (manager == nullptr || channel == nullptr)
        return;
    const uint64_t end = manager->GetPausedTicks() + DSPTimeToTicks(time, OutputRate(*manager));
    // The end time is held by the channel alone, so a new play starts without one.
    MIREL_AUDIO_CHECK(channel->setDelay(kDelayTypeDSPClockEnd, uint32_t(end >> 32), uint32_t(end)));
}

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->Stop();
    // Cleared here whether or not stopping the channel has already led to RemoveChannel, so
    // callers can count on an empty handle.
    m_Channel = SoundChannel();
    if (stopOneShots)
    {
        // Their end callbacks free the records as they go: stop from a copy of the list.
        std::vector<SoundChannel> channels;
        ForEachSoundListMember<OneShot>(m_OneShots, [&](OneShot* oneShot) {
            // Compared by instance, so no channel is stopped twice.
            if (std::none_of(channels.begin(), channels.end(),
                             [&](const SoundChannel& c) { return c.Get() == oneShot->channel.Get(); }))
                channels.push_back(oneShot->channel);
        });
        for (const SoundChannel& channel : channels)
            if (SoundChannelInstance* instance = channel.Get())
                instance->Stop();
    }
    if (m_PlayingDSP != nullptr)
    {
        // Takes the unit off its channel and tells its filter that no source plays it any more.
        MIREL_AUDIO_CHECK(m_PlayingDSP->remove());
        if (AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(m_PlayingDSP))
            filter->SetPlayingSource(nullptr);
        m_PlayingDSP = nullptr;
    }
    // One-shots that play on still need the filters and the manager's updates, so both are let go
    // only once the list is empty.
    if (SoundListIsEmpty(m_OneShots))
    {
        ForEachFilterUnit(GetGameObjectPtr(), false, [](DSP* unit) { MIREL_AUDIO_CHECK(unit->remove()); });
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioSource(this);
    }
}

void AudioSource::Pause()
{
    // Holds for the whole source, so one-shots pause with the main channel.
    m_Paused = true;
    UpdatePauseState();
}

bool AudioSource::IsPlaying() const
{
    // A source waiting for its delayed start, or with just one-shots left, counts as playing
    // unless it is paused.
    if (!m_Paused && (m_ScheduledNode.IsInList() || !SoundListIsEmpty(m_OneShots)))
        return true;
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr)
        return false;
    bool playing = false;
    if (channel->isPlaying(&playing) != kOk)
        return false;
    // A channel still waiting for its sound counts as playing.
    if (!m_Paused)
        return true;
    // Reached while the source is paused: true just as long as the channel itself has not been
    // paused yet.
    return playing && !channel->m_Paused;
}

void AudioSource::RemoveChannel(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.Get();
    if (instance == nullptr)
        return;
    // When the main channel ends, its scheduled start and the source's place in the schedule go
    // with it. One-shots are not affected.
    if (instance == m_Channel.Get())
    {
        m_Channel = SoundChannel();
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(this);
        return;
    }
    ForEachSoundListMember<OneShot>(m_OneShots, [&](OneShot* oneShot) {
        // Deletes the member being visited, so the list walk has to fetch the next one before it
        // calls the body.
        if (oneShot->channel.Get() == instance)
            MIREL_DELETE(oneShot, kMemAudio);
    });
}

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool globallyPaused = manager != nullptr && manager->IsPaused(m_IgnoreListenerPause);
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        // The clock is noted once, on entering a global pause; the recorded flag keeps repeated
        // calls from overwriting it. Pausing just this source does not count here.
        if (globallyPaused && !m_PauseRecorded)
        {
            m_PauseClock = manager->GetDSPClock();
            m_PauseRecorded = true;
        }
        else if (!globallyPaused && m_PauseRecorded)
        {
            // A start still ahead on the clock moves on by the time spent paused.
            SoundChannelInstance* channel = m_Channel.Get();
            if (m_HasScheduledStart && channel != nullptr)
            {
                uint32_t hi = 0;
                uint32_t lo = 0;
                MIREL_AUDIO_CHECK(channel->getDelay(kDelayTypeDSPClockStart, &hi, &lo));
                // With a start at 96000, a pause from 48000 to 72000 moves it to 120000, so the
                // remaining wait is the same as before.
                const uint64_t start = JoinWords(hi, lo) + (manager->GetDSPClock() - m_PauseClock);
                MIREL_AUDIO_CHECK(channel->setDelay(kDelayTypeDSPClockStart, uint32_t(start >> 32), uint32_t(start)));
            }
            m_PauseClock = 0;
            m_PauseRecorded = false;
        }
    }
    // Either reason is enough to silence the channels, so ending the global pause does not wake a
    // source that was paused by itself.
    const bool paused = globallyPaused || m_Paused;
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        channel.m_Paused = paused;
        channel.UpdatePauseState();
    });
    UpdateEffectActivity(false);
}
