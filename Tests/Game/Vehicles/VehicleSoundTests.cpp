#include "Game/Vehicles/VehicleSound.h"

#include "Game/Framework/Audio/AudioController.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Physics/Collision.h"
#include "Tests/Game/Vehicles/VehicleSceneTest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using Game::VehicleSound;
using SR::Ref;

class VehicleSoundTest : public vehicle_test::VehicleSceneTest
{
protected:
    // What the vehicle hears of a hit on a static collider of this layer.
    void HitColliderOn(int32_t layer)
    {
        Ref<ME::GameObject> other = MakeGameObject("Other");
        other->set_layer(layer);
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        collision->m_Collider = vehicle_test::AddComponent<ME::BoxCollider>(other);
        m_Vehicle->RaiseCollided(collision);
    }
    // The ids the triggers stopped since the last call, in order: a controller without items
    // names each id it was asked to stop.
    std::string Stops()
    {
        constexpr std::string_view kUnknown = "AudioController: unknown audio id ";
        std::string stops;
        const std::string log = TakeLog();
        for (size_t at = log.find(kUnknown); at != std::string::npos; at = log.find(kUnknown, at))
        {
            at += kUnknown.size();
            stops += log.substr(at, log.find('\n', at) - at) + " ";
        }
        return stops;
    }
};

TEST_F(VehicleSoundTest, TheEngineStartsOnTheFirstPositiveThrottleOnly)
{
    MakeCar();
    for (float throttle : {0.0f, -1.0f})
    {
        m_Input->throttle = throttle;
        Frames(3);
        EXPECT_FALSE(m_Sound->engineStarted) << throttle;
        EXPECT_EQ(m_Sounds->Take(), "") << throttle;
    }
    m_Input->throttle = 0.5f;
    Frames(3);
    EXPECT_TRUE(m_Sound->engineStarted);
    EXPECT_EQ(m_Sounds->Take(), "at start\nat loop\n");
    ASSERT_FALSE(m_Sound->engineLoop.IsNull());
    EXPECT_FLOAT_EQ(m_Sound->baseVolume, 0.8f);
}

// Nobody at the controls (the world levels' idle input): the engine waits for the vehicle's first
// drive, which its drive request gives once the start delay is over, and starts with it.
TEST_F(VehicleSoundTest, OnTheIdleThrottleTheEngineStartsWithTheVehiclesFirstDrive)
{
    MakeCar();
    m_Input->throttle = 0.0f;
    Frames(3);
    EXPECT_FALSE(m_Sound->engineStarted);
    EXPECT_EQ(m_Sounds->Take(), "");
    m_Vehicle->driveState = 1;
    Frames(1);
    EXPECT_TRUE(m_Sound->engineStarted);
    EXPECT_EQ(m_Sounds->Take(), "at start\nat loop\n");
}

TEST_F(VehicleSoundTest, PitchAndVolumeFollowSpeedAndThrottle)
{
    MakeCar();
    struct Case
    {
        float speed, throttle, pitch, volume;
    };
    // k = InverseLerp(0, 60, speed) * clamp(throttle): at rest the minimum, from 60 and full throttle
    // the maximum.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.65f},      {60.0f, 1.0f, 1.5f, 1.0f}, {120.0f, 1.0f, 1.5f, 1.0f},
        {30.0f, 0.5f, 1.125f, 0.7375f}, {60.0f, 2.0f, 1.5f, 1.0f}, {60.0f, -1.0f, 1.0f, 0.65f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(m_Sound->EnginePitch(c.speed, c.throttle), c.pitch) << c.speed << " " << c.throttle;
        EXPECT_FLOAT_EQ(m_Sound->EngineVolume(c.speed, c.throttle), c.volume) << c.speed << " " << c.throttle;
    }

    // Running at rest: the minimum pitch with the wobble, the base volume times the minimum.
    m_Input->throttle = 1.0f;
    Frames(3);
    ASSERT_FALSE(m_Sound->engineLoop.IsNull());
    const float wobble = VehicleSound::Wobble(ME::Time::get_time());
    EXPECT_NEAR(m_Sound->engineLoop->get_Pitch(), 1.0f * wobble, 2e-3f);
    EXPECT_FLOAT_EQ(m_Sound->engineLoop->volume, 0.8f * 0.65f);
}

TEST_F(VehicleSoundTest, LandingSoundsAndOnlyHitsOutsideVehiclesAndWheelsCrash)
{
    MakeCar();
    // The wheels touch: the next fixed step lands the vehicle.
    m_Vehicle->isGrounded = false;
    Frames(3);
    EXPECT_EQ(m_Sounds->Take(), "play VehicleLanding\n");

    HitColliderOn(Game::GameLayers::kVehicleLayer);
    HitColliderOn(Game::GameLayers::kWheelLayer);
    EXPECT_EQ(m_Sounds->Take(), "");
    HitColliderOn(Game::GameLayers::kLevelLayer);
    EXPECT_EQ(m_Sounds->Take(), "play VehicleCrash\n");
    // Outside driving the triggers start nothing.
    m_Machine->state = static_cast<int32_t>(LevelState::Building);
    HitColliderOn(Game::GameLayers::kLevelLayer);
    EXPECT_EQ(m_Sounds->Take(), "");
}

TEST_F(VehicleSoundTest, TheResultAndTheExplosionStopEverySound)
{
    AddScript<Game::AudioController>(MakeGameObject("Audio"));
    MakeCar();
    m_Input->throttle = 1.0f;
    Frames(2);
    m_Input->throttle = 0.0f;
    m_Sounds->Take();
    TakeLog();

    SetState(LevelState::Driving, LevelState::Result);
    Frames(2);
    EXPECT_FALSE(m_Sound->engineStarted);
    EXPECT_EQ(Stops(), "start loop boom ");
    EXPECT_EQ(m_Sounds->Take(), "");

    // The delayed explosion: everything stops, then the explosion plays at the vehicle.
    m_Machine->state = static_cast<int32_t>(LevelState::Driving);
    m_Trigger->Exploding.Raise();
    EXPECT_EQ(Stops(), "start loop boom ");
    EXPECT_EQ(m_Sounds->Take(), "at boom\n");

    // Disabled: stopped, and the explosion no longer reaches it.
    m_Sound->set_enabled(false);
    EXPECT_EQ(Stops(), "start loop boom ");
    m_Trigger->Exploding.Raise();
    EXPECT_EQ(Stops(), "");
    EXPECT_EQ(m_Sounds->Take(), "");
}

} // namespace
