/*
 * Checks how device readings and game controllers reach the engine. The first test calls the
 * remapping functions directly, while the sensor fixture feeds recorded samples through the start
 * and update calls and reads back the engine's stores with the content orientation forced to 3.
 * The joystick fixture installs its own input manager in the global table, connects virtual
 * controllers and polls them, then looks up keys by name. Sensor and joystick state is reached
 * through free functions and outlives a test, so both fixtures put it back in their teardown.
 */
#include "Classes/iPhone_Sensors.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SensorReadings.h"
#include "Tests/Classes/FakeEngine.h"

#include "Platform/Host/HostControllers.h"
#include "Platform/Host/HostSensors.h"

#include <gtest/gtest.h>

using namespace Mirel::Host;

namespace
{

// Orientation 3 maps (x, y) to (-y, x), 4 maps it to (y, -x) and 2 negates both. Orientation 0
// leaves the pair alone, just as 1 does.
TEST(SensorRemap, ReadingsTurnWithTheContentOrientation)
{
    struct Case
    {
        int32_t orientation;
        float x, y;
    };
    // A raw (1, 2).
    const Case cases[] = {{1, 1, 2}, {2, -1, -2}, {3, -2, 1}, {4, 2, -1}, {0, 1, 2}};
    for (const Case& c : cases)
    {
        float x = 1.0f, y = 2.0f;
        RemapToContentOrientation(x, y, c.orientation);
        EXPECT_EQ(x, c.x) << c.orientation;
        EXPECT_EQ(y, c.y) << c.orientation;
    }
    float x = 1.0f, y = 0.0f;
    RemapToContentOrientation(x, y, 3);
    // A zero y comes back negated. The comparison accepts either sign of zero, since -0.0f equals
    // 0.0f.
    EXPECT_EQ(x, -0.0f);
    EXPECT_EQ(y, 1.0f);

    // Headings gain a fixed angle: 90 degrees for orientation 3, 180 for 2, 270 for 4 and none for
    // 1, so 10 becomes 100, 190, 280 and 10.
    const std::pair<int32_t, float> headings[] = {{3, 100.0f}, {2, 190.0f}, {4, 280.0f}, {1, 10.0f}};
    for (const auto& [orientation, expected] : headings)
        EXPECT_FLOAT_EQ(RemapHeadingToContentOrientation(10.0f, orientation), expected) << orientation;

    // The identity attitude becomes the orientation's own turn.
    float qx = 0, qy = 0, qz = 0, qw = 1;
    RemapAttitudeToContentOrientation(qx, qy, qz, qw, 3);
    // Both parts have the size of the sine and cosine of 45 degrees, which makes a quarter turn
    // about z. A quaternion and its negation describe the same rotation, but the test pins these
    // signs.
    EXPECT_FLOAT_EQ(qz, 0.70710677f);
    EXPECT_FLOAT_EQ(qw, -0.70710677f);

    // With remapping off, x stays 1 where orientation 3 would give -2. The switch is global, so it
    // has to be turned on again for the tests that follow.
    SetRemapMotionToOrientation(false);
    x = 1.0f, y = 2.0f;
    RemapToContentOrientation(x, y, 3);
    EXPECT_EQ(x, 1.0f);
    SetRemapMotionToOrientation(true);
}

class ShellSensors : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSensorReadings();
        // Orientation 3 swaps the axes, so a reading that skipped the remapping shows up as a
        // wrong value.
        SetSensorContentOrientationForTesting(3);
    }
    void TearDown() override
    {
        MotionSensorsStop();
        SetRecordedMotionSource(false);
        SetRecordedLocationSource(false);
        SetGyroscopeEnabled(false, 0.0);
        SetSensorContentOrientationForTesting(0);
        SetAccelerationFrameQuery(nullptr);
        ResetSensorReadings();
        ResetFakeEngine();
        GetFakeEngineSettings() = FakeEngineSettings{};
    }
};

TEST_F(ShellSensors, WithoutASourceTheUpdateReportsZerosAndTheIdentity)
{
    // Non-zero values go in first, so the zeros and the identity below can only come from the
    // update overwriting them.
    SetGravity(1, 2, 3);
    SetAttitude(1, 0, 0, 0);
    MotionSensorsStart();
    EXPECT_FALSE(IsAccelerometerRunning());
    MotionSensorsUpdate();
    const MotionReadings& m = GetMotionReadings();
    EXPECT_EQ(m.gravity[0] + m.gravity[1] + m.gravity[2], 0.0f);
    EXPECT_EQ(m.attitude[0], 0.0f);
    EXPECT_EQ(m.attitude[3], 1.0f);
}

TEST_F(ShellSensors, ARecordedSourceReachesTheEngineTurned)
{
    SetRecordedMotionSource(true);
    SetGyroscopeEnabled(true, 0.02);
    MotionSensorsStart();
    ASSERT_TRUE(IsAccelerometerRunning());
    // The interval is computed in float and then widened. Dividing as doubles would give a
    // slightly different number and fail this exact comparison.
    EXPECT_EQ(GetAccelerometerUpdateInterval(), double(1.0f / 60.0f));
    DeliverAccelerometerSample(1, 0, 0.5, 2.0);
    // The events are copied out only after this wait, so the count of one is not taken too early.
    WaitForAccelerometerDelivery();
    const std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 1u);
    // The sample (1, 0) turns to (-0, 1) at orientation 3, and z passes through unchanged.
    EXPECT_EQ(events[0].x, -0.0f);
    EXPECT_EQ(events[0].y, 1.0f);
    EXPECT_EQ(events[0].z, 0.5f);

    SetRecordedGyroRate({1, 0, 0});
    DeviceMotion motion;
    motion.gravity = {0, -1, 0};
    SetRecordedDeviceMotion(motion);
    MotionSensorsUpdate();
    const MotionReadings& m = GetMotionReadings();
    // The rate (1, 0, 0) moves to the y axis, and gravity (0, -1, 0) to the x axis as 1. The
    // attitude was left at its default and takes the turn that the identity takes.
    EXPECT_EQ(m.rawRotationRate[1], 1.0f);
    EXPECT_EQ(m.gravity[0], 1.0f);
    EXPECT_FLOAT_EQ(m.attitude[2], 0.70710677f);
    // A second start keeps the manager and its accelerometer.
    MotionSensorsStart();
    EXPECT_TRUE(IsAccelerometerRunning());
}

TEST_F(ShellSensors, AFrequencyOfZeroStartsNoAccelerometer)
{
    // The frequency must be set before the start, which is where it takes effect. A source is
    // present, so only the zero can keep the accelerometer from running.
    GetFakeEngineSettings().accelerometerFrequency = 0;
    SetRecordedMotionSource(true);
    MotionSensorsStart();
    EXPECT_FALSE(IsAccelerometerRunning());
}

TEST_F(ShellSensors, LocationAndHeadingReachTheStores)
{
    SetRecordedLocationSource(true);
    MotionSensorsStart();
    Location location;
    location.latitude = 52.5;
    location.timestamp = 1.0e9;
    DeliverLocation(location);
    EXPECT_EQ(GetLocationStatus(), 2);
    // 52.5 has an exact float value, so the narrower reading can be compared for equality.
    EXPECT_EQ(GetLocationReading().latitude, 52.5f);
    EXPECT_EQ(GetLocationReading().timestamp, 1.0e9);
    // At orientation 3 the headings 10 and 20 gain 90 degrees, and the raw field (1, 0) turns so
    // that its y becomes 1.
    DeliverHeading({10, 20, 1, 0, 3, 5.0});
    EXPECT_EQ(GetHeadingStatus(), 2);
    EXPECT_FLOAT_EQ(GetHeadingReading().magneticHeading, 100.0f);
    EXPECT_FLOAT_EQ(GetHeadingReading().trueHeading, 110.0f);
    EXPECT_EQ(GetHeadingReading().y, 1.0f);
    // One location failure moves both statuses from 2 to 3, the heading's included.
    DeliverLocationFailure();
    EXPECT_EQ(GetLocationStatus(), 3);
    EXPECT_EQ(GetHeadingStatus(), 3);
}

// Controllers through SDL's virtual game controllers into the engine's input manager.
class ShellJoysticks : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which
        // therefore also runs with no manager installed.
        if (!AreControllersAvailable())
            GTEST_SKIP() << "SDL game controllers are unavailable";
        SetGlobalManager(kManagerInputManager, &input);
        ResetJoysticksForTesting();
    }
    void TearDown() override
    {
        ShutdownControllers();
        ResetJoysticksForTesting();
        // The table holds a pointer to this fixture's member, so it is cleared before the member
        // is destroyed.
        SetGlobalManager(kManagerInputManager, nullptr);
    }
    // One poll, as the touch table's publication runs it, and the end of the engine's frame.
    void Poll()
    {
        JoysticksUpdate();
        // The key states are copied before EndFrame closes the frame, so a test can still check a
        // one-frame press after Poll returns.
        seenDown = input.GetKeyDown(StringToKey("joystick 1 button 0"));
        anyDown = input.GetKeyDown(StringToKey("joystick button 0"));
        held = input.GetKey(StringToKey("joystick 1 button 0"));
        input.EndFrame();
    }
    InputManager input{kMemDefault};
    bool seenDown = false;
    bool anyDown = false;
    bool held = false;
};

TEST_F(ShellJoysticks, AButtonSetsItsKeyTheAnyJoystickKeyAndItsAxis)
{
    ASSERT_TRUE(ConnectVirtualController(0));
    ASSERT_TRUE(ConnectVirtualController(1));
    SetVirtualButton(1, VirtualButton::A, true);
    SetVirtualAxis(1, VirtualAxis::LeftY, 1.0f);
    JoysticksUpdate();
    // Controller slots count from 0 and joystick names from 1, so slot 1 answers as joystick 2.
    // Joystick 1 is connected as well, to show that the press does not leak to it.
    EXPECT_TRUE(input.GetKey(StringToKey("joystick 2 button 14")));
    EXPECT_FALSE(input.GetKey(StringToKey("joystick 1 button 14")));
    EXPECT_TRUE(input.GetKey(StringToKey("joystick button 14")));
    EXPECT_EQ(input.GetJoystickAxis(2, 14), 1.0f);
    EXPECT_EQ(input.GetJoystickAxis(2, 1), -1.0f); // up on the stick is negative
    EXPECT_EQ(input.GetJoystickAxis(1, 14), 0.0f);
    input.EndFrame();
    SetVirtualButton(1, VirtualButton::A, false);
    JoysticksUpdate();
    // Releasing the button has to clear the joystick's own key, the shared key and the axis.
    EXPECT_FALSE(input.GetKey(StringToKey("joystick 2 button 14")));
    EXPECT_FALSE(input.GetKey(StringToKey("joystick button 14")));
    EXPECT_EQ(input.GetJoystickAxis(2, 14), 0.0f);
}

TEST_F(ShellJoysticks, APausePressReadsPressedForOnePollAndTwoCancelOut)
{
    ASSERT_TRUE(ConnectVirtualController(0));
    Poll(); // the controller joins and gets its pause handler
    SetVirtualButton(0, VirtualButton::Pause, true);
    Poll();
    EXPECT_TRUE(seenDown);
    EXPECT_TRUE(anyDown);
    SetVirtualButton(0, VirtualButton::Pause, false);
    Poll();
    EXPECT_FALSE(held);

    // Two pause events between polls: the flag toggles back.
    GameController* controller = GetConnectedControllers()[0];
    // Calling the handler directly relies on the first poll having installed it. No poll comes
    // between the two calls, so the next one finds nothing to report.
    controller->controllerPausedHandler(controller);
    controller->controllerPausedHandler(controller);
    Poll();
    EXPECT_FALSE(seenDown);
    EXPECT_FALSE(held);
}

TEST_F(ShellJoysticks, ControllersPastTheEleventhSetNoKey)
{
    // Slots 0 to 11 make twelve controllers, and the last of them is joystick 12.
    for (int slot = 0; slot < 12; ++slot)
        ASSERT_TRUE(ConnectVirtualController(slot));
    SetVirtualButton(11, VirtualButton::B, true);
    JoysticksUpdate();
    // Joystick 12 has no keys of its own; its press still counts for any joystick.
    EXPECT_TRUE(input.GetKey(StringToKey("joystick button 13")));
    // An unknown key name yields 0, so a press looked up by that name could land on key 0. The
    // next check makes sure it did not.
    EXPECT_EQ(StringToKey("joystick 12 button 13"), 0);
    EXPECT_FALSE(input.GetKey(0));
}

} // namespace
