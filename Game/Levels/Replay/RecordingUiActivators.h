#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Video/VideoRecordingWrapper.h"

// The screen elements that only gameplay video recording uses: revealed, once after injection,
// when recording is available and the build switches them on; the layout shifter also moves its
// elements down to make room when its layout gate is active. They only ever reveal: nothing here
// hides an element. The object arrays are expected to hold no empty slots (an empty one is passed
// over). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The per-build switches of the recording screens, found as the scene's singleton.
class BuildFlags : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildFlags, Tarnwell::InjectableBehaviour, "Game", "BuildFlags")
    BuildFlags() : InjectableBehaviour() {}
    MIREL_FIELD(bool, recordingLayoutFlag) = false;
    MIREL_FIELD(bool, recordingUiFlag) = false;
    MIREL_FIELD(bool, recordingUiAltFlag) = false;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class RecordingUiActivator : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingUiActivator, Tarnwell::InjectableBehaviour, "Game", "RecordingUiActivator")
    using ObjectArray = System::TypeArrayOf<MirelEngine::GameObject>;
    RecordingUiActivator() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<ObjectArray>, objects);
    MIREL_FIELD(bool, isActive) = false;
    MIREL_FIELD_F(Ref<VideoRecordingWrapper>, recording, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildFlags>, flags, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_IsActive() { return isActive; }
    void set_IsActive(bool value) { isActive = value; }
    MIREL_METHOD(get_IsActive)
    MIREL_METHOD(set_IsActive)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Decide();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Decide)
};

class RecordingUiActivatorAlt : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingUiActivatorAlt, Tarnwell::InjectableBehaviour, "Game",
                                    "RecordingUiActivatorAlt")
    using ObjectArray = System::TypeArrayOf<MirelEngine::GameObject>;
    RecordingUiActivatorAlt() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<ObjectArray>, objects);
    MIREL_FIELD(Ref<RecordingUiActivator>, layoutGate);
    MIREL_FIELD(bool, isActive) = false;
    MIREL_FIELD_F(Ref<VideoRecordingWrapper>, recording, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildFlags>, flags, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_IsActive() { return isActive; }
    void set_IsActive(bool value) { isActive = value; }
    MIREL_METHOD(get_IsActive)
    MIREL_METHOD(set_IsActive)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Decide();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Decide)
};

class RecordingLayoutShifter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingLayoutShifter, Tarnwell::InjectableBehaviour, "Game",
                                    "RecordingLayoutShifter")
    using ObjectArray = System::TypeArrayOf<MirelEngine::GameObject>;
    RecordingLayoutShifter() : InjectableBehaviour() {}

    // How far a shifted element moves down, in its rectangle's local units.
    static constexpr float kShift = -140.0f;

    MIREL_FIELD(Ref<ObjectArray>, objects);
    MIREL_FIELD(Ref<RecordingUiActivator>, layoutGate);
    MIREL_FIELD_F(Ref<VideoRecordingWrapper>, recording, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildFlags>, flags, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Decide();
    // Both corner offsets moved by the same amount, so the size stays.
    static void MoveDown(Ref<MirelEngine::GameObject> element);
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Decide)
    MIREL_METHOD(MoveDown)
};

} // namespace Game
