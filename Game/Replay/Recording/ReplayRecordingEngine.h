#pragma once

#include "Game/Replay/Recording/ReplaySettings.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"

#include <limits>

// The recording half of a replay: the recording's state, its own clock, the sampling schedule and
// one recorded object per recorded game object, each with its track of the save model and its
// component recorders. It sits beside the ReplayRecorder that drives it, on the same game object.
// Main thread.

namespace Game
{
class IReplayTarget;
class IReplayable;
class ReplayObjectRecorder;
} // namespace Game

namespace Game::Persistence
{
class RecordedObject;
} // namespace Game::Persistence

namespace Game
{
using Mirel::ScriptRuntime::Ref;

enum class ReplayRecordingState : int32_t
{
    Idle = 0,
    Recording = 1,
    Paused = 2,
};
MIREL_ENUM(ReplayRecordingState, "Game", "ReplayRecordingState")
MIREL_ENUM_VALUES(ReplayRecordingState, {"Idle", ReplayRecordingState::Idle},
                  {"Recording", ReplayRecordingState::Recording}, {"Paused", ReplayRecordingState::Paused})

// One recorded game object: its name when the entry was made, its track and the recorders that
// fill it (made for recording, so without a clip library).
class ReplayRecordedObject final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayRecordedObject, System::Object, "Game", "ReplayRecordedObject")
    ReplayRecordedObject() = default;
    ReplayRecordedObject(Ref<MirelEngine::GameObject> gameObject, Ref<Persistence::RecordedObject> track,
                         ReplaySettings settings, bool worldSpace);

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, gameObject);
    MIREL_FIELD(Ref<Persistence::RecordedObject>, track);
    MIREL_FIELD(ReplaySettings, settings) = {};
    MIREL_FIELD(Ref<ReplayObjectRecorder>, recorder);

    // Nothing once the game object is gone (its track keeps what it had); otherwise the track's
    // first and last times and every component recorder at the time.
    void Sample(float time);
    MIREL_METHOD(Sample)
};

class ReplayRecordingEngine final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayRecordingEngine, MirelEngine::MonoBehaviour, "Game", "ReplayRecordingEngine")
    using RecordedList = System::Collections::Generic::List<Ref<ReplayRecordedObject>>;
    using TargetList = System::Collections::Generic::List<Ref<IReplayTarget>>;
    ReplayRecordingEngine() { recordedObjects = RecordedList::New(); }

    // Past this clock value nothing is sampled any more, which bounds a recording's memory; the
    // half-precision key times are still exact to an eighth of a second there.
    static constexpr float kMaximumClock = 150.9f;
    static constexpr const char* kNotReplayable = "A replay target must implement IReplayable: ";

    MIREL_FIELD(ReplayRecordingState, state) = ReplayRecordingState::Idle;
    MIREL_FIELD(float, clock) = 0.0f;
    MIREL_FIELD(float, lastSampleTime) = -std::numeric_limits<float>::infinity();
    MIREL_FIELD(ReplaySettings, settings) = {};
    MIREL_FIELD(int32_t, lastSampleFrame) = -1;
    MIREL_FIELD(Ref<RecordedList>, recordedObjects);

    bool get_IsRecording() const { return state == ReplayRecordingState::Recording; }
    bool get_IsPaused() const { return state == ReplayRecordingState::Paused; }
    bool get_IsIdle() const { return state == ReplayRecordingState::Idle; }
    // Some recorded object's track has started.
    bool get_HasData();
    MIREL_METHOD(get_IsRecording)
    MIREL_METHOD(get_IsPaused)
    MIREL_METHOD(get_IsIdle)
    MIREL_METHOD(get_HasData)

    // A new recording of the targets at clock 0, sampled once before any frame passes; destroyed
    // targets are passed over. Every target is checked first: one without IReplayable raises
    // InvalidOperationException and leaves the state and the earlier recording as they were.
    void StartRecording(Ref<TargetList> targets);
    // Entries for the target and its descendants down to those that are replayable themselves,
    // unless its game object has entries already; with sampleNow, they are sampled at the clock at once.
    // InvalidOperationException for a target without IReplayable, adding nothing.
    void AddTarget(Ref<IReplayTarget> target, bool sampleNow);
    // The clock advances by the frame's unscaled time, at most the engine's maximum frame time.
    void AdvanceClock();
    // Every recorded object at the clock, unless the clock is past the cap.
    void Sample();
    void Update();
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(AddTarget)
    MIREL_METHOD(AdvanceClock)
    MIREL_METHOD(Sample)
    MIREL_METHOD(Update)

private:
    static Ref<IReplayable> ReplayableOf(const Ref<IReplayTarget>& target);
    void AddDescendants(const Ref<MirelEngine::Transform>& parent, const Ref<Persistence::RecordedObject>& rootTrack,
                        bool worldSpace);
    void SampleAdded(const Ref<MirelEngine::GameObject>& gameObject);
};
} // namespace Game
