#pragma once

#include "Game/Framework/Utilities/Scene/ComponentRecorder.h"
#include "Game/Persistence/ReplayMessages.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/UI/Text.h"

#include <limits>

// The replay's component recorders: each samples one component of a recorded game object into its
// track of the object's record while recording, and sets the component from that track while
// playing back. Keyframes are written only when a value changed (ReplayKeys); the transform, the
// bridge part's colour and the sound's volume and pitch get a hold keyframe one interval before a
// change after a quiet stretch and blend between keyframes, the rest step from keyframe to
// keyframe. Main thread.

namespace Game
{
class ReplayAudioLibrary;
class ReplayToggleBehaviour;
class StressDisplay;
class VehicleDamageColor;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// What a game object's recorder set calls on each of its recorders.
class IReplayComponentRecorder
{
    MIREL_INTERFACE(IReplayComponentRecorder, "Game", "IReplayComponentRecorder")
    virtual void Record(float time) = 0;
    virtual void Apply(float time) = 0;
    // False while the track holds nothing that Apply could read: a recorded object without this
    // component leaves its track empty, and its copy on playback may still carry one.
    virtual bool HasKeyframes() = 0;
    MIREL_METHOD(Record)
    MIREL_METHOD(Apply)
    MIREL_METHOD(HasKeyframes)

protected:
    ~IReplayComponentRecorder() = default;
};

// The two virtual entries of the recorder base and of the interface as one.
#define GAME_REPLAY_RECORDER_ENTRIES(Base)                                                                             \
    MIREL_IMPLEMENTS(IReplayComponentRecorder)                                                                         \
    void Record(float time) override                                                                                   \
    {                                                                                                                  \
        Base::Record(time);                                                                                            \
    }                                                                                                                  \
    void Apply(float time) override                                                                                    \
    {                                                                                                                  \
        Base::Apply(time);                                                                                             \
    }                                                                                                                  \
    void OnRecord(float time) override;                                                                                \
    void OnApply(float time) override;                                                                                 \
    bool HasKeyframes() override;                                                                                      \
    MIREL_METHOD(Record)                                                                                               \
    MIREL_METHOD(Apply)                                                                                                \
    MIREL_METHOD(OnRecord)                                                                                             \
    MIREL_METHOD(OnApply)                                                                                              \
    MIREL_METHOD(HasKeyframes)

using GameObjectRecorderBase =
    Tarnwell::ComponentRecorder<Ref<MirelEngine::GameObject>, Ref<Persistence::GameObjectTrack>>;
using TransformRecorderBase =
    Tarnwell::ComponentRecorder<Ref<MirelEngine::Transform>, Ref<Persistence::TransformTrack>>;
using BridgePartRecorderBase = Tarnwell::ComponentRecorder<Ref<StressDisplay>, Ref<Persistence::BridgePartTrack>>;
using RendererRecorderBase = Tarnwell::ComponentRecorder<Ref<MirelEngine::Renderer>, Ref<Persistence::RendererTrack>>;
using UITextRecorderBase = Tarnwell::ComponentRecorder<Ref<MirelEngine::UI::Text>, Ref<Persistence::StringTrack>>;
using BlendShapeRecorderBase =
    Tarnwell::ComponentRecorder<Ref<MirelEngine::SkinnedMeshRenderer>, Ref<Persistence::BlendShapesTrack>>;
using ParticleSystemRecorderBase =
    Tarnwell::ComponentRecorder<Ref<MirelEngine::ParticleSystem>, Ref<Persistence::ParticlesTrack>>;
using VehicleDamageRecorderBase =
    Tarnwell::ComponentRecorder<Ref<VehicleDamageColor>, Ref<Persistence::DamageColorTrack>>;
using ToggleRecorderBase = Tarnwell::ComponentRecorder<Ref<ReplayToggleBehaviour>, Ref<Persistence::BehaviourTrack>>;
using AudioSourceRecorderBase =
    Tarnwell::ComponentRecorder<Ref<MirelEngine::AudioSource>, Ref<Persistence::AudioTrack>>;

// The object's own active flag, and its name at every sample.
class ReplayGameObjectRecorder final : public GameObjectRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayGameObjectRecorder, GameObjectRecorderBase, "Game",
                                    "ReplayGameObjectRecorder")
    ReplayGameObjectRecorder() = default;
    ReplayGameObjectRecorder(Ref<MirelEngine::GameObject> gameObject, Ref<Persistence::GameObjectTrack> track,
                             float interval)
        : GameObjectRecorderBase(gameObject, track, interval)
    {
    }
    GAME_REPLAY_RECORDER_ENTRIES(GameObjectRecorderBase)
};

// Position and rotation in world or local space by the flag, the local scale.
class ReplayTransformRecorder final : public TransformRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayTransformRecorder, TransformRecorderBase, "Game", "ReplayTransformRecorder")
    ReplayTransformRecorder() = default;
    ReplayTransformRecorder(Ref<MirelEngine::Transform> transform, Ref<Persistence::TransformTrack> track,
                            float interval, float positionLimit, float rotationLimit, float scaleLimit, bool world)
        : TransformRecorderBase(transform, track, interval), positionThreshold(positionLimit),
          rotationThreshold(rotationLimit), scaleThreshold(scaleLimit), worldSpace(world)
    {
    }
    MIREL_FIELD(float, positionThreshold) = 0.0f;
    MIREL_FIELD(float, rotationThreshold) = 0.0f;
    MIREL_FIELD(float, scaleThreshold) = 0.0f;
    MIREL_FIELD(bool, worldSpace) = false;
    GAME_REPLAY_RECORDER_ENTRIES(TransformRecorderBase)
};

// A bridge link's stress colour with its painting mode, role and material.
class ReplayBridgePartRecorder final : public BridgePartRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayBridgePartRecorder, BridgePartRecorderBase, "Game",
                                    "ReplayBridgePartRecorder")
    ReplayBridgePartRecorder() = default;
    ReplayBridgePartRecorder(Ref<StressDisplay> display, Ref<Persistence::BridgePartTrack> track, float interval)
        : BridgePartRecorderBase(display, track, interval)
    {
    }
    GAME_REPLAY_RECORDER_ENTRIES(BridgePartRecorderBase)
};

// The renderer's switch, and its lightmap placement once.
class ReplayRendererRecorder final : public RendererRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayRendererRecorder, RendererRecorderBase, "Game", "ReplayRendererRecorder")
    ReplayRendererRecorder() = default;
    ReplayRendererRecorder(Ref<MirelEngine::Renderer> renderer, Ref<Persistence::RendererTrack> track, float interval)
        : RendererRecorderBase(renderer, track, interval)
    {
    }
    // The lightmap placement went across: at the first Record or the first Apply.
    MIREL_FIELD(bool, lightmapDone) = false;
    GAME_REPLAY_RECORDER_ENTRIES(RendererRecorderBase)
};

// A UI text through its virtual text property.
class ReplayUITextRecorder final : public UITextRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayUITextRecorder, UITextRecorderBase, "Game", "ReplayUITextRecorder")
    ReplayUITextRecorder() = default;
    ReplayUITextRecorder(Ref<MirelEngine::UI::Text> text, Ref<Persistence::StringTrack> track, float interval)
        : UITextRecorderBase(text, track, interval)
    {
    }
    GAME_REPLAY_RECORDER_ENTRIES(UITextRecorderBase)
};

// One weight list per blend-shape channel of the renderer's shared mesh; a renderer without a
// mesh raises NullReferenceException.
class ReplayBlendShapeRecorder final : public BlendShapeRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayBlendShapeRecorder, BlendShapeRecorderBase, "Game",
                                    "ReplayBlendShapeRecorder")
    ReplayBlendShapeRecorder() = default;
    ReplayBlendShapeRecorder(Ref<MirelEngine::SkinnedMeshRenderer> renderer, Ref<Persistence::BlendShapesTrack> track,
                             float interval, float threshold)
        : BlendShapeRecorderBase(renderer, track, interval), blendShapeThreshold(threshold)
    {
    }
    MIREL_FIELD(float, blendShapeThreshold) = 0.0f;
    GAME_REPLAY_RECORDER_ENTRIES(BlendShapeRecorderBase)
};

// Every live particle at every sample that finds some; playback shows the particles of the
// keyframe at or before the time.
class ReplayParticleSystemRecorder final : public ParticleSystemRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayParticleSystemRecorder, ParticleSystemRecorderBase, "Game",
                                    "ReplayParticleSystemRecorder")
    ReplayParticleSystemRecorder() = default;
    ReplayParticleSystemRecorder(Ref<MirelEngine::ParticleSystem> system, Ref<Persistence::ParticlesTrack> track,
                                 float interval)
        : ParticleSystemRecorderBase(system, track, interval)
    {
    }
    // Reused between samples; grown when the system holds more.
    MIREL_FIELD_F(Ref<MirelEngine::ParticleSystem::ParticleArray>, particles, Mirel::ScriptRuntime::kFieldPrivate);
    GAME_REPLAY_RECORDER_ENTRIES(ParticleSystemRecorderBase)
};

// A vehicle's damage colour, stepped.
class ReplayVehicleDamageRecorder final : public VehicleDamageRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayVehicleDamageRecorder, VehicleDamageRecorderBase, "Game",
                                    "ReplayVehicleDamageRecorder")
    ReplayVehicleDamageRecorder() = default;
    ReplayVehicleDamageRecorder(Ref<VehicleDamageColor> damage, Ref<Persistence::DamageColorTrack> track,
                                float interval)
        : VehicleDamageRecorderBase(damage, track, interval)
    {
    }
    GAME_REPLAY_RECORDER_ENTRIES(VehicleDamageRecorderBase)
};

// Whether a toggle's target is on; playback hands the value to the toggle as its override.
class ReplayToggleRecorder final : public ToggleRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayToggleRecorder, ToggleRecorderBase, "Game", "ReplayToggleRecorder")
    ReplayToggleRecorder() = default;
    ReplayToggleRecorder(Ref<ReplayToggleBehaviour> toggle, Ref<Persistence::BehaviourTrack> track, float interval)
        : ToggleRecorderBase(toggle, track, interval)
    {
    }
    GAME_REPLAY_RECORDER_ENTRIES(ToggleRecorderBase)
};

// A sound source's volume and pitch with its clip's name and loop flag. Playback starts the clip
// when the time passes its recorded start (within the clip's first second, or at any time for a
// loop), stops it when the time goes back, and blends volume and pitch.
class ReplayAudioSourceRecorder final : public AudioSourceRecorderBase, public IReplayComponentRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayAudioSourceRecorder, AudioSourceRecorderBase, "Game",
                                    "ReplayAudioSourceRecorder")
    static constexpr const char* kMissingClip = "Replay: no audio clip named ";
    ReplayAudioSourceRecorder() = default;
    ReplayAudioSourceRecorder(Ref<MirelEngine::AudioSource> source, Ref<Persistence::AudioTrack> track, float interval,
                              Ref<ReplayAudioLibrary> library)
        : AudioSourceRecorderBase(source, track, interval), audioLibrary(library)
    {
    }
    // None while recording.
    MIREL_FIELD(Ref<ReplayAudioLibrary>, audioLibrary);
    MIREL_FIELD_F(bool, warned, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, lastApplied, Mirel::ScriptRuntime::kFieldPrivate) = -std::numeric_limits<float>::infinity();
    MIREL_FIELD_F(float, startTime, Mirel::ScriptRuntime::kFieldPrivate) = -std::numeric_limits<float>::infinity();
    MIREL_FIELD_F(bool, playing, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // What a paused playback calls instead of Apply.
    void Stop();
    MIREL_METHOD(Stop)
    GAME_REPLAY_RECORDER_ENTRIES(AudioSourceRecorderBase)
};

#undef GAME_REPLAY_RECORDER_ENTRIES
} // namespace Game
