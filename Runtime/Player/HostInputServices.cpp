// The host interface's input entries: the sensors' readings and the game controllers, forwarded
// to the engine's stores and input manager. Part of the engine library (no shell call), so the
// shell's tests reach the real stores through them.
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SensorReadings.h"
#include "Runtime/Misc/PlatformServices.h"

void HostAddAcceleration(float x, float y, float z, double timestamp)
{
    AccelerationQueueAdd(x, y, z, timestamp);
}

void HostSetRawRotationRate(float x, float y, float z)
{
    SetRawRotationRate(x, y, z);
}

void HostSetRotationRate(float x, float y, float z)
{
    SetRotationRate(x, y, z);
}

void HostSetGravity(float x, float y, float z)
{
    SetGravity(x, y, z);
}

void HostSetUserAcceleration(float x, float y, float z)
{
    SetUserAcceleration(x, y, z);
}

void HostSetAttitude(float x, float y, float z, float w)
{
    SetAttitude(x, y, z, w);
}

void HostSetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    SetJoystickAxisValue(joystick, axis, value);
}

void HostSetJoystickButton(int32_t key, bool pressed)
{
    SetInputKeyState(key, pressed);
}

int32_t HostGetInputKeyCode(const char* name)
{
    return name != nullptr ? InputManager::GetKeyCode(name) : 0;
}
