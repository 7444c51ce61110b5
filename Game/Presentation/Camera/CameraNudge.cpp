#include "Game/Presentation/Camera/CameraNudge.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Time.h"
#include "Game/Presentation/Camera/BuildCameraController.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;

float CameraNudge::GetNudgeDistance()
{
    const float zoom = cameraView->Zoom();
    const float t = std::clamp((zoom - kNearZoom) / (kFarZoom - kNearZoom), 0.0f, 1.0f);
    return kShortestNudge + (kLongestNudge - kShortestNudge) * t;
}

void CameraNudge::Nudge(float amount, float duration)
{
    if (!buildingCore->IsInputEnabled())
        return;
    if (!nudgeRoutine.IsNull())
        nudgeRoutine->Stop();
    nudgeRoutine = StartOwnedRoutine(NudgeRoutine(Ref<CameraNudge>(this), Vector2{0.0f, amount}, duration));
}

Ref<System::Collections::IEnumerator> CameraNudge::NudgeRoutine(Ref<CameraNudge> nudge, Vector2 offset, float duration)
{
    // Rounded to the nearest whole step, halves to even (the default rounding mode). A duration or
    // fixed step that gives no finite positive count (not a number, negative, a step of 0) gives
    // no steps, and the count is kept inside what it is stored in.
    const float ratio = duration / ME::Time::get_fixedDeltaTime();
    const int32_t steps = std::isfinite(ratio) && ratio > 0.0f
                              ? static_cast<int32_t>(std::fmin(std::nearbyint(ratio), float(kMaxNudgeSteps)))
                              : 0;
    int32_t stepsLeft = steps;
    const Vector2 step = steps > 0 ? Vector2{offset.x / steps, offset.y / steps} : Vector2{0.0f, 0.0f};
    while (stepsLeft >= 1 && !nudge->buildingCore->IsBuilding())
    {
        --stepsLeft;
        nudge->cameraController->Pan(Vector2{-step.x, -step.y});
        co_yield SR::New<ME::WaitForFixedUpdate>();
    }
}

Ref<Tarnwell::DependencySet> CameraNudge::DeclareDependencies()
{
    Ref<CameraNudge> self(this);
    // One after the other: the lookups run in declaration order.
    Set building = Inject<BuildingInput>(self, buildingCore);
    Set view = Inject<CameraView>(self, cameraView);
    Set camera = Inject<BuildCameraController>(self, cameraController);
    Set joints = Inject<JointEditing>(self, jointEditing);
    return Combine5(Empty(), building, view, camera, joints);
}

void CameraNudge::OnEnableEx()
{
    Ref<CameraNudge> self(this);
    if (onJointSelected.IsNull())
    {
        onJointSelected = JointSelectionHandler::Bind<&CameraNudge::OnJointSelected>(self);
        onJointReleased = JointSelectionHandler::Bind<&CameraNudge::OnJointReleased>(self);
    }
    jointEditing->add_JointSelected(onJointSelected);
    jointEditing->add_JointReleased(onJointReleased);
}

void CameraNudge::OnDisableEx()
{
    if (!IsAlive(jointEditing.Get()))
        return;
    jointEditing->remove_JointSelected(onJointSelected);
    jointEditing->remove_JointReleased(onJointReleased);
}

} // namespace Game
