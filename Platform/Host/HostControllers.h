#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Game controllers over SDL2's game-controller API, which runs in a window and headless alike:
// every connected SDL game controller is one controller with the extended gamepad profile (the
// start button is the pause button). The headless script and tests connect SDL's virtual
// controllers. Main thread.
namespace Mirel::Host
{

struct GamepadStick
{
    float x = 0.0f; // -1 left ... 1 right
    float y = 0.0f; // -1 down ... 1 up
};

// The extended gamepad profile: buttons read 0 or 1 (triggers between), sticks -1 ... 1.
struct ExtendedGamepad
{
    GamepadStick leftThumbstick, rightThumbstick, dpad;
    float dpadUp = 0.0f, dpadDown = 0.0f, dpadLeft = 0.0f, dpadRight = 0.0f;
    float leftShoulder = 0.0f, rightShoulder = 0.0f, leftTrigger = 0.0f, rightTrigger = 0.0f;
    float buttonA = 0.0f, buttonB = 0.0f, buttonX = 0.0f, buttonY = 0.0f;
};

class GameController
{
public:
    // Called when the pause (start) button goes down.
    std::function<void(GameController*)> controllerPausedHandler;

    // Null for a controller without that profile; this host has only extended gamepads.
    const ExtendedGamepad* GetExtendedGamepad() const { return &m_Gamepad; }
    // The basic profile and motion are not offered on this host.
    const ExtendedGamepad* GetGamepad() const { return nullptr; }
    bool HasMotion() const { return false; }

    int32_t GetInstanceId() const { return m_InstanceId; }

private:
    friend struct ControllerList;
    void* m_Controller = nullptr; // SDL_GameController
    int32_t m_InstanceId = -1;
    ExtendedGamepad m_Gamepad;
    bool m_PauseDown = false;
};

// The connected controllers in the order they connected. Polls SDL first: new controllers join,
// gone ones leave, every reading is refreshed and pause handlers run on a press. The pointers stay
// valid until the next call.
const std::vector<GameController*>& GetControllers();
// The list as the last poll left it, without polling (for handlers called during a poll).
const std::vector<GameController*>& GetConnectedControllers();
// Whether SDL's game-controller support could start (false: GetControllers is always empty).
bool AreControllersAvailable();
// Closes every controller and detaches the virtual ones; for the end of a test or of the process.
void ShutdownControllers();

// --- Virtual controllers (the script and tests) ---

enum class VirtualButton
{
    A,
    B,
    X,
    Y,
    Up,
    Down,
    Left,
    Right,
    LeftShoulder,
    RightShoulder,
    LeftTrigger,
    RightTrigger,
    Pause,
};
enum class VirtualAxis
{
    LeftX,
    LeftY,
    RightX,
    RightY,
};

// Slot numbers are the script's own (0 ... kMaxVirtualControllers - 1). Connecting a connected slot
// or using one that is not connected does nothing; false when SDL refuses.
constexpr int kMaxVirtualControllers = 16;
bool ConnectVirtualController(int slot);
void DisconnectVirtualController(int slot);
void SetVirtualButton(int slot, VirtualButton button, bool down);
// value -1 ... 1 (clamped); y axes count up as positive, as the sticks read.
void SetVirtualAxis(int slot, VirtualAxis axis, float value);

} // namespace Mirel::Host
