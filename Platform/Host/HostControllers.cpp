/*
 * Keeps a list of game controllers in step with SDL by polling, and drives SDL virtual joysticks
 * that stand in for real pads. Each call of GetControllers runs one poll: departed devices are
 * closed, new ones opened, and every reading converted to the gamepad's ranges. The virtual side
 * only sets raw state on a joystick, which comes back through the same poll as a real pad's would.
 * Both sides share one global ControllerList, and SDL's controller support starts on first use.
 */
#include "Platform/Host/HostControllers.h"

#include "Platform/Host/ReportHandler.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>

namespace Mirel::Host
{

// Declared outside the unnamed namespace because GameController names Mirel::Host::ControllerList
// as its friend; a type of that name inside the unnamed namespace would be a different one,
// without access to the private fields.
struct ControllerList
{
    // Start has run, whatever its outcome; available holds the outcome.
    bool tried = false;
    bool available = false;
    // Owns the controllers in the order they were opened. The list below holds plain pointers to
    // the same objects and is what callers see.
    std::vector<std::unique_ptr<GameController>> owned;
    std::vector<GameController*> list;
    // Per virtual slot: the joystick instance id (-1 free) and the joystick opened to drive it.
    std::array<SDL_JoystickID, kMaxVirtualControllers> virtualIds{};
    std::array<SDL_Joystick*, kMaxVirtualControllers> virtualJoysticks{};

    ControllerList()
    {
        // Zero is a valid SDL instance id, so free slots need -1 rather than the zeros of the
        // initializer.
        virtualIds.fill(-1);
        virtualJoysticks.fill(nullptr);
    }

    bool Start()
    {
        if (tried)
            return available;
        // Set before the attempt, so a failed start is reported once and later calls just answer
        // false.
        tried = true;
        // Readings keep coming while the window is not focused, and nobody reads controller
        // events: the state is polled.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        {
            Report(ReportSeverity::Warning, "game controllers unavailable: %s\n", SDL_GetError());
            return false;
        }
        SDL_JoystickEventState(SDL_IGNORE);
        SDL_GameControllerEventState(SDL_IGNORE);
        available = true;
        return true;
    }

    // Maps SDL's -32768 ... 32767 to -1 ... 1. The clamp matters at the low end: -32768 / 32767 is
    // slightly below -1. With up set the sign is turned, since SDL's y grows downwards and
    // GamepadStick's grows upwards.
    static float Stick(SDL_GameController* c, SDL_GameControllerAxis axis, bool up)
    {
        const float value = std::clamp(float(SDL_GameControllerGetAxis(c, axis)) / 32767.0f, -1.0f, 1.0f);
        return up ? -value : value;
    }
    // SDL reports a controller's trigger as 0 (released) to 32767, so the result needs no negative
    // half.
    static float Trigger(SDL_GameController* c, SDL_GameControllerAxis axis)
    {
        return std::clamp(float(SDL_GameControllerGetAxis(c, axis)) / 32767.0f, 0.0f, 1.0f);
    }
    static float Button(SDL_GameController* c, SDL_GameControllerButton button)
    {
        return SDL_GameControllerGetButton(c, button) != 0 ? 1.0f : 0.0f;
    }

    // Refreshes the gamepad from the state SDL took at its last update, then runs the pause
    // handler if the start button has just gone down. The handler runs last and so sees complete
    // readings for this controller.
    void Read(GameController& controller)
    {
        SDL_GameController* c = static_cast<SDL_GameController*>(controller.m_Controller);
        ExtendedGamepad& g = controller.m_Gamepad;
        g.leftThumbstick = {Stick(c, SDL_CONTROLLER_AXIS_LEFTX, false), Stick(c, SDL_CONTROLLER_AXIS_LEFTY, true)};
        g.rightThumbstick = {Stick(c, SDL_CONTROLLER_AXIS_RIGHTX, false), Stick(c, SDL_CONTROLLER_AXIS_RIGHTY, true)};
        g.dpadUp = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        g.dpadDown = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        g.dpadLeft = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        g.dpadRight = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        // The pad as a stick: right alone gives x = 1, and opposite directions held together
        // cancel to 0.
        g.dpad = {g.dpadRight - g.dpadLeft, g.dpadUp - g.dpadDown};
        g.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        g.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        g.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        g.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        g.buttonA = Button(c, SDL_CONTROLLER_BUTTON_A);
        g.buttonB = Button(c, SDL_CONTROLLER_BUTTON_B);
        g.buttonX = Button(c, SDL_CONTROLLER_BUTTON_X);
        g.buttonY = Button(c, SDL_CONTROLLER_BUTTON_Y);
        const bool pause = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START) != 0;
        // Only the change from up to down counts: a button held over three polls calls the handler
        // once. A new controller starts with m_PauseDown false, so a button already held at its
        // first reading counts as a press.
        const bool pressed = pause && !controller.m_PauseDown;
        controller.m_PauseDown = pause;
        if (pressed && controller.controllerPausedHandler)
            controller.controllerPausedHandler(&controller);
    }

    // The order matters: SDL's state is updated first, closed devices go before new ones are
    // added, and the list is rebuilt before anyone reads it. Pause handlers run inside the last
    // loop, so they must use GetConnectedControllers; another poll would change owned while it is
    // being walked.
    void Poll()
    {
        if (!Start())
            return;
        SDL_GameControllerUpdate();
        // Gone controllers leave, keeping the order of the rest.
        for (size_t i = 0; i < owned.size();)
        {
            SDL_GameController* c = static_cast<SDL_GameController*>(owned[i]->m_Controller);
            if (SDL_GameControllerGetAttached(c))
            {
                ++i;
                continue;
            }
            // GameController holds a bare pointer and does not close it, so the handle is closed
            // before the object goes. The index stays put after the erase because the next
            // controller has moved into its place.
            SDL_GameControllerClose(c);
            owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const int count = SDL_NumJoysticks();
        for (int device = 0; device < count; ++device)
        {
            if (!SDL_IsGameController(device))
                continue;
            // Device indices shift as devices come and go; the instance id stays with one
            // connection, so it decides whether a device is already open.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
            const bool known = std::any_of(owned.begin(), owned.end(),
                                           [id](const std::unique_ptr<GameController>& c) { return c->m_InstanceId == id; });
            if (known)
                continue;
            SDL_GameController* opened = SDL_GameControllerOpen(device);
            // A device that fails to open is not recorded, so the next poll tries it again.
            if (opened == nullptr)
                continue;
            auto controller = std::make_unique<GameController>();
            controller->m_Controller = opened;
            controller->m_InstanceId = id;
            owned.push_back(std::move(controller));
        }
        list.clear();
        for (const std::unique_ptr<GameController>& controller : owned)
        {
            // Added before it is read, so that its pause handler finds the controller in the list.
            list.push_back(controller.get());
            Read(*controller);
        }
    }

    // Leaves SDL's support running: a later poll opens whatever is still attached as new objects,
    // without their former pause handlers.
    void CloseAll()
    {
        for (const std::unique_ptr<GameController>& controller : owned)
            SDL_GameControllerClose(static_cast<SDL_GameController*>(controller->m_Controller));
        owned.clear();
        list.clear();
    }

    // Detaching needs a device index, which may have changed since the attach, so it is looked up
    // afresh from the id. -1 when the device is gone.
    int DeviceIndexOf(SDL_JoystickID id) const
    {
        const int count = SDL_NumJoysticks();
        for (int device = 0; device < count; ++device)
            if (SDL_JoystickGetDeviceInstanceID(device) == id)
                return device;
        return -1;
    }
};

namespace
{
ControllerList g_Controllers;

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kMaxVirtualControllers;
}

// Null for a slot out of range as well as for a free one, so callers need a single check.
SDL_Joystick* VirtualJoystick(int slot)
{
    return ValidSlot(slot) ? g_Controllers.virtualJoysticks[static_cast<size_t>(slot)] : nullptr;
}
} // namespace

const std::vector<GameController*>& GetControllers()
{
    // The returned reference is to the shared list itself, so the next poll changes its contents
    // in place.
    g_Controllers.Poll();
    return g_Controllers.list;
}

const std::vector<GameController*>& GetConnectedControllers()
{
    return g_Controllers.list;
}

bool AreControllersAvailable()
{
    // Starts SDL's support if nothing has yet, so the answer does not depend on an earlier poll.
    return g_Controllers.Start();
}

void ShutdownControllers()
{
    g_Controllers.CloseAll();
    for (int slot = 0; slot < kMaxVirtualControllers; ++slot)
        DisconnectVirtualController(slot);
}

bool ConnectVirtualController(int slot)
{
    if (!ValidSlot(slot) || !g_Controllers.Start())
        return false;
    if (VirtualJoystick(slot) != nullptr)
        return true;
    // The button count is the highest index used plus one: DPAD_RIGHT is 14, giving 15. There are
    // no hats, as the directional pad is made of buttons.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
    if (device < 0)
        return false;
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    if (joystick == nullptr)
    {
        // Without this the attached device would remain with no slot referring to it.
        SDL_JoystickDetachVirtual(device);
        return false;
    }
    // The slot is filled only once everything has succeeded. The controller itself joins the list
    // at the next poll.
    g_Controllers.virtualIds[static_cast<size_t>(slot)] = SDL_JoystickInstanceID(joystick);
    g_Controllers.virtualJoysticks[static_cast<size_t>(slot)] = joystick;
    return true;
}

void DisconnectVirtualController(int slot)
{
    SDL_Joystick* joystick = VirtualJoystick(slot);
    if (joystick == nullptr)
        return;
    // The id must be taken before the slot is reset, as it is the only way back to the device.
    const SDL_JoystickID id = g_Controllers.virtualIds[static_cast<size_t>(slot)];
    SDL_JoystickClose(joystick);
    const int device = g_Controllers.DeviceIndexOf(id);
    if (device >= 0)
        SDL_JoystickDetachVirtual(device);
    g_Controllers.virtualIds[static_cast<size_t>(slot)] = -1;
    g_Controllers.virtualJoysticks[static_cast<size_t>(slot)] = nullptr;
}

// Sets a state, not an event: a press and release between two polls goes unnoticed.
void SetVirtualButton(int slot, VirtualButton button, bool down)
{
    SDL_Joystick* joystick = VirtualJoystick(slot);
    if (joystick == nullptr)
        return;
    // Triggers are axes from their minimum (released) to their maximum.
    if (button == VirtualButton::LeftTrigger || button == VirtualButton::RightTrigger)
    {
        const int axis = button == VirtualButton::LeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(joystick, axis, down ? SDL_JOYSTICK_AXIS_MAX : SDL_JOYSTICK_AXIS_MIN);
        return;
    }
    SDL_GameControllerButton sdlButton = SDL_CONTROLLER_BUTTON_A;
    switch (button)
    {
    case VirtualButton::A: sdlButton = SDL_CONTROLLER_BUTTON_A; break;
    case VirtualButton::B: sdlButton = SDL_CONTROLLER_BUTTON_B; break;
    case VirtualButton::X: sdlButton = SDL_CONTROLLER_BUTTON_X; break;
    case VirtualButton::Y: sdlButton = SDL_CONTROLLER_BUTTON_Y; break;
    case VirtualButton::Up: sdlButton = SDL_CONTROLLER_BUTTON_DPAD_UP; break;
    case VirtualButton::Down: sdlButton = SDL_CONTROLLER_BUTTON_DPAD_DOWN; break;
    case VirtualButton::Left: sdlButton = SDL_CONTROLLER_BUTTON_DPAD_LEFT; break;
    case VirtualButton::Right: sdlButton = SDL_CONTROLLER_BUTTON_DPAD_RIGHT; break;
    case VirtualButton::LeftShoulder: sdlButton = SDL_CONTROLLER_BUTTON_LEFTSHOULDER; break;
    case VirtualButton::RightShoulder: sdlButton = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER; break;
    case VirtualButton::Pause: sdlButton = SDL_CONTROLLER_BUTTON_START; break;
    // Handled above; listed so that the switch names every button.
    case VirtualButton::LeftTrigger:
    case VirtualButton::RightTrigger: break;
    }
    SDL_JoystickSetVirtualButton(joystick, sdlButton, down ? SDL_PRESSED : SDL_RELEASED);
}

void SetVirtualAxis(int slot, VirtualAxis axis, float value)
{
    SDL_Joystick* joystick = VirtualJoystick(slot);
    if (joystick == nullptr)
        return;
    value = std::clamp(value, -1.0f, 1.0f);
    const bool vertical = axis == VirtualAxis::LeftY || axis == VirtualAxis::RightY;
    // SDL counts y downwards.
    const Sint16 raw = Sint16((vertical ? -value : value) * 32767.0f);
    int sdlAxis = SDL_CONTROLLER_AXIS_LEFTX;
    switch (axis)
    {
    case VirtualAxis::LeftX: sdlAxis = SDL_CONTROLLER_AXIS_LEFTX; break;
    case VirtualAxis::LeftY: sdlAxis = SDL_CONTROLLER_AXIS_LEFTY; break;
    case VirtualAxis::RightX: sdlAxis = SDL_CONTROLLER_AXIS_RIGHTX; break;
    case VirtualAxis::RightY: sdlAxis = SDL_CONTROLLER_AXIS_RIGHTY; break;
    }
    SDL_JoystickSetVirtualAxis(joystick, sdlAxis, raw);
}

} // namespace Mirel::Host
