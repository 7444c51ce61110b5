#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/UI/Input/PointerOverUiCheck.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The camera suites' doubles: the interface check, the joint editor and the building input, each
// answering what the test sets.
namespace camera_test
{
using Mirel::ScriptRuntime::Ref;

class PointerOverUiDouble final : public Game::PointerOverUiCheck
{
    MIREL_CLASS(PointerOverUiDouble, Game::PointerOverUiCheck, "CameraTests", "PointerOverUiDouble")

    MIREL_FIELD(bool, overUi) = false;

    bool IsPointerOverUi(MirelEngine::Vector2) override { return overUi; }
    MIREL_METHOD(IsPointerOverUi)
};

class JointEditingDouble final : public Game::JointEditing
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JointEditingDouble, Game::JointEditing, "CameraTests", "JointEditingDouble")
    JointEditingDouble() {}

    MIREL_FIELD(bool, busy) = false;

    bool HasSelection() override { return busy; }
    MIREL_METHOD(HasSelection)
};

// The building input without its scene: only its mode is read.
class BuildingInputDouble final : public Game::BuildingInput
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildingInputDouble, Game::BuildingInput, "CameraTests", "BuildingInputDouble")
    BuildingInputDouble() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The camera controller without its scene or modes: every pan it is asked for, with the fixed
// time at which it came.
class BuildCameraControllerDouble final : public Game::BuildCameraController
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildCameraControllerDouble, Game::BuildCameraController, "CameraTests",
                                    "BuildCameraControllerDouble")
    BuildCameraControllerDouble();

    MIREL_FIELD(Ref<System::Collections::Generic::List<MirelEngine::Vector2>>, pans);
    MIREL_FIELD(Ref<System::Collections::Generic::List<float>>, panTimes);

    void Pan(MirelEngine::Vector2 gridDelta) override;
    MIREL_METHOD(Pan)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override {}
    void OnDisableEx() override {}
    void OnDestroyEx() override {}
    // No drags to apply and no mode to apply them to.
    void LateUpdate() {}
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)
    MIREL_METHOD(LateUpdate)
};

void RegisterCameraTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace camera_test
