#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Recording/ReplayRecordingEngine.h"
#include "Game/Replay/Recording/ReplayTarget.h"

// Game.ReplayRecorder: what game code talks to for a replay recording. It keeps the registered
// targets in registration order and drives the ReplayRecordingEngine of its own game object:
// Record starts (or resumes), Pause and Stop, and GetClip hands out what was recorded. Recorded
// data stays after Stop until the next new recording; a new recording and a stop tell the change
// listeners. Main thread.

namespace Game
{
class ReplayClip;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayRecorder : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayRecorder, Tarnwell::InjectableBehaviour, "Game", "ReplayRecorder")
    using TargetList = ReplayRecordingEngine::TargetList;
    using RecordHandler = Mirel::ScriptRuntime::Delegate<void()>;
    ReplayRecorder() : InjectableBehaviour() { targets = TargetList::New(); }

    MIREL_FIELD_F(Ref<TargetList>, targets, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayRecordingEngine>, engine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, ReplayRecordStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, ReplayRecordStopped, Mirel::ScriptRuntime::kFieldPrivate);

    void add_ReplayRecordStarted(Ref<RecordHandler> handler) { ReplayRecordStarted += handler.Get(); }
    void remove_ReplayRecordStarted(Ref<RecordHandler> handler) { ReplayRecordStarted -= handler.Get(); }
    void add_ReplayRecordStopped(Ref<RecordHandler> handler) { ReplayRecordStopped += handler.Get(); }
    void remove_ReplayRecordStopped(Ref<RecordHandler> handler) { ReplayRecordStopped -= handler.Get(); }
    MIREL_METHOD(add_ReplayRecordStarted)
    MIREL_METHOD(remove_ReplayRecordStarted)
    MIREL_METHOD(add_ReplayRecordStopped)
    MIREL_METHOD(remove_ReplayRecordStopped)

    Ref<ReplayRecordingEngine> get_Engine() const { return engine; }
    Ref<TargetList> get_Targets() const { return targets; }
    MIREL_METHOD(get_Engine)
    MIREL_METHOD(get_Targets)

    // Paused: back to recording, nothing else. Otherwise a new recording of the registered targets
    // replaces the last one, and ReplayRecordStarted follows.
    void Record();
    // Paused, whatever the state was.
    void Pause();
    // Idle, the data kept; ReplayRecordStopped in every state.
    void Stop();
    bool IsRecording() { return engine->get_IsRecording(); }
    bool IsPaused() { return engine->get_IsPaused(); }
    bool IsIdle() { return engine->get_IsIdle(); }
    bool HasData() { return engine->get_HasData(); }
    // The clock advances and every recorded object is sampled, whatever the state and the interval.
    void SampleNow();
    // The recorded tracks in order (shared, not copied) and a copy of the settings.
    Ref<ReplayClip> GetClip();
    // A target registered twice logs an error naming its game object and changes nothing. While a
    // recording runs or is paused the target joins it with a sample at once; one without
    // IReplayable raises InvalidOperationException then and is not registered.
    void Register(Ref<IReplayTarget> target);
    // Objects already in a running recording keep being sampled.
    void Unregister(Ref<IReplayTarget> target);
    MIREL_METHOD(Record)
    MIREL_METHOD(Pause)
    MIREL_METHOD(Stop)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsIdle)
    MIREL_METHOD(HasData)
    MIREL_METHOD(SampleNow)
    MIREL_METHOD(GetClip)
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    // Binds the engine of its own game object.
    void OnEnableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
};
} // namespace Game
