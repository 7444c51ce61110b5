#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input-and-lifecycle script of the player: what a person would do to the phone, written down
// for tests. A text file, one event a line, each line "<tick> <event> <arguments>"; ticks are
// passes of the run loop counted from its start (headless, refreshes of the virtual display, 60 a
// second; in a window, its passes at the display's refresh) and never go backwards. '#' starts a
// comment; blank lines are ignored. A window takes the screen line's size and keeps its own scale.
//
//   screen <width> <height> [<scale>]      first line only (tick omitted): screen size in points
//   <tick> screen <width> <height>         the window resized to that size in points, as a desktop
//                                          window is dragged; the scale stays
//   <tick> touch <finger> <phase> <x> <y>  phase: began, moved, stationary, ended, cancelled;
//                                          position in points from the top-left corner
//   <tick> mouse <phase> <x> <y>           the window's mouse with its left button: began presses
//                                          it, moved drags, ended lets go; a touch of the mouse
//                                          kind, beside the fingers
//   <tick> wheel <x> <y> <steps>           the mouse wheel turned with the pointer at x, y: steps
//                                          away from the user (positive, zooming in as fingers
//                                          moving apart do) or towards them (negative), at most
//                                          100 either way; the player makes it a short two-finger
//                                          pinch about the pointer, as a touch screen zooms
//   <tick> focus on|off                    the application becomes active / resigns active
//   <tick> pause on|off                    the game is paused / resumed from outside
//   <tick> background | foreground         the application leaves / returns to the foreground
//   <tick> memorywarning
//   <tick> quit                            the system terminates the application
//   <tick> rotate 1|2|3|4                  the device turns: portrait, upside down, the landscapes
//   <tick> remote <JSON object>            a remote notification's payload (all after one blank)
//   <tick> text <rest of line>             typed into the focused text control (all after one blank)
//   <tick> key return|escape|backspace     a key of the keyboard
//   <tick> key ctrl+<a ... z>              a letter's key with Control held (ctrl+a selects all)
//   <tick> accel <x> <y> <z>               an accelerometer sample (g)
//   <tick> motion rate|gravity|user <x> <y> <z>  the gyroscope rate, device-motion gravity or user
//   <tick> motion attitude <x> <y> <z> <w>       acceleration, or the attitude quaternion
//   <tick> location <lat> <lon> <alt> <hacc> <vacc>
//   <tick> heading <magnetic> <true> <x> <y> <z>
//   <tick> pad <index> connect|disconnect  a virtual game controller (index from 0)
//   <tick> pad <index> button <name> down|up   a b x y up down left right lshoulder rshoulder
//                                              ltrigger rtrigger pause
//   <tick> pad <index> axis <name> <value> leftx lefty rightx righty, -1 ... 1 (y up)
//   <tick> ad banner|interstitial loaded|failed|tap|done   every live advert of the kind loads,
//                                          fails, is tapped or is done with (the advert stand-in)
//   <tick> ads <location> loaded|failed|shown|closed|reward   the advertising SDK's answer for the
//                                          location (1 ... 64 printable bytes, no blank)
//
// A script with accel or motion lines gives the player a motion source, one with location or
// heading lines a location source.
//
// The file comes from outside the program: every field is checked and the reader refuses the
// whole file with the line number and the reason of the first fault.
namespace Mirel::Host
{

enum class ScriptEventKind : uint8_t
{
    Touch,
    Focus,
    Pause,
    Background,
    Foreground,
    MemoryWarning,
    Quit,
    Text,
    Key,
    Accel,
    Motion,
    Location,
    Heading,
    Pad,
    Rotate,
    Remote,
    Ad,
    AdSdk,
    Mouse,
    Wheel,
    Screen,
};

enum class ScriptAdvert : uint8_t
{
    Banner,
    Interstitial,
};

enum class ScriptAdvertAnswer : uint8_t
{
    Loaded,
    Failed,
    Tap,
    Done,
};

enum class ScriptAdSdkAnswer : uint8_t
{
    Loaded,
    Failed,
    Shown,
    Closed,
    Reward,
};

enum class ScriptKey : uint8_t
{
    Return,
    Escape,
    Backspace,
};

enum class ScriptMotion : uint8_t
{
    Rate,
    Gravity,
    User,
    Attitude,
};

enum class ScriptPadAction : uint8_t
{
    Connect,
    Disconnect,
    Button,
    Axis,
};

// Same numbers as the touch phases the shell publishes.
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

struct ScriptEvent
{
    uint64_t tick = 0;
    ScriptEventKind kind = ScriptEventKind::Quit;
    int32_t finger = 0;         // Touch
    TouchPhase phase = TouchPhase::Began; // Touch, Mouse
    float x = 0.0f, y = 0.0f;   // Touch, Mouse, Wheel: points; Screen: the new size in points
    float wheelSteps = 0.0f;    // Wheel
    bool on = false;            // Focus, Pause; Pad button: down
    std::string text;           // Text (UTF-8); Remote: the payload; AdSdk: the location
    ScriptKey key = ScriptKey::Return;
    int32_t keyCode = 0;        // Key from a hardware keyboard: the engine's key number (0: key)
    int32_t modifiers = 0;      // Key: the GUI modifier bits
    ScriptMotion motion = ScriptMotion::Rate;
    double values[5] = {};      // Accel (3), Motion (3, attitude 4), Location and Heading (5)
    int32_t pad = 0;
    ScriptPadAction padAction = ScriptPadAction::Connect;
    int32_t padControl = 0;     // the index of the button or axis name in the lists above
    float padValue = 0.0f;      // Pad axis
    int32_t orientation = 0;    // Rotate: 1 ... 4
    ScriptAdvert advert = ScriptAdvert::Banner;             // Ad
    ScriptAdvertAnswer advertAnswer = ScriptAdvertAnswer::Loaded;
    ScriptAdSdkAnswer adSdkAnswer = ScriptAdSdkAnswer::Loaded; // AdSdk
};

struct HostScript
{
    float screenWidth = 640.0f;   // points
    float screenHeight = 480.0f;
    float screenScale = 1.0f;
    std::vector<ScriptEvent> events; // in tick order
    bool hasMotion = false;   // some accel or motion line
    bool hasLocation = false; // some location or heading line
};

// Limits of what a script may say; beyond them the file is refused.
constexpr size_t kMaxScriptBytes = 4u << 20;
constexpr size_t kMaxScriptLineLength = 256;
constexpr size_t kMaxScriptEvents = 100000;
constexpr int32_t kMaxScriptFinger = 1023;
constexpr size_t kMaxScriptAdLocation = 64;
constexpr uint64_t kMaxScriptTick = 100000000;
constexpr float kMaxScriptScreenSize = 16384.0f;
constexpr float kMaxScriptCoordinate = 1.0e6f;
constexpr double kMaxScriptSensorValue = 1.0e7;
constexpr int32_t kMaxScriptPad = 15;
constexpr float kMaxScriptWheelSteps = 100.0f;

// Parses a script text. False with "line <n>: <reason>" in error (and script left empty) on the
// first fault.
bool ParseHostScript(const char* text, size_t length, HostScript& script, std::string& error);

// Reads and parses a file (at most kMaxScriptBytes).
bool ReadHostScriptFile(const char* path, HostScript& script, std::string& error);

} // namespace Mirel::Host
