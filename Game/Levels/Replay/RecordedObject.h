#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Recording/ReplayTarget.h"

// Put on a scene object that takes part in replay recordings: while a recording runs (or is
// paused) the object is registered with the scene's replay recorder, and while a replay plays the
// live object is hidden, so that only its recorded copy shows. Hiding deactivates the object, which
// also takes it out of the recording; showing it again joins a recording still running. After
// playback an object with a ReplayToggleBehaviour of its own stays inactive (the replay's toggle
// decides about it), any other gets back the active flag it had. Main thread.

namespace Game
{
class RecordingController;
class ReplayPlayer;
class ReplayRecorder;
} // namespace Game

namespace Game
{

class RecordedObject : public Tarnwell::InjectableBehaviour, public IReplayTarget, public IReplayable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordedObject, Tarnwell::InjectableBehaviour, "Game", "RecordedObject")
    MIREL_IMPLEMENTS(IReplayTarget)
    MIREL_IMPLEMENTS(IReplayable)
    using Handler = Mirel::ScriptRuntime::Delegate<void()>;
    RecordedObject() : InjectableBehaviour() {}

    MIREL_FIELD_F(bool, registered, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::Object>, recorderData, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, recordOrder) = 0;
    MIREL_FIELD_F(Ref<RecordingController>, recordingController, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayRecorder>, recorder, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, wasActive, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(bool, hidden, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<MirelEngine::Component>, blocker, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, recordedFlag) = false;
    MIREL_FIELD_F(Ref<Handler>, onRecordingStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Handler>, onPlaybackStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Handler>, onPlaybackStopped, Mirel::ScriptRuntime::kFieldPrivate);

    // What the recorder reads of the object.
    Ref<MirelEngine::GameObject> get_RecordedGameObject() { return get_gameObject(); }
    bool get_RecordedFlag() { return recordedFlag; }
    Ref<System::Object> get_RecorderData() { return recorderData; }
    void set_RecorderData(Ref<System::Object> value) { recorderData = value; }
    int32_t get_RecordOrder() { return recordOrder; }
    bool get_IsRegistered() { return registered; }
    bool get_IsHidden() { return hidden; }
    MIREL_METHOD(get_RecordedGameObject)
    MIREL_METHOD(get_RecordedFlag)
    MIREL_METHOD(get_RecorderData)
    MIREL_METHOD(set_RecorderData)
    MIREL_METHOD(get_RecordOrder)
    MIREL_METHOD(get_IsRegistered)
    MIREL_METHOD(get_IsHidden)

    // The recorder's target: the object itself, recreated on playback from the prefab library's
    // entry of the object's name under the replay root, in world space when recordedFlag is set.
    Ref<MirelEngine::GameObject> get_TargetGameObject() override { return get_gameObject(); }
    Ref<System::String> get_PrefabKey() override { return get_gameObject()->get_name(); }
    ReplayParentKind get_ParentKind() override { return ReplayParentKind::ReplayRoot; }
    bool get_UsesWorldSpace() override { return recordedFlag; }
    MIREL_METHOD(get_TargetGameObject)
    MIREL_METHOD(get_PrefabKey)
    MIREL_METHOD(get_ParentKind)
    MIREL_METHOD(get_UsesWorldSpace)

    // Registers the object with the recorder, once.
    void JoinRecording();
    // While a replay plays: the object's own active flag kept, the object deactivated.
    void HideForPlayback();
    // After playback: the kept flag back, or inactive with a blocker.
    void RestoreAfterPlayback();
    MIREL_METHOD(JoinRecording)
    MIREL_METHOD(HideForPlayback)
    MIREL_METHOD(RestoreAfterPlayback)

    // Two steps: the controller, the player and the recorder; then the blocker taken and the
    // player's two events heard.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void SetUpPlayback();
    // Joins a recording that runs or is paused, else waits for the next one to start.
    void OnEnableEx() override;
    // Stops waiting and leaves the recording.
    void OnDisableEx() override;
    // The player's two events given up.
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SetUpPlayback)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)
};

// The scale of the immediate-mode debug panels' widths: the screen's height over 1024 pixels.
float GuiScale();

} // namespace Game
