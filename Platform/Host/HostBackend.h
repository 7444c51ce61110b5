#pragma once

// Private to Platform/Host: what the application and graphics layers need from a backend.
#include "Platform/Host/HostApplication.h"

#include <memory>
#include <string>
#include <vector>

namespace Mirel::Host::Detail
{

struct BackendEvent
{
    enum Kind
    {
        Finger,
        Focus,
        Pause,
        Background,
        Foreground,
        MemoryWarning,
        Quit,
        Resize,
        Rotate, // the device turns (the script's rotate line)
        Service, // a script line for the keyboard, sensors or controllers
        Wheel,   // the mouse wheel turned with the pointer at x, y (the host makes it a pinch)
    };
    Kind kind = Quit;
    int64_t finger = 0;
    TouchPhase phase = TouchPhase::Began;
    int32_t touchType = kTouchTypeDirect; // Finger: the kind of pointer (kTouchType...)
    float x = 0.0f, y = 0.0f; // Finger, Wheel: window points; Resize: new size in points
    float steps = 0.0f;       // Wheel: steps turned, positive away from the user
    bool on = false;
    int32_t orientation = 0; // Rotate: 1 ... 4
    const ScriptEvent* service = nullptr; // Service: owned by the script
};

// The finger key of a script's mouse lines: below every script finger (0 and up), so that a script
// may drag the mouse and touch with fingers at once.
constexpr int64_t kScriptMouseFinger = -1;

// The windowed host's keys in the engine's numbering (SDL 1.2's: return 13, up arrow 273, F1 282,
// keypad 0 256, ...): 0 for keys the engine does not number. The modifiers as GUI modifier bits,
// with the function-key bit for arrows, navigation and F keys.
int32_t KeyCodeOfSDLKey(int32_t sdlKey);
int32_t ModifiersOfSDLKey(int32_t keyCode, uint32_t sdlModifiers);

// Hands a script's keyboard, sensor or controller line to its service.
void DeliverServiceEvent(const ScriptEvent& event, double now);
// Appends the script's events due by the tick, from next on, as backend events; next moves past
// them.
void TakeScriptEvents(const HostScript& script, uint64_t tick, size_t& next, std::vector<BackendEvent>& events);

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual void InitScreen(Screen& screen) = 0;

    virtual void* CreateNativeContext(int32_t api, void* shareParent) = 0;
    virtual void DestroyNativeContext(void* context) = 0;
    virtual bool MakeCurrent(void* context) = 0;

    // Shows the colour of the read framebuffer (already bound for reading, size w x h): into the
    // window, or read back into pixels (RGBA8, bottom-up rows).
    virtual bool Present(uint32_t width, uint32_t height, std::vector<uint8_t>& readBack) = 0;

    virtual void PollEvents(uint64_t tick, std::vector<BackendEvent>& events) = 0;
    virtual bool ShouldFireDisplayLink(uint64_t tick, int32_t frameInterval) = 0;
    // Ends one pass of the run loop; presented says whether anything was shown in it.
    virtual void EndTick(uint64_t tick, int32_t frameInterval, bool presented) = 0;
    virtual double Now(uint64_t tick) = 0;
    // Refreshes follow each other at once, not at the wall clock's pace: Now is then the only
    // clock the run's ticks keep to.
    virtual bool RefreshesAtOnce() const { return false; }
    virtual void Show() {}
    virtual void SetSwapInterval(int32_t) {}
    // A display without a screen saver of its own keeps the flag.
    virtual void SetScreenSaverEnabled(bool enabled) { m_ScreenSaverEnabled = enabled; }
    virtual bool IsScreenSaverEnabled() const { return m_ScreenSaverEnabled; }

private:
    bool m_ScreenSaverEnabled = true;
};

// realTime paces the virtual display to the wall clock (a run without a script or frame limit);
// otherwise refreshes follow each other at once. readBack keeps each presented image as pixels;
// without it a present only hands the frame's commands to the driver.
std::unique_ptr<Backend> CreateHeadlessBackend(const HostScript* script, bool realTime, bool readBack,
                                               std::string& error);
// Null (with the reason) when there is no display or SDL's video or window cannot start. With a
// script the window takes the script's screen size and its events come in besides the window's.
// An unpaced window presents each frame as soon as it is drawn: no swap waits for the display's
// refresh and no pass is held to its period.
std::unique_ptr<Backend> CreateWindowedBackend(const HostScript* script, bool unpaced, std::string& error);

Backend* GetBackend();
void NotePresent();

} // namespace Mirel::Host::Detail
