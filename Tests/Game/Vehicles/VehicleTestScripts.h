#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/IDriveInput.h"
#include "Game/Vehicles/SelectedLevel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/Component.h"

// The vehicle suites' own scripts, in "VehicleTests.dll": a driving input the test sets, and the
// player loop's physics step for suites that drive through engine frames.
namespace vehicle_test
{

class TestDriveInput final : public MirelEngine::MonoBehaviour, public Game::IDriveInput
{
    MIREL_CLASS(TestDriveInput, MirelEngine::MonoBehaviour, "VehicleTests", "TestDriveInput")
    MIREL_IMPLEMENTS(Game::IDriveInput)

    MIREL_FIELD(float, throttle) = 0.0f;
    MIREL_FIELD(float, airMove) = 0.0f;
    MIREL_FIELD(float, airRotate) = 0.0f;
    MIREL_FIELD(float, airTorque) = 0.0f;

    float get_Throttle() override { return throttle; }
    float get_AirMove() override { return airMove; }
    float get_AirRotate() override { return airRotate; }
    float get_AirTorque() override { return airTorque; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)
};

// The physics step of the player loop, after every script's fixed update: made last, it is the
// last of the fixed pass.
class PhysicsStep final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PhysicsStep, MirelEngine::MonoBehaviour, "VehicleTests", "PhysicsStep")

    void FixedUpdate() { GetPhysicsManager().FixedUpdate(); }
    MIREL_METHOD(FixedUpdate)
};

// The registry suite's level registry: the selected level a test sets.
class TestSelectedLevel final : public Tarnwell::InjectableBehaviour, public Game::ISelectedLevel
{
    MIREL_CLASS(TestSelectedLevel, Tarnwell::InjectableBehaviour, "VehicleTests", "TestSelectedLevel")
    MIREL_IMPLEMENTS(Game::ISelectedLevel)

    MIREL_FIELD(bool, ready) = true;
    MIREL_FIELD(Mirel::ScriptRuntime::Ref<System::String>, levelId);
    MIREL_FIELD(Mirel::ScriptRuntime::Ref<System::String>, themeKey);

    bool get_IsReady() override { return ready; }
    Mirel::ScriptRuntime::Ref<System::String> get_SelectedLevelId() override { return levelId; }
    Mirel::ScriptRuntime::Ref<System::String> get_SelectedThemeKey() override { return themeKey; }
    MIREL_METHOD(get_IsReady)
    MIREL_METHOD(get_SelectedLevelId)
    MIREL_METHOD(get_SelectedThemeKey)
    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

inline void RegisterVehicleTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<TestDriveInput>(image);
    Mirel::ScriptRuntime::RegisterClass<PhysicsStep>(image);
    // The registry suite's.
    Mirel::ScriptRuntime::RegisterClass<TestSelectedLevel>(image);
}

} // namespace vehicle_test
