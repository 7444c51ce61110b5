#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "ScriptAPI/Math/Vector2.h"

// Pans the building camera a short way, smoothly over a few fixed steps, as the joint editor picks
// a joint up (up) and lets it go (down, by the opposite amount), so that the finger does not hide
// the joint. The way is longer the farther the camera is from the building plane. A nudge runs
// only while the building input accepts input, replaces one that runs (the part of that one
// already panned stays), and stops early once the building input starts building. Main thread.

namespace Game
{
class BuildCameraController;
class CameraView;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CameraNudge : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CameraNudge, Tarnwell::InjectableBehaviour, "Game", "CameraNudge")
    CameraNudge() {}

    // Seconds of every nudge.
    static constexpr float kNudgeDuration = 0.1f;
    // The nudge's length runs from the shortest to the longest as the camera's zoom value runs
    // between the two zooms.
    static constexpr float kShortestNudge = 0.5f;
    static constexpr float kLongestNudge = 2.0f;
    static constexpr float kNearZoom = 10.0f;
    static constexpr float kFarZoom = 35.0f;
    // A nudge pans at most this many fixed steps.
    static constexpr int32_t kMaxNudgeSteps = 1 << 20;

    // --- Dependencies, in lookup order. The building input is both the busy flag and the
    // input-allowed check. ---
    MIREL_FIELD(Ref<BuildingInput>, buildingCore);
    MIREL_FIELD(Ref<CameraView>, cameraView);
    MIREL_FIELD(Ref<BuildCameraController>, cameraController);
    MIREL_FIELD(Ref<JointEditing>, jointEditing);

    // The nudge running, or none.
    MIREL_FIELD(Ref<Tarnwell::RoutineRunner>, nudgeRoutine);
    MIREL_FIELD_F(Ref<JointSelectionHandler>, onJointSelected, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<JointSelectionHandler>, onJointReleased, Mirel::ScriptRuntime::kFieldPrivate);

    // The length of a nudge in grid units for the camera's current zoom.
    float GetNudgeDistance();
    void NudgeUp() { Nudge(GetNudgeDistance(), kNudgeDuration); }
    void NudgeDown() { Nudge(-GetNudgeDistance(), kNudgeDuration); }
    // Pans the camera by -(0, amount) in equal parts, one a fixed step, over the seconds.
    void Nudge(float amount, float duration);
    MIREL_METHOD(GetNudgeDistance)
    MIREL_METHOD(NudgeUp)
    MIREL_METHOD(NudgeDown)
    MIREL_METHOD(Nudge)

    // The joint editor's events; what they carry is not read.
    void OnJointSelected(Ref<JointMoveSelection>) { NudgeUp(); }
    void OnJointReleased(Ref<JointMoveSelection>) { NudgeDown(); }
    MIREL_METHOD(OnJointSelected)
    MIREL_METHOD(OnJointReleased)

    static Ref<System::Collections::IEnumerator> NudgeRoutine(Ref<CameraNudge> nudge, MirelEngine::Vector2 offset,
                                                              float duration);

    // --- Lifecycle: the joint editor's events are heard while enabled ---
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

} // namespace Game
