#pragma once

// The device's motion sensors, game controllers and location service feeding the engine's input,
// every reading turned to the orientation the content is shown in. The engine calls
// MotionSensorsStart, Stop and Update and, from its touch table's publication, JoysticksUpdate
// (ShellInterface.h).
// Main thread, except the accelerometer samples, which arrive on their queue's thread.
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include <cstdint>

// Whether MotionSensorsStart also starts the gyroscope and device motion (off at program start),
// and their update interval in seconds.
void SetGyroscopeEnabled(bool enabled, double interval);
// Whether readings are turned to the content orientation (on at start).
void SetRemapMotionToOrientation(bool enabled);

// The content orientation the readings are turned to (1 portrait, 2 upside down, 3 landscape
// right, 4 landscape left): the engine view's. Tests set it outright; 0 follows the view again.
int32_t GetSensorContentOrientation();
void SetSensorContentOrientationForTesting(int32_t orientation);

void RemapToContentOrientation(float& x, float& y, int32_t orientation);
void RemapAttitudeToContentOrientation(float& x, float& y, float& z, float& w, int32_t orientation);
// A compass heading turned to the content orientation, in [0, 360).
float RemapHeadingToContentOrientation(float heading, int32_t orientation);

// The accelerometer's update interval as set by the last start (0 when it was not started).
double GetAccelerometerUpdateInterval();
// Whether the accelerometer delivers samples.
bool IsAccelerometerRunning();

// Forgets the joystick set-up and the pause flags, for tests.
void ResetJoysticksForTesting();

// The location service: a location manager with LocationServiceDelegate, the settings' accuracy
// and distance filter, updating location and heading. Started with the motion sensors when the
// device has a location source; statuses 0 none, 2 data arrived, 3 failed.
void LocationServiceStart();
void LocationServiceStop();
int32_t GetLocationStatus();
int32_t GetHeadingStatus();
