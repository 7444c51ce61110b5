/*
 * Feeds the host with motion, controller and location input. MotionSensorsStart creates the motion
 * manager; from then on accelerometer samples arrive on their own queue, while MotionSensorsUpdate
 * polls the other motion data once per frame and turns it to the content orientation.
 * JoysticksUpdate polls the controllers and sets both per-controller keys and keys that combine
 * all controllers. Location and heading come through a delegate that lives between
 * LocationServiceStart and LocationServiceStop. State is held in file-level globals, of which only
 * the two atomics are meant for the accelerometer's thread.
 */
#include "Classes/iPhone_Sensors.h"

#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Platform/Host/HostControllers.h"
#include "Platform/Host/HostSensors.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Mirel::Host;

namespace
{
// Sizes the per-button arrays, so button indexes run from 0 to 16; JoysticksUpdate reports 0 and 4
// to 15.
constexpr int kAnyJoystickButtonCount = 17; // BTN_COUNT
// Only the first four controllers have a pause flag; the others report button 0 as released.
constexpr int kPauseFlagCount = 4;
// The sine and cosine of 45 degrees: a quaternion holds half the angle, so this makes a quarter
// turn.
constexpr float kHalfSqrt2 = 0.70710677f;

// motionManager is an owning raw pointer, created in MotionSensorsStart and deleted in
// MotionSensorsStop. An orientationOverride of 0 means none.
struct SensorState
{
    std::unique_ptr<OperationQueue> accelerometerQueue;
    MotionManager* motionManager = nullptr;
    bool gyroscopeEnabled = false;
    double gyroscopeInterval = 0.0;
    double accelerometerInterval = 0.0;
    int32_t orientationOverride = 0;
};
SensorState g_Sensors;

// Read on the accelerometer's thread: the orientation is copied here on the main thread (at the
// start and before every frame) rather than read from the view there.
std::atomic<int32_t> g_SampleOrientation{1};
// Relaxed order is enough for both atomics: each is a single value that no other data depends on.
std::atomic<bool> g_RemapMotionToOrientation{true};

// gathered is rebuilt on each update, true for a button if at least one controller holds it.
// paused is set by the pause handler and used up by the next update.
struct JoystickState
{
    bool initialized = false;
    bool controllersAvailable = false;
    int32_t anyButtonKeys[kAnyJoystickButtonCount] = {};
    bool gathered[kAnyJoystickButtonCount] = {};
    bool paused[kPauseFlagCount] = {};
};
JoystickState g_Joysticks;

class LocationServiceDelegate final : public LocationManagerDelegate
{
public:
    void DidUpdateLocations(LocationManager*, const std::vector<Location>& locations) override;
    void DidUpdateHeading(LocationManager*, const Heading& heading) override;
    void DidFail(LocationManager*) override
    {
        locationStatus = 3;
        headingStatus = 3;
    }
    bool ShouldDisplayHeadingCalibration(LocationManager*) override { return false; }

    // Both start at 0, become 2 when data arrives and 3 on a failure; data after a failure brings
    // back 2.
    int32_t locationStatus = 0;
    int32_t headingStatus = 0;
};

// The two status fields keep the delegate's last values after the service stops; while it runs,
// the delegate's own are current.
struct LocationServiceSettings
{
    std::unique_ptr<LocationManager> locationManager;
    std::unique_ptr<LocationServiceDelegate> delegate;
    int32_t locationStatus = 0;
    int32_t headingStatus = 0;
    float desiredAccuracy = 1000.0f;
    float distanceFilter = 500.0f;
};
LocationServiceSettings g_Location;

// Only the newest entry of a batch is passed on. An empty batch leaves the status alone.
void LocationServiceDelegate::DidUpdateLocations(LocationManager*, const std::vector<Location>& locations)
{
    if (locations.empty())
        return;
    const Location& last = locations.back();
    locationStatus = 2;
    SetLocation(last.timestamp, float(last.latitude), float(last.longitude), float(last.altitude),
                float(last.horizontalAccuracy), float(last.verticalAccuracy));
}

void LocationServiceDelegate::DidUpdateHeading(LocationManager*, const Heading& heading)
{
    headingStatus = 2;
    // Read once, so that the field vector and both headings are turned by the same orientation.
    const int32_t orientation = GetSensorContentOrientation();
    float x = float(heading.x), y = float(heading.y);
    RemapToContentOrientation(x, y, orientation);
    SetHeading(RemapHeadingToContentOrientation(float(heading.magneticHeading), orientation),
               RemapHeadingToContentOrientation(float(heading.trueHeading), orientation), x, y, float(heading.z),
               heading.timestamp);
}

// Main thread only, because it may ask the view.
void RefreshSampleOrientation()
{
    g_SampleOrientation.store(GetSensorContentOrientation(), std::memory_order_relaxed);
}

// Runs on the accelerometer's queue, so it uses the copied orientation. Each sample goes to the
// host with its own timestamp, independent of the frame rate. z is the axis of the screen's
// rotation and needs no change.
void OnAccelerometerSample(const AccelerometerSample& sample)
{
    float x = float(sample.acceleration.x);
    float y = float(sample.acceleration.y);
    const float z = float(sample.acceleration.z);
    RemapToContentOrientation(x, y, g_SampleOrientation.load(std::memory_order_relaxed));
    HostAddAcceleration(x, y, z, sample.timestamp);
}

// A format with one %d ignores the second argument. The buffer just fits the longest case: 17
// characters of text, two 11-character integers and the terminator make 40.
int32_t KeyCodeOf(const char* format, int first, int second)
{
    char name[40];
    std::snprintf(name, sizeof(name), format, first, second);
    return HostGetInputKeyCode(name);
}

// Sets the controller's own key and adds the state to the combined one. If controller 1 holds
// button 14 and controller 2 does not, their own keys differ, but gathered[14] stays true.
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    SHELL_ASSERT(button < kAnyJoystickButtonCount);
    // Past the eleventh controller no key carries the name: there is nothing to set.
    const int32_t key = KeyCodeOf("joystick %d button %d", joystick, button);
    if (key != 0)
        HostSetJoystickButton(key, pressed);
    g_Joysticks.gathered[button] = g_Joysticks.gathered[button] || pressed;
}

// The button and the axis of the same number use different thresholds: a trigger at 0.3 leaves the
// button up but sets the axis to 1.
void ReportJoystickButton(int joystick, int button, float value)
{
    ReportAggregatedJoystickButton(joystick, button, value >= 0.5f);
    HostSetJoystickAxis(joystick, button, value != 0.0f ? 1.0f : 0.0f);
}

// Looks up the combined keys once, so that updates need not format their names again. Controller
// availability is also kept from here on.
void JoysticksInit()
{
    g_Joysticks.initialized = true;
    g_Joysticks.controllersAvailable = AreControllersAvailable();
    for (int n = 0; n < kAnyJoystickButtonCount; ++n)
    {
        g_Joysticks.anyButtonKeys[n] = KeyCodeOf("joystick button %d", n, 0);
        g_Joysticks.gathered[n] = false;
    }
}

// The handler only flips a flag; JoysticksUpdate turns it into button 0.
void OnControllerPaused(GameController* controller)
{
    const std::vector<GameController*>& list = GetConnectedControllers();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == controller && i < kPauseFlagCount)
            g_Joysticks.paused[i] = !g_Joysticks.paused[i];
}
} // namespace

// Stored only, and applied by the next MotionSensorsStart. That call can switch the updates on or
// change their interval while running, but switching them off takes a MotionSensorsStop.
void SetGyroscopeEnabled(bool enabled, double interval)
{
    g_Sensors.gyroscopeEnabled = enabled;
    g_Sensors.gyroscopeInterval = interval;
}

// Applies to vectors and the attitude; RemapHeadingToContentOrientation does not read it.
void SetRemapMotionToOrientation(bool enabled)
{
    g_RemapMotionToOrientation.store(enabled, std::memory_order_relaxed);
}

// The test override comes first, then the view. Without a view the answer is 1, which the remap
// functions treat as no rotation.
int32_t GetSensorContentOrientation()
{
    if (g_Sensors.orientationOverride != 0)
        return g_Sensors.orientationOverride;
    MirelAppController* controller = GetAppController();
    MirelView* view = controller != nullptr ? controller->mirelView() : nullptr;
    return view != nullptr ? view->contentOrientation() : 1;
}

void SetSensorContentOrientationForTesting(int32_t orientation)
{
    g_Sensors.orientationOverride = orientation;
    // Makes the override visible to the accelerometer's thread at once rather than at the next
    // frame.
    RefreshSampleOrientation();
}

// Turns a device-space vector about z in quarter turns. For orientation 3, (0.2, -0.9) becomes
// (0.9, 0.2); orientation 4 is the inverse and turns that back.
void RemapToContentOrientation(float& x, float& y, int32_t orientation)
{
    if (!g_RemapMotionToOrientation.load(std::memory_order_relaxed))
        return;
    // Copies are needed because x is overwritten before y is computed from it.
    const float rx = x, ry = y;
    switch (orientation)
    {
    case 2: x = -rx; y = -ry; break;
    case 3: x = -ry; y = rx; break;
    case 4: x = ry; y = -rx; break;
    default: break;
    }
}

// Multiplies the attitude on the right by a rotation about z, so rx and ry stay 0. For orientation
// 3 the identity becomes (0, 0, 0.707, -0.707); negating all four parts gives the same rotation, a
// turn of -90 degrees. Orientation 4 gives +90 and orientation 2 gives 180.
void RemapAttitudeToContentOrientation(float& x, float& y, float& z, float& w, int32_t orientation)
{
    if (!g_RemapMotionToOrientation.load(std::memory_order_relaxed))
        return;
    float rx = 0.0f, ry = 0.0f, rz = 0.0f, rw = 1.0f;
    switch (orientation)
    {
    case 2: rz = 1.0f; rw = 0.0f; break;
    case 3: rz = kHalfSqrt2; rw = -kHalfSqrt2; break;
    case 4: rz = -kHalfSqrt2; rw = -kHalfSqrt2; break;
    default: return;
    }
    const float qx = x, qy = y, qz = z, qw = w;
    x = qw * rx + qx * rw + qy * rz - qz * ry;
    y = qw * ry - qx * rz + qy * rw + qz * rx;
    z = qw * rz + qx * ry - qy * rx + qz * rw;
    w = qw * rw - qx * rx - qy * ry - qz * rz;
}

float RemapHeadingToContentOrientation(float heading, int32_t orientation)
{
    const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    // fmod keeps the sign of its dividend, so 360 is added first to outweigh the largest offset,
    // -270. A heading of 30 in orientation 3 gives 30 + 360 - 270 = 120; 90 in orientation 2 gives
    // 270.
    return std::fmod(heading + 360.0f + offset, 360.0f);
}

double GetAccelerometerUpdateInterval()
{
    return g_Sensors.accelerometerInterval;
}

bool IsAccelerometerRunning()
{
    return g_Sensors.motionManager != nullptr && g_Sensors.motionManager->IsAccelerometerActive();
}

// May be called again while running: the gyroscope settings are applied anew, but the
// accelerometer is started only together with a new manager. A changed accelerometer frequency
// therefore needs MotionSensorsStop first.
void MotionSensorsStart()
{
    // Before any sample can arrive, so that the first one is already turned correctly.
    RefreshSampleOrientation();
    if (g_Sensors.accelerometerQueue == nullptr)
        g_Sensors.accelerometerQueue = std::make_unique<OperationQueue>();
    bool createdNow = false;
    if (g_Sensors.motionManager == nullptr)
    {
        g_Sensors.motionManager = CreateMotionManager();
        createdNow = g_Sensors.motionManager != nullptr;
    }
    MotionManager* manager = g_Sensors.motionManager;
    if (manager != nullptr && g_Sensors.gyroscopeEnabled)
    {
        if (manager->IsGyroAvailable())
        {
            manager->StartGyroUpdates();
            manager->gyroUpdateInterval = g_Sensors.gyroscopeInterval;
        }
        if (manager->IsDeviceMotionAvailable())
        {
            manager->StartDeviceMotionUpdates();
            manager->deviceMotionUpdateInterval = g_Sensors.gyroscopeInterval;
        }
    }
    if (createdNow && manager->IsAccelerometerAvailable())
    {
        const int32_t frequency = HostGetAccelerometerFrequency();
        // Zero or less leaves the accelerometer off and avoids the division. A frequency of 60
        // gives an interval of about 0.0167.
        if (frequency > 0)
        {
            manager->StartAccelerometerUpdates(g_Sensors.accelerometerQueue.get(), &OnAccelerometerSample);
            g_Sensors.accelerometerInterval = 1.0f / float(frequency);
            manager->accelerometerUpdateInterval = g_Sensors.accelerometerInterval;
        }
    }
    if (HasRecordedLocationSource())
        LocationServiceStart();
}

// The manager is stopped and deleted before the queue is released, because it was given the queue
// as a raw pointer.
void MotionSensorsStop()
{
    LocationServiceStop();
    if (MotionManager* manager = g_Sensors.motionManager)
    {
        manager->StopGyroUpdates();
        manager->StopDeviceMotionUpdates();
        manager->StopAccelerometerUpdates();
        delete manager;
        g_Sensors.motionManager = nullptr;
    }
    g_Sensors.accelerometerQueue.reset();
    g_Sensors.accelerometerInterval = 0.0;
}

// Sends all five values every time. Without a manager they are zero vectors and the identity
// attitude, so the host does not go on using old readings.
void MotionSensorsUpdate()
{
    RefreshSampleOrientation();
    const int32_t orientation = GetSensorContentOrientation();
    float gyro[3] = {}, rate[3] = {}, user[3] = {}, gravity[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (MotionManager* manager = g_Sensors.motionManager)
    {
        if (const SensorVector* g = manager->GetGyroData())
        {
            gyro[0] = float(g->x);
            gyro[1] = float(g->y);
            gyro[2] = float(g->z);
        }
        if (const DeviceMotion* m = manager->GetDeviceMotion())
        {
            // Pairs each source vector with its target, so one loop converts all three.
            const SensorVector* from[3] = {&m->rotationRate, &m->userAcceleration, &m->gravity};
            float* to[3] = {rate, user, gravity};
            for (int i = 0; i < 3; ++i)
            {
                to[i][0] = float(from[i]->x);
                to[i][1] = float(from[i]->y);
                to[i][2] = float(from[i]->z);
            }
            attitude[0] = float(m->attitude.x);
            attitude[1] = float(m->attitude.y);
            attitude[2] = float(m->attitude.z);
            attitude[3] = float(m->attitude.w);
        }
        RemapToContentOrientation(gyro[0], gyro[1], orientation);
        RemapToContentOrientation(rate[0], rate[1], orientation);
        RemapToContentOrientation(user[0], user[1], orientation);
        RemapToContentOrientation(gravity[0], gravity[1], orientation);
        RemapAttitudeToContentOrientation(attitude[0], attitude[1], attitude[2], attitude[3], orientation);
    }
    HostSetRawRotationRate(gyro[0], gyro[1], gyro[2]);
    HostSetRotationRate(rate[0], rate[1], rate[2]);
    HostSetUserAcceleration(user[0], user[1], user[2]);
    HostSetGravity(gravity[0], gravity[1], gravity[2]);
    HostSetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

// Clears the combined state, reports each controller, then publishes the combined keys; this order
// matters, since the reports only ever add to gathered.
void JoysticksUpdate()
{
    if (!g_Joysticks.initialized)
        JoysticksInit();
    for (bool& flag : g_Joysticks.gathered)
        flag = false;
    const std::vector<GameController*> controllers =
        g_Joysticks.controllersAvailable ? GetControllers() : std::vector<GameController*>();
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        GameController* controller = controllers[i];
        // Joystick numbers start at 1 while the list and the pause flags start at 0.
        const int joystick = static_cast<int>(i) + 1;
        // Checked on every update, so controllers connected later get the handler too.
        if (!controller->controllerPausedHandler)
            controller->controllerPausedHandler = &OnControllerPaused;
        if (const ExtendedGamepad* g = controller->GetExtendedGamepad())
        {
            HostSetJoystickAxis(joystick, 0, g->leftThumbstick.x);
            // The vertical axes are negated: the controller's positive y reaches the host as a
            // negative value.
            HostSetJoystickAxis(joystick, 1, -g->leftThumbstick.y);
            HostSetJoystickAxis(joystick, 2, g->rightThumbstick.x);
            HostSetJoystickAxis(joystick, 3, -g->rightThumbstick.y);
            ReportJoystickButton(joystick, 4, g->dpadUp);
            ReportJoystickButton(joystick, 5, g->dpadRight);
            ReportJoystickButton(joystick, 6, g->dpadDown);
            ReportJoystickButton(joystick, 7, g->dpadLeft);
            ReportJoystickButton(joystick, 8, g->leftShoulder);
            ReportJoystickButton(joystick, 9, g->rightShoulder);
            ReportJoystickButton(joystick, 10, g->leftTrigger);
            ReportJoystickButton(joystick, 11, g->rightTrigger);
            ReportJoystickButton(joystick, 12, g->buttonY);
            ReportJoystickButton(joystick, 13, g->buttonB);
            ReportJoystickButton(joystick, 14, g->buttonA);
            ReportJoystickButton(joystick, 15, g->buttonX);
        }
        else if (const ExtendedGamepad* basic = controller->GetGamepad())
        {
            // This profile has no sticks reported, so the directional pad drives axes 0 and 1;
            // buttons 10 and 11, the triggers, are left out.
            HostSetJoystickAxis(joystick, 0, basic->dpad.x);
            HostSetJoystickAxis(joystick, 1, -basic->dpad.y);
            ReportJoystickButton(joystick, 4, basic->dpadUp);
            ReportJoystickButton(joystick, 5, basic->dpadRight);
            ReportJoystickButton(joystick, 6, basic->dpadDown);
            ReportJoystickButton(joystick, 7, basic->dpadLeft);
            ReportJoystickButton(joystick, 8, basic->leftShoulder);
            ReportJoystickButton(joystick, 9, basic->rightShoulder);
            ReportJoystickButton(joystick, 12, basic->buttonY);
            ReportJoystickButton(joystick, 13, basic->buttonB);
            ReportJoystickButton(joystick, 14, basic->buttonA);
            ReportJoystickButton(joystick, 15, basic->buttonX);
        }
        // This host's controllers carry no motion profile (HasMotion is false), so axes 15 to 27
        // stay as the buttons left them.
        const bool paused = i < kPauseFlagCount && g_Joysticks.paused[i];
        ReportAggregatedJoystickButton(joystick, 0, paused);
        // Clearing the flag here makes a pause show as button 0 held for one update; the next one
        // reports it released.
        if (i < kPauseFlagCount)
            g_Joysticks.paused[i] = false;
    }
    // Runs even with no controllers, so a combined button is released when the last controller
    // holding it disappears.
    for (int n = 0; n < kAnyJoystickButtonCount; ++n)
        if (g_Joysticks.anyButtonKeys[n] != 0)
            HostSetJoystickButton(g_Joysticks.anyButtonKeys[n], g_Joysticks.gathered[n]);
}

// Also clears initialized, so the next JoysticksUpdate looks up the keys and the availability
// again.
void ResetJoysticksForTesting()
{
    g_Joysticks = JoystickState{};
}

// Does nothing if already running. The delegate and the settings are in place before updates
// start, so no early event is missed.
void LocationServiceStart()
{
    if (g_Location.locationManager != nullptr)
        return;
    g_Location.delegate = std::make_unique<LocationServiceDelegate>();
    g_Location.locationManager = std::make_unique<LocationManager>();
    g_Location.locationManager->delegate = g_Location.delegate.get();
    g_Location.locationManager->desiredAccuracy = g_Location.desiredAccuracy;
    g_Location.locationManager->distanceFilter = g_Location.distanceFilter;
    g_Location.locationManager->StartUpdatingLocation();
    g_Location.locationManager->StartUpdatingHeading();
}

void LocationServiceStop()
{
    // Saves the final statuses for the getters below before the delegate goes.
    if (g_Location.delegate != nullptr)
    {
        g_Location.locationStatus = g_Location.delegate->locationStatus;
        g_Location.headingStatus = g_Location.delegate->headingStatus;
    }
    // The manager goes first because it holds a raw pointer to the delegate.
    g_Location.locationManager.reset();
    g_Location.delegate.reset();
}

int32_t GetLocationStatus()
{
    return g_Location.delegate != nullptr ? g_Location.delegate->locationStatus : g_Location.locationStatus;
}

int32_t GetHeadingStatus()
{
    return g_Location.delegate != nullptr ? g_Location.delegate->headingStatus : g_Location.headingStatus;
}
