/*
 * Runs the kit's system and what is built on it: the output, four channel groups, a master unit,
 * the sound manager, and the lists of sources, listeners and scheduled starts. InitFMOD builds
 * these in order and CloseFMOD takes them down; ShutdownReinitializeAndReload runs both, then
 * reloads clips and filters. Each frame, Update starts the scheduled sources, updates listeners
 * and then sources, lets the kit work, and last handles a requested reset and configuration
 * callbacks. Sample rate, block length, clock and flags reach the effect units through one host
 * state of atomics.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/System.h"
#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectPluginHost.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioListenerPause.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace Mirel::AudioKit;

namespace
{
constexpr uint32_t kVolumeMetaFlag = 0x800;
constexpr uint32_t kStreamBufferSize = 64000;
constexpr int kSpeakerModeStereoMatrixSetting = 7;
constexpr int kMaxInputChannels = 8;

AudioHostState s_HostState;
AudioConfigurationScriptInvoker s_ScriptInvoker = nullptr;
OutputType s_OutputChoice = kOutputTypeAutoDetect;
std::string s_OutputFile;
bool s_OutputPacedByPlayerClock = false;
// A negative value means no override; zero or more replaces the mode InitOutput reads from the
// driver.
int s_DriverSpeakerModeForTesting = -1;

const char* const kInitializeMessage = "FMOD failed to initialize ... ";
const char* const kChannelGroupsMessage = "FMOD failed to setup channel groups ... ";
const char* const kDriverCapsMessage = "FMOD failed to get driver capabilities ... ";

// The master unit counts the clock for the effect units and passes its input through unchanged.
int MasterDSPProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    (void)outChannels;
    auto* host = static_cast<AudioHostState*>(state->effectData);
    // The tick counts sample frames, not single samples: a stereo block of 1024 frames adds 1024,
    // while the copy below moves 2048 floats.
    host->dspTick.fetch_add(length, std::memory_order_relaxed);
    if (in != out)
        std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}

AudioEffectDefinition MakeMasterDSPDefinition()
{
    // The empty braces zero the whole record, which leaves the callbacks not set here null and
    // keeps the name terminated, since at most size - 1 characters are copied into it.
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
}

AudioEffectDefinitionWrapper& GetMasterDSPDefinition()
{
    // Made once and never released: units made from it may outlive any one manager.
    static AudioEffectDefinitionWrapper* s_Wrapper =
        MIREL_NEW(AudioEffectDefinitionWrapper, kMemAudio, MakeMasterDSPDefinition());
    return *s_Wrapper;
}

// NaN has to be replaced before the clamp: comparisons with it are false, so std::clamp would hand
// it back unchanged. With the range 0 to 10 and fallback 1, 25 becomes 10 and NaN becomes 1. For
// integer settings the fallback plays no part.
template <class T>
void ClampSetting(T& value, T low, T high, T fallback)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        if (std::isnan(value))
            value = fallback;
    }
    value = std::clamp(value, low, high);
}

// Seconds of output as whole ticks of the clock. What is not a positive count is none, and a count
// past the clock's reach stays at its far end, so that no delay a script passes converts undefined.
uint64_t SecondsToTicks(double seconds, int rate)
{
    // Half a second at 48000 Hz gives 24000 ticks. The negated comparison below also catches NaN,
    // which a plain test for ticks <= 0 would let through to the conversion.
    const double ticks = seconds * double(rate);
    if (!(ticks > 0.0))
        return 0;
    constexpr double kFarEnd = 9223372036854775808.0; // 2^63
    return ticks < kFarEnd ? uint64_t(ticks) : uint64_t(kFarEnd);
}

// Members keep their nodes, unlinked: a source or listener may outlive the manager.
void UnlinkAll(ListElement& list)
{
    // Unlinking the first member brings the next one into its place, so the loop runs until only
    // the list head is left.
    while (!SoundListIsEmpty(list))
        list.Next()->RemoveFromList();
}

std::mutex s_MixerThreadHooksLock;
AudioMixerThreadHooks s_MixerThreadHooks;
// The hooks a mixer thread started with, so that it stops with the same ones even when the
// start-up's are cleared while it runs.
thread_local AudioMixerThreadHooks t_MixerThreadHooks;

// Runs on the mixer thread as it starts and stops. The hooks are copied under the lock but called
// after it is dropped, so a hook may itself call SetAudioMixerThreadHooks without blocking on a
// lock its own thread holds.
void OnMixerThread(MixerThreadEvent event)
{
    if (event == kMixerThreadStarted)
    {
        {
            std::lock_guard<std::mutex> lock(s_MixerThreadHooksLock);
            t_MixerThreadHooks = s_MixerThreadHooks;
        }
        if (t_MixerThreadHooks.started != nullptr)
            t_MixerThreadHooks.started();
        return;
    }
    if (t_MixerThreadHooks.stopping != nullptr)
        t_MixerThreadHooks.stopping();
    // Clearing the copy keeps a second stop event on the same thread from calling the hook again.
    t_MixerThreadHooks = {};
}

// The kit delivers its 64-bit clock in two halves: hi 1 and lo 5 make 4294967301. With no system,
// or when the call fails, the clock reads as 0.
uint64_t ReadClock(System* system)
{
    uint32_t hi = 0;
    uint32_t lo = 0;
    if (system == nullptr || MIREL_AUDIO_CHECK(system->getDSPClock(&hi, &lo)) != kOk)
        return 0;
    return (uint64_t(hi) << 32) | lo;
}
} // namespace

AudioHostState& GetAudioHostState()
{
    return s_HostState;
}

// Hands the result back unchanged, so that a call can be logged and tested in one expression.
Result ReportAudioKitResult(Result result, const char* file, int line, const char* call)
{
    if (result != kOk)
        LogFormatted(kLogError, file, line, "%s(%d) : Error executing %s (%s)", file, line, call, ErrorString(result));
    return result;
}

void SetAudioConfigurationScriptInvoker(AudioConfigurationScriptInvoker invoker)
{
    s_ScriptInvoker = invoker;
}

// Returns the hooks set until now, so the caller can put them back later. A mixer thread already
// running keeps the copy it took at its start.
AudioMixerThreadHooks SetAudioMixerThreadHooks(const AudioMixerThreadHooks& hooks)
{
    std::lock_guard<std::mutex> lock(s_MixerThreadHooksLock);
    const AudioMixerThreadHooks previous = s_MixerThreadHooks;
    s_MixerThreadHooks = hooks;
    return previous;
}

// Both values are read in InitOutput, so a new choice takes effect the next time the system is
// initialised, not on the one that is running.
void SetAudioOutputChoice(OutputType output, const char* wavFile)
{
    s_OutputChoice = output;
    s_OutputFile = wavFile != nullptr ? wavFile : "";
}

// Read on every Update, so unlike the output choice it takes effect on a running system, provided
// its output is one of the two that RenderPacedBlocks serves.
void SetAudioOutputPacedByPlayerClock(bool paced)
{
    s_OutputPacedByPlayerClock = paced;
}

void AudioManager::SetDriverSpeakerModeForTesting(int mode)
{
    s_DriverSpeakerModeForTesting = mode;
}

AudioManager::AudioManager(MemoryLabel label) : GlobalGameManager(label) {}

// Repeats the teardown of CleanupBeforeDestroy for a manager destroyed without that call. After
// it, each step finds nothing to do: the lists are empty, the system and the provider are null,
// and no wrappers are left.
AudioManager::~AudioManager()
{
    UnlinkAll(m_Sources);
    UnlinkAll(m_Listeners);
    UnlinkAll(m_ScheduledSources);
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    DestroyScriptBufferProvider();
    ReleaseEffectWrappers();
}

// Made on the first request. While the script layer has no hook installed the result is null, and
// a later call tries again. The null argument asks for a new provider;
// ShutdownReinitializeAndReload passes the existing one instead.
ScriptAudioBufferProvider* AudioManager::GetScriptBufferProvider()
{
    if (m_ScriptBufferProvider.load() == nullptr)
    {
        if (auto make = GetAudioFilterScripting().makeBufferProvider)
            m_ScriptBufferProvider.store(make(nullptr));
    }
    return m_ScriptBufferProvider.load();
}

void AudioManager::DestroyScriptBufferProvider()
{
    // The exchange clears the member before the provider is destroyed, so later loads see null and
    // a second call has nothing to destroy.
    ScriptAudioBufferProvider* provider = m_ScriptBufferProvider.exchange(nullptr);
    if (provider != nullptr)
    {
        if (auto destroy = GetAudioFilterScripting().destroyBufferProvider)
            destroy(provider);
    }
}

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

// Walks the script components of the whole process, whether or not a source or listener shares
// their game object. The cast to Behaviour relies on the class id asked for.
template <class Body>
void ForEachScriptFilterUnit(bool create, Body&& body)
{
    auto unitOf = GetAudioFilterScripting().componentUnit;
    if (unitOf == nullptr)
        return;
    dynamic_array<Object*> behaviours;
    Object::FindObjectsOfType(kMonoBehaviourClassID, behaviours, true);
    for (Object* object : behaviours)
    {
        auto& component = static_cast<Behaviour&>(*object);
        if (DSP* unit = unitOf(component, create))
            body(component, unit);
    }
}

// The objects are gathered into an array before the body runs, so a body that unlinks a source or
// listener does not disturb the walk. Searching by class also reaches members whose list nodes are
// already unlinked, as they are when the manager is being destroyed.
template <class T, class Body>
void ForEachObjectOfClass(Body&& body)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(T::kClassID, objects, true);
    for (Object* object : objects)
        body(static_cast<T&>(*object));
}
} // namespace

// The bypass flags live in the kit's units, so they are copied to the filters before the cleanup
// further down lets those units go. RestoreFilterUnits writes them back to the new units. Units
// are not created here, since they would be closed at once.
void AudioManager::SaveFilterBypassStates()
{
    ForEachScriptFilterUnit(false, [](Behaviour&, DSP* unit) {
        if (AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(unit))
        {
            bool bypass = false;
            MIREL_AUDIO_CHECK(unit->getBypass(&bypass));
            filter->SetSavedBypassState(bypass);
        }
    });
    // The units and groups go with the system: every source stops and lets its own go, every
    // listener its filters'.
    ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.Cleanup(); });
    ForEachObjectOfClass<AudioListener>([](AudioListener& listener) { listener.ReleaseFilters(); });
}

// Sources go before listeners because ApplyFilters leaves alone a unit that a source already uses.
// The bypass states come last, when the units are in place.
void AudioManager::RestoreFilterUnits()
{
    ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.InitializeAfterLoad(0); });
    ForEachSoundListMember<AudioListener>(m_Listeners, [](AudioListener* listener) { listener->ApplyFilters(); });
    ForEachScriptFilterUnit(true, [](Behaviour& behaviour, DSP* unit) {
        AudioCustomFilter* filter = GetAudioCustomFilterOfDSP(unit);
        // A unit with no filter record has no saved state, so it is bypassed exactly when its
        // behaviour is disabled.
        MIREL_AUDIO_CHECK(unit->setBypass(filter != nullptr ? filter->GetSavedBypassState() : !behaviour.GetEnabled()));
    });
}

void AudioManager::ResetToDefaults()
{
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_SpeakerMode = 2;
    // Zero is not a rate or a length: InitOutput takes it to mean the driver's own rate, and for
    // the block size below, the kit's default length.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
}

// InitOutput calls this first, so the counts and sizes it gives the kit are within range: a real
// voice count of 0 becomes 1, and 1000 becomes 255. The sample rate and block size keep 0 as a
// valid value because it selects the default.
void AudioManager::CheckConsistency()
{
    ClampSetting(m_Volume, 0.0f, 1.0f, 1.0f);
    ClampSetting(m_RolloffScale, 0.0f, 10.0f, 1.0f);
    ClampSetting(m_DopplerFactor, 0.0f, 10.0f, 1.0f);
    ClampSetting(m_SpeakerMode, 1, 7, 2);
    ClampSetting(m_SampleRate, 0, 96000, 0);
    ClampSetting(m_DSPBufferSize, 0, 8192, 0);
    ClampSetting(m_VirtualVoiceCount, 1, 4095, 512);
    ClampSetting(m_RealVoiceCount, 1, 255, 32);
}

// On failure the message and the kit's error text are joined, logged and kept in m_ErrorText until
// the next failure; success leaves the earlier text as it was.
bool AudioManager::ValidateFMODResult(Result result, const char* message)
{
    if (result == kOk)
        return true;
    m_ErrorText = message;
    m_ErrorText += ErrorString(result);
    MIREL_LOG_ERROR("%s", m_ErrorText.c_str());
    return false;
}

// When the system cannot be created or its output cannot be opened, m_FMODSystem ends up null and
// audio is disabled, which makes further calls return at once. A failure in a later step returns
// false with the system still there. InitializeAfterLoad therefore tests the pointer, not this
// result.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    Debug_SetLevel(std::atoi(GetFirstCommandLineValue("fmoddebuglevel").c_str()));
    // CloseFMOD closes the system but keeps the object, so a reinitialisation finds it here and
    // goes straight to the output setup with its callbacks already in place.
    if (m_FMODSystem == nullptr)
    {
        // The allocator has to be set before the first system is created, because creating it
        // already allocates.
        Memory_Initialize(nullptr, 0, &AudioMemoryAlloc, &AudioMemoryRealloc, &AudioMemoryFree, kMemoryAll);
        if (!ValidateFMODResult(System_Create(&m_FMODSystem), kInitializeMessage))
        {
            m_FMODSystem = nullptr;
            m_DisableAudio = true;
            return false;
        }
        // SystemCallback is static and finds its manager again through this pointer.
        m_FMODSystem->setUserData(this);
        m_FMODSystem->setFileSystem(&AudioFileOpen, &AudioFileClose, &AudioFileRead, &AudioFileSeek, -1);
        // Before InitOutput: the device opens there, and its thread starts mixing at once.
        m_FMODSystem->setMixerThreadCallback(&OnMixerThread);
        m_FMODSystem->set3DRolloffCallback(&AudioManager::RolloffCallback);
    }
    uint32_t version = 0;
    MIREL_AUDIO_CHECK(m_FMODSystem->getVersion(&version));

    if (!InitOutput())
    {
        // CloseFMOD skips null groups and a null master unit, so it can run although none of them
        // has been built at this point.
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(kStreamBufferSize, kTimeUnitRawBytes), kInitializeMessage))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback),
                            "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kChannelGroupsMessage))
        return false;

    // The format is read back instead of taken from the settings, because a setting of zero or a
    // refused rate leaves the system at the driver's rate.
    int rate = 0;
    MIREL_AUDIO_CHECK(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    uint32_t length = 0;
    int buffers = 0;
    MIREL_AUDIO_CHECK(m_FMODSystem->getDSPBufferSize(&length, &buffers));
    s_HostState.sampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    s_HostState.dspBufferLength.store(length, std::memory_order_relaxed);
    // The tick starts from the kit's clock, and the master unit adds each block's length to it
    // from then on. It is stored before that unit is made so that the store cannot overwrite a
    // block already counted.
    s_HostState.dspTick.store(ReadClock(m_FMODSystem), std::memory_order_relaxed);

    m_MasterDSP = CreateAudioEffectUnit(GetMasterDSPDefinition(), m_FMODSystem, &s_HostState, nullptr, nullptr);
    if (m_MasterDSP != nullptr)
        MIREL_AUDIO_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP));

    if (!BuildChannelGroups())
        return false;
    RerouteReverbDSP();

    // Recorded after InitOutput has clamped the settings. InitializeAfterLoad compares later
    // settings with this record to decide whether the system must be rebuilt.
    m_Configured = {m_SpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount,
                    m_VirtualizeEffects};
    m_SoundManager = std::make_unique<SoundManager>(m_FMODSystem);
    // The start time and the block count restart together; with only one of them reset, the first
    // paced update would see far too many blocks due, or none for a long time.
    m_PacedStart = Mirel::Host::GetTimeSinceStartup();
    m_PacedBlocks = 0;
    return true;
}

// Speaker mode, block size, format and voice count must all be set before system.init, which opens
// the output with them. If this returns false, InitFMOD gives the system up and disables audio.
bool AudioManager::InitOutput()
{
    CheckConsistency();
    System& system = *m_FMODSystem;
    if (s_OutputChoice != kOutputTypeAutoDetect)
        MIREL_AUDIO_CHECK(system.setOutput(s_OutputChoice));
    int drivers = 0;
    if (!ValidateFMODResult(system.getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // With no device the silent output is chosen, so the system can still be initialised.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!ValidateFMODResult(system.setOutput(kOutputTypeNoSound), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    MIREL_AUDIO_CHECK(system.getDriver(&driver));
    SpeakerMode driverMode = kSpeakerModeStereo;
    if (!ValidateFMODResult(system.getDriverCaps(driver, nullptr, nullptr, nullptr, &driverMode), kDriverCapsMessage))
        return false;
    m_DriverSpeakerMode = s_DriverSpeakerModeForTesting >= 0 ? s_DriverSpeakerModeForTesting : int(driverMode);

    // The project's mode is capped by what the driver offers: a setting of 6 on a driver at 2
    // gives 2, while 2 on a driver at 6 stays 2. The setting kSpeakerModeStereoMatrixSetting is
    // passed on without the cap.
    m_ActiveSpeakerMode = m_SpeakerMode;
    if (m_DriverSpeakerMode < m_SpeakerMode && m_SpeakerMode != kSpeakerModeStereoMatrixSetting)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;

    if (system.setSpeakerMode(SpeakerMode(m_ActiveSpeakerMode)) != kOk)
    {
        MIREL_LOG_WARNING("FMOD could not set speaker mode to the one specified in the project settings. Falling "
                          "back to stereo.");
        if (!ValidateFMODResult(system.setSpeakerMode(kSpeakerModeStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }

    uint32_t length = 0;
    int buffers = 0;
    // Read once, before any size has been set. On a later initialisation the kit would report the
    // size set the time before, and a setting of zero could no longer bring back the default.
    if (m_DefaultDSPBufferLength == 0)
    {
        system.getDSPBufferSize(&length, &buffers);
        m_DefaultDSPBufferLength = length;
    }
    if (!ValidateFMODResult(system.getDSPBufferSize(&length, &buffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const uint32_t wanted = m_DSPBufferSize != 0 ? uint32_t(m_DSPBufferSize) : m_DefaultDSPBufferLength;
    if (!ValidateFMODResult(system.setDSPBufferSize(wanted, buffers), "FMOD failed to set DSP Buffer size ... "))
        return false;

    int driverRate = 0;
    SoundFormat format = kSoundFormatPCMFloat;
    Resampler resampler = kResamplerLinear;
    if (!ValidateFMODResult(system.getSoftwareFormat(&driverRate, &format, nullptr, nullptr, &resampler, nullptr),
                            kDriverCapsMessage))
        return false;
    const int rate = m_SampleRate != 0 ? m_SampleRate : driverRate;
    Result result = system.setSoftwareFormat(rate, format, 0, kMaxInputChannels, resampler);
    // Only a refused parameter leads to a second try, with the driver's rate in place of the
    // project's; other errors go to the check below.
    if (result == kErrInvalidParam)
        result = system.setSoftwareFormat(driverRate, format, 0, kMaxInputChannels, resampler);
    if (!ValidateFMODResult(result, kDriverCapsMessage))
        return false;

    if (!ValidateFMODResult(system.setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    OutputType output = kOutputTypeAutoDetect;
    system.getOutput(&output);
    // The wav writers take the name of the file to write as init's extra data; other outputs get
    // null.
    const bool wav = output == kOutputTypeWavWriter || output == kOutputTypeWavWriterNRT;
    void* extra = wav ? const_cast<char*>(s_OutputFile.c_str()) : nullptr;
    result = system.init(m_VirtualVoiceCount, 0, extra);
    if (result != kOk)
    {
        MIREL_LOG_ERROR("FMOD failed to initialize the output device, attempting to initialize the null output.");
        // A device that will not open does not end audio: the second attempt uses the silent
        // output, and without the extra data, which was meant for the first output.
        system.setOutput(kOutputTypeNoSound);
        result = system.init(m_VirtualVoiceCount, 0, nullptr);
    }
    return ValidateFMODResult(result, kInitializeMessage);
}

// Builds two branches under the master: FX_IgnoreVol containing FX_UseVol, and NoFX_IgnoreVol
// containing NoFX_UseVol. The volume is set on the inner groups and the listener's filters sit on
// FX_IgnoreVol. At volume 0.5, a sound in FX_UseVol is halved and one in FX_IgnoreVol is not, yet
// both pass through the filters.
bool AudioManager::BuildChannelGroups()
{
    System& system = *m_FMODSystem;
    if (!ValidateFMODResult(system.createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume),
                            kChannelGroupsMessage) ||
        !ValidateFMODResult(system.createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kChannelGroupsMessage) ||
        !ValidateFMODResult(system.createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
                            kChannelGroupsMessage) ||
        !ValidateFMODResult(system.createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume),
                            kChannelGroupsMessage))
        return false;
    return ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kChannelGroupsMessage) &&
           ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kChannelGroupsMessage) &&
           ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kChannelGroupsMessage) &&
           ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume),
                              kChannelGroupsMessage);
}

// Moves each "SFX Reverb" unit from the inputs of the unit above the master group's head to those
// of a unit two links below that head, found by following input 0 twice. It runs after
// BuildChannelGroups because it walks the finished graph.
void AudioManager::RerouteReverbDSP()
{
    MIREL_AUDIO_CHECK(m_FMODSystem->update());
    DSP* head = nullptr;
    if (MIREL_AUDIO_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&head)) != kOk || head == nullptr)
        return;
    // Missing links end the walk quietly: a graph without them has no reverb to move.
    int count = 0;
    DSP* parent = nullptr;
    if (head->getNumOutputs(&count) != kOk || count == 0 || head->getOutput(0, &parent) != kOk)
        return;
    DSP* first = nullptr;
    DSP* target = nullptr;
    if (head->getNumInputs(&count) != kOk || count == 0 || head->getInput(0, &first) != kOk)
        return;
    if (first->getNumInputs(&count) != kOk || count == 0 || first->getInput(0, &target) != kOk)
        return;
    int inputs = 0;
    MIREL_AUDIO_CHECK(parent->getNumInputs(&inputs));
    for (int i = 0; i < inputs;)
    {
        DSP* input = nullptr;
        char name[32] = {};
        // The conditions run left to right, so the name is asked for only when the input was
        // obtained. An input that cannot be read is passed over like one with another name.
        if (MIREL_AUDIO_CHECK(parent->getInput(i, &input)) != kOk ||
            MIREL_AUDIO_CHECK(input->getInfo(name, nullptr, nullptr)) != kOk || std::strcmp(name, "SFX Reverb") != 0)
        {
            ++i;
            continue;
        }
        // Only the output side is cut, so whatever feeds the reverb stays connected to it.
        MIREL_AUDIO_CHECK(input->disconnectAll(false, true));
        MIREL_AUDIO_CHECK(target->addInput(input));
        // The unit left the parent's inputs: the same index now holds the next one.
        MIREL_AUDIO_CHECK(parent->getNumInputs(&inputs));
    }
}

// Applies the loaded settings to a new or a running system. A changed rate, block size, speaker
// mode or voice count needs a full rebuild, as these are set before init; a changed effect
// virtualisation flag needs only an update of the sources; volume, doppler and rolloff are simply
// set every time.
void AudioManager::InitializeAfterLoad(int awakeMode)
{
    (void)awakeMode;
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        // Only the flag is cleared here; SetPause would also run the pause bookkeeping and notify
        // the sources.
        StoreAudioListenerPause(false);
        if (m_FMODSystem == nullptr)
            return;
    }
    const ConfiguredSettings& configured = m_Configured;
    if (m_SampleRate != configured.sampleRate || m_DSPBufferSize != configured.dspBufferSize ||
        m_SpeakerMode != configured.speakerMode || m_VirtualVoiceCount != configured.virtualVoiceCount ||
        m_RealVoiceCount != configured.realVoiceCount)
    {
        ShutdownReinitializeAndReload();
        // The rebuild may have failed and dropped the system, so the pointer is tested again
        // before the calls below use it.
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_VirtualizeEffects != configured.virtualizeEffects)
    {
        ForEachSoundListMember<AudioSource>(m_Sources, [](AudioSource* source) { source->UpdateEffectActivity(true); });
        // Recording the flag keeps the next load from updating every source again for the same
        // change.
        m_Configured.virtualizeEffects = m_VirtualizeEffects;
    }
    // This comes after a possible rebuild because the rebuild makes new groups, which know nothing
    // of a volume set on the old ones.
    m_AppliedVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        MIREL_AUDIO_CHECK(m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        MIREL_AUDIO_CHECK(m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    MIREL_AUDIO_CHECK(m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale));
}

namespace
{
template <class Body>
void ForEachAudioClip(Body&& body)
{
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(AudioClip::kClassID, clips, false);
    for (Object* clip : clips)
        body(static_cast<AudioClip&>(*clip));
}
} // namespace

// Works from the users down to the system: sources and listeners let go of their channels and
// units while these still exist, then the groups and the master unit go, then the clips' sounds,
// the sound manager, and last the output. The system object remains, for InitFMOD to reopen or the
// caller to release.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    SaveFilterBypassStates();
    ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                               &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    // Each pointer is nulled after its release, as ApplyFilters and the volume code take null to
    // mean that there is no group.
    for (ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            MIREL_AUDIO_CHECK((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        MIREL_AUDIO_CHECK(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group was obtained from the system, not created here, so only the pointer is
    // dropped.
    m_ChannelGroup_FMODMaster = nullptr;
    ForEachAudioClip([](AudioClip& clip) { clip.ReleaseSound(); });
    m_SoundManager.reset();
    MIREL_AUDIO_CHECK(m_FMODSystem->close());
}

// Rebuilds the system with the current settings. The order matters: CloseFMOD saves the filter
// states, the clips get their sounds back in the new system, and only then does RestoreFilterUnits
// set up the sources that play them.
void AudioManager::ShutdownReinitializeAndReload()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    // Every clip loads its sound again, from its stored data.
    ForEachAudioClip([](AudioClip& clip) { clip.ReloadFromDisk(); });
    // The block length may have changed with the system: the filters' array follows it.
    if (ScriptAudioBufferProvider* provider = m_ScriptBufferProvider.load())
        GetAudioFilterScripting().makeBufferProvider(provider);
    RestoreFilterUnits();
    // Set here so that the callbacks run for any rebuild, whatever led to it. m_DeviceWasChanged
    // is left alone, so scripts are told of a device change only when a device event set it.
    m_ConfigurationChanged = true;
    NotifyConfigurationChanged();
}

// Scheduled sources go first so that they are in the source list for this frame's update.
// Listeners go before sources because the sources measure against the listener's position and
// matrix.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    ProcessScheduledSources();
    ForEachSoundListMember<AudioListener>(m_Listeners, [](AudioListener* listener) { listener->Update(); });
    ForEachSoundListMember<AudioSource>(m_Sources, [](AudioSource* source) { source->Update(); });
    int rate = 0;
    if (MIREL_AUDIO_CHECK(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr)) == kOk)
        s_HostState.sampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    // Only the updated and paused bits change here; the others are carried over from the load.
    uint32_t flags = s_HostState.flags.load(std::memory_order_relaxed) | AudioHostState::kFlagUpdated;
    // The player's pause reaches the manager as the application pause.
    flags = m_ApplicationPause ? (flags | AudioHostState::kFlagPlayerPaused) : (flags & ~AudioHostState::kFlagPlayerPaused);
    s_HostState.flags.store(flags, std::memory_order_relaxed);
    RenderPacedBlocks();
    MIREL_AUDIO_CHECK(m_FMODSystem->update());
    // SystemCallback only asks for the reset. It is done here, after the kit's update has
    // returned, because closing the system inside its own callback would pull it away from under
    // the running call.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ShutdownReinitializeAndReload();
    }
    NotifyConfigurationChanged();
    // The frame's audio update is the manager's, then the sound layer's: loads that finished
    // start the plays that waited for them.
    if (m_SoundManager != nullptr)
        m_SoundManager->Update();
}

// Renders as many blocks as the player's clock says should exist by now, for the outputs that no
// device drives.
void AudioManager::RenderPacedBlocks()
{
    if (!s_OutputPacedByPlayerClock)
        return;
    OutputType output = kOutputTypeAutoDetect;
    if (m_FMODSystem->getOutput(&output) != kOk ||
        (output != kOutputTypeWavWriterNRT && output != kOutputTypeNoSoundNRT))
        return;
    int rate = 0;
    uint32_t length = 0;
    int buffers = 0;
    if (MIREL_AUDIO_CHECK(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr)) != kOk ||
        MIREL_AUDIO_CHECK(m_FMODSystem->getDSPBufferSize(&length, &buffers)) != kOk || rate <= 0 || length == 0)
        return;
    // A clock that reads earlier than the start would give a negative count, which cannot be
    // converted to unsigned, so it counts as zero.
    const double elapsed = std::max(0.0, Mirel::Host::GetTimeSinceStartup() - m_PacedStart);
    // The count comes from the total time, not from the frame's, so rounding does not add up. At
    // 48000 Hz with blocks of 1024, one second gives 46.875, so 46 are due; with 45 already
    // rendered, one more follows.
    const uint64_t due = uint64_t(elapsed * double(rate) / double(length));
    if (due <= m_PacedBlocks)
        return;
    // RenderBlocks takes an int, so the difference is capped before it is narrowed.
    const int blocks = int(std::min<uint64_t>(due - m_PacedBlocks, uint64_t(INT32_MAX)));
    MIREL_AUDIO_CHECK(m_FMODSystem->RenderBlocks(blocks));
    m_PacedBlocks = due;
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachSoundListMember<AudioListener>(m_Listeners, [](AudioListener* listener) { listener->FixedUpdate(); });
    ForEachSoundListMember<AudioSource>(m_Sources, [](AudioSource* source) { source->FixedUpdate(); });
}

void AudioManager::ProcessScheduledSources()
{
    // The pass takes the sources scheduled so far: one that is scheduled while it runs waits for
    // the next update rather than being dropped with the list.
    ListElement due;
    // InsertBefore relinks the node, which takes it out of the scheduled list and so ends the
    // loop. Inserting before the head appends, so the sources keep the order in which they were
    // scheduled.
    while (!SoundListIsEmpty(m_ScheduledSources))
        m_ScheduledSources.Next()->InsertBefore(due);
    if (SoundListIsEmpty(due))
        return;
    // The clock is read once for the whole pass, so sources scheduled with the same negative delay
    // start on the same tick.
    const uint64_t clock = GetDSPClock();
    while (!SoundListIsEmpty(due))
    {
        AudioSource* source = static_cast<SoundListNode<AudioSource>*>(due.Next())->GetOwner();
        source->m_ScheduledNode.RemoveFromList();
        const double delay = source->m_ScheduledDelay;
        SoundChannelInstance* channel = source->m_Channel.Get();
        // A delay of zero sets no start tick, and a source without a channel has nothing to set it
        // on; both still join the source list below.
        if (delay != 0.0 && channel != nullptr)
        {
            // At 48000 Hz with 96000 ticks spent paused, a delay of 2.0 starts at tick 96000 +
            // 96000 = 192000. A delay of -0.5 with the clock at 300000 starts at 324000.
            int rate = 0;
            MIREL_AUDIO_CHECK(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
            // A positive delay is a DSP time, which does not count the ticks spent paused; a
            // negative one counts from now.
            const uint64_t start =
                delay > 0.0 ? SecondsToTicks(delay, rate) + m_PausedTicks : SecondsToTicks(-delay, rate) + clock;
            // The tick is split into the high and low halves the kit expects, the reverse of
            // ReadClock.
            channel->setDelay(kDelayTypeDSPClockStart, uint32_t(start >> 32), uint32_t(start));
            source->m_HasScheduledStart = true;
        }
        // The start tick is already on the channel when the pause state is updated last, so the
        // channel is not let go before it knows when to begin.
        AddAudioSource(source);
        source->UpdateChannels();
        source->UpdatePauseState();
    }
}

void AudioManager::SetPause(bool paused)
{
    if (GetAudioListenerPause() == paused)
        return;
    // The flag must be stored first, because UpdatePauseState reads it back through IsPaused.
    StoreAudioListenerPause(paused);
    UpdatePauseState();
}

bool AudioManager::GetPause() const
{
    return GetAudioListenerPause();
}

void AudioManager::SetApplicationPause(bool paused)
{
    if (m_ApplicationPause == paused)
        return;
    m_ApplicationPause = paused;
    UpdatePauseState();
}

bool AudioManager::IsPaused(bool ignoreListenerPause) const
{
    // A source that ignores the listener pause still stops with the application.
    return m_ApplicationPause || (GetAudioListenerPause() && !ignoreListenerPause);
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const bool paused = IsPaused(false);
    // Only a change of the combined state is recorded, so lifting one pause while the other holds
    // keeps the interval open. A pause from tick 1000 to tick 5000 adds 4000 to m_PausedTicks,
    // which GetDSPTime subtracts.
    if (paused && !m_PauseRecorded)
    {
        m_PauseStart = GetDSPClock();
        m_PauseRecorded = true;
    }
    else if (!paused && m_PauseRecorded)
    {
        m_PausedTicks += GetDSPClock() - m_PauseStart;
        m_PauseStart = 0;
        m_PauseRecorded = false;
    }
    ForEachSoundListMember<AudioSource>(m_Sources, [](AudioSource* source) { source->UpdatePauseState(); });
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    if (m_DisableAudio || listener == nullptr)
        return;
    // Inserting before the head puts the listener at the end of the list, where GetAudioListener
    // looks for the active one.
    listener->m_Node.InsertBefore(m_Listeners);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    if (listener != nullptr)
        listener->m_Node.RemoveFromList();
}

// Supplies the distance gain for a channel. The gain is 1 when the channel has no instance or no
// source, and also when the source has a spatializer unit, so no attenuation is applied here for
// it.
float AudioManager::RolloffCallback(Channel* channel, float)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != kOk)
        return 1.0f;
    const SoundChannelInstance* instance = GetSoundUserDataObject<SoundChannelInstance>(userData);
    if (instance == nullptr || instance->m_AudioSource == nullptr || instance->m_AudioSource->HasSpatializerUnit())
        return 1.0f;
    return instance->m_AudioSource->CalculateAttenuation();
}

AudioListener* AudioManager::GetAudioListener() const
{
    if (SoundListIsEmpty(m_Listeners))
        return nullptr;
    // The list is a ring around its head, so the element before the head is the one added last.
    return static_cast<SoundListNode<AudioListener>*>(m_Listeners.Previous())->GetOwner();
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    if (m_DisableAudio || source == nullptr)
        return;
    source->m_SourceNode.InsertBefore(m_Sources);
}

// Both nodes are unlinked because a source whose start is still pending is in the scheduled list
// and may not be in the source list yet.
void AudioManager::RemoveAudioSource(AudioSource* source)
{
    if (source == nullptr)
        return;
    source->m_SourceNode.RemoveFromList();
    source->m_ScheduledNode.RemoveFromList();
}

void AudioManager::UnscheduleSource(AudioSource* source)
{
    if (source != nullptr)
        source->m_ScheduledNode.RemoveFromList();
}

// The sign of the delay carries its meaning to ProcessScheduledSources: positive is a DSP time in
// seconds, negative a wait counted from that pass, zero no start time. Scheduling a source again
// replaces its delay and moves it to the end of the list.
void AudioManager::ScheduleSource(AudioSource* source, double delay)
{
    if (m_DisableAudio || source == nullptr)
        return;
    source->m_ScheduledDelay = delay;
    source->m_ScheduledNode.InsertBefore(m_ScheduledSources);
}

uint64_t AudioManager::GetDSPClock() const
{
    return ReadClock(m_FMODSystem);
}

double AudioManager::GetDSPTime() const
{
    if (m_FMODSystem == nullptr)
        return 0.0;
    const uint32_t rate = s_HostState.sampleRate.load(std::memory_order_relaxed);
    if (rate == 0)
        return 0.0;
    // During a pause the tick at which it began is used, so the time stands still. With the clock
    // at 144000, 48000 ticks paused and a rate of 48000, the result is 2.0 seconds.
    const uint64_t clock = m_PauseRecorded ? m_PauseStart : GetDSPClock();
    return double(clock - m_PausedTicks) / double(rate);
}

void AudioManager::UpdateListener(const Vector& position, const Vector& velocity, const Vector& up, const Vector& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    // The kit takes forward before up, the reverse of this method's own order.
    MIREL_AUDIO_CHECK(m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up));
}

bool AudioManager::SetOutputDevice(const Guid* device)
{
    if (m_FMODSystem == nullptr)
        return false;
    // A null or default-constructed id selects driver 0 and sets no change flags; SystemCallback
    // sets them itself when it comes this way.
    if (device == nullptr || *device == Guid{})
    {
        m_CurrentDevice = Guid{};
        return MIREL_AUDIO_CHECK(m_FMODSystem->setDriver(0)) == kOk;
    }
    int drivers = 0;
    int current = 0;
    if (MIREL_AUDIO_CHECK(m_FMODSystem->getNumDrivers(&drivers)) != kOk ||
        MIREL_AUDIO_CHECK(m_FMODSystem->getDriver(&current)) != kOk)
        return false;
    char name[64] = {};
    Guid guid;
    // The device is already in use, so this succeeds without a switch and without marking the
    // configuration as changed.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &guid) == kOk && guid == *device)
        return true;
    for (int i = 0; i < drivers; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &guid) != kOk || !(guid == *device))
            continue;
        const Result result = m_FMODSystem->setDriver(i);
        if (result == kOk)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_CurrentDevice = *device;
            return true;
        }
        // When the wanted device does not open, the driver used before is put back, but the result
        // is still false because the request was not met.
        if (result == kErrOutputInit)
            m_FMODSystem->setDriver(current);
        return false;
    }
    return false;
}

int AudioManager::GetNumOutputDrivers() const
{
    int count = 0;
    if (m_FMODSystem == nullptr || MIREL_AUDIO_CHECK(m_FMODSystem->getNumDrivers(&count)) != kOk)
        return 0;
    return count;
}

// When the device list changes, the device chosen last is selected again. If that fails, a reset
// is requested for the next Update to carry out. With no drivers left nothing is done, and the kit
// gets kOk in each of these cases.
Result AudioManager::SystemCallback(System* system, SystemCallbackType type, void* data1, void* data2)
{
    (void)data1;
    if (type == kSystemCallbackDeviceListChanged)
    {
        void* userData = nullptr;
        system->getUserData(&userData);
        auto* manager = static_cast<AudioManager*>(userData);
        int drivers = 0;
        if (system->getNumDrivers(&drivers) != kOk || drivers < 1 || manager == nullptr)
            return kOk;
        if (manager->SetOutputDevice(&manager->m_CurrentDevice))
        {
            // SetOutputDevice returns true without setting these flags for driver 0 and for a
            // device already in use, so they are set here for both.
            manager->m_ConfigurationChanged = true;
            manager->m_DeviceWasChanged = true;
        }
        else
        {
            MIREL_LOG_WARNING("Default audio device was changed, but the audio system failed to initialize it (%s). "
                              "Attempting to reset sound system.",
                              ErrorString(kErrOutputInit));
            manager->m_ResetRequested = true;
        }
        return kOk;
    }
    if (int(type) == 7)
        return data2 != nullptr ? kErrInvalidParam : kOk;
    return kOk;
}

// Both flags are cleared before the callbacks run, so a change made inside a callback raises them
// anew and leads to a nested notification. The depth counter ends such a chain: the calls at depth
// 0 and 1 run the callbacks, and the one at depth 2 only logs.
void AudioManager::NotifyConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    const int depth = m_ConfigurationCallbackDepth++;
    if (depth >= 2)
    {
        MIREL_LOG_ERROR("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                        "calls have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                        "AudioSettings.SetConfiguration in response to device changes.");
    }
    else
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke();
        if (s_ScriptInvoker != nullptr)
            s_ScriptInvoker(deviceWasChanged);
    }
    --m_ConfigurationCallbackDepth;
}

// Looks the plugin up by name on each call, so the answer follows the plugins registered at that
// moment; null means that none is chosen or none matches. The comparison stops at the size of the
// name field, so a name that fills it entirely is not read past its end.
AudioEffectDefinitionWrapper* AudioManager::GetSpatializerDefinition()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    std::vector<AudioEffectDefinitionWrapper*> spatializers;
    GetSpatializerEffectDefinitions(spatializers);
    for (AudioEffectDefinitionWrapper* wrapper : spatializers)
        if (std::strncmp(wrapper->GetDefinition().name, m_SpatializerPlugin.c_str(), sizeof(AudioEffectDefinition::name)) == 0)
            return wrapper;
    return nullptr;
}

// Deleting a wrapper drops one counted reference, so a definition still used by a unit lives on
// until that unit lets go.
void AudioManager::ReleaseEffectWrappers()
{
    for (AudioEffectDefinitionWrapper* wrapper : m_EffectWrappers)
        MIREL_DELETE(wrapper, kMemAudio);
    m_EffectWrappers.clear();
    m_EffectWrappers.shrink_to_fit();
}

// The lists are emptied first because their heads are part of this object, while sources and
// listeners may outlive it. CloseFMOD still reaches those objects, as it finds them by class. The
// base class is torn down last.
void AudioManager::CleanupBeforeDestroy()
{
    UnlinkAll(m_Sources);
    UnlinkAll(m_Listeners);
    UnlinkAll(m_ScheduledSources);
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    DestroyScriptBufferProvider();
    ReleaseEffectWrappers();
    Super::CleanupBeforeDestroy();
}

// The strings are the keys of the stored form, some with spaces and some with the member's name,
// so renaming a member must leave its string alone. The alignment at the end pads after the two
// bools.
template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kVolumeMetaFlag);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AudioManager)
