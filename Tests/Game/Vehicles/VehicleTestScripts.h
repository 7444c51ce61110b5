#pragma once

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Presentation/Destruction/ExplosionEffects.h"
#include "ScriptAPI/Core/Time.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Progress/SelectedLevel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/Component.h"

#include <string>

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

// The sound and zone suites' sound triggers: what would start under the driving rule, as
// "play <id>" and "at <id>", whether or not a controller exists. A sound played at a transform gets
// an audio object of volume 0.8 on that transform's object. Stops go to the controller itself.
class RecordingSoundTrigger final : public Game::GameSoundTrigger
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingSoundTrigger, Game::GameSoundTrigger, "VehicleTests",
                                    "RecordingSoundTrigger")
    RecordingSoundTrigger() : GameSoundTrigger() { calls = Calls::New(); }

    using Calls = System::Collections::Generic::List<Mirel::ScriptRuntime::Ref<System::String>>;
    MIREL_FIELD(Mirel::ScriptRuntime::Ref<Calls>, calls);

    Mirel::ScriptRuntime::Ref<Game::AudioObject> Play(Mirel::ScriptRuntime::Ref<System::String> audioId) override
    {
        if (!audioId.IsNull() && LevelDrives())
            Record("play ", audioId);
        return nullptr;
    }
    Mirel::ScriptRuntime::Ref<Game::AudioObject> PlayAtTransform(
        Mirel::ScriptRuntime::Ref<System::String> audioId,
        Mirel::ScriptRuntime::Ref<MirelEngine::Transform> transform) override
    {
        if (audioId.IsNull() || !LevelDrives())
            return nullptr;
        Record("at ", audioId);
        // The object drives a source of its own, found when it wakes.
        if (transform->get_gameObject()->GetComponent<MirelEngine::AudioSource>().IsNull())
            transform->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<MirelEngine::AudioSource>());
        Mirel::ScriptRuntime::Ref<Game::AudioObject> object = Mirel::ScriptRuntime::RefCast<Game::AudioObject>(
            transform->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<Game::AudioObject>()));
        object->audioId = audioId;
        object->volume = 0.8f;
        return object;
    }
    MIREL_METHOD(Play)
    MIREL_METHOD(PlayAtTransform)

    // The calls so far, one a line, and forgets them.
    std::string Take()
    {
        std::string text;
        for (const Mirel::ScriptRuntime::Ref<System::String>& call : *calls)
            text += call->ToUTF8() + "\n";
        calls->Clear();
        return text;
    }

private:
    bool LevelDrives()
    {
        return MirelEngine::EngineObjectIsAlive(Mirel::ScriptRuntime::Ref<MirelEngine::Object>(level.Get())) &&
               level->GetState() == static_cast<int32_t>(Game::LevelState::Driving);
    }
    void Record(const char* what, Mirel::ScriptRuntime::Ref<System::String> audioId)
    {
        calls->Add(System::String::Concat(Mirel::ScriptRuntime::Ref<System::String>(System::String::New(what)), audioId));
    }
};

// The explosion suite's bridge blast: each pulse's radius and game time, then the real pulse.
class RecordingBridgeBlast final : public Game::BridgeBlast
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingBridgeBlast, Game::BridgeBlast, "VehicleTests", "RecordingBridgeBlast")
    RecordingBridgeBlast() { pulses = Pulses::New(); }

    using Pulses = System::Collections::Generic::List<MirelEngine::Vector2>;
    // (radius, time) per pulse.
    MIREL_FIELD(Mirel::ScriptRuntime::Ref<Pulses>, pulses);

    void ApplyPulse(float fraction) override
    {
        pulses->Add(MirelEngine::Vector2{m_Radius * fraction, MirelEngine::Time::get_time()});
        BridgeBlast::ApplyPulse(fraction);
    }
    MIREL_METHOD(ApplyPulse)
};

inline void RegisterVehicleTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<TestDriveInput>(image);
    Mirel::ScriptRuntime::RegisterClass<PhysicsStep>(image);
    // The registry suite's.
    Mirel::ScriptRuntime::RegisterClass<TestSelectedLevel>(image);
    // The sound and zone suites'.
    Mirel::ScriptRuntime::RegisterClass<RecordingSoundTrigger>(image);
    // The explosion suite's.
    Mirel::ScriptRuntime::RegisterClass<RecordingBridgeBlast>(image);
}

} // namespace vehicle_test
