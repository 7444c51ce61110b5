// The windowed backend: an SDL2 window with OpenGL ES contexts made through EGL. The mouse is
// finger 0, a touch of the mouse kind, and its wheel a pinch (HostWheelPinch.h); touch-screen fingers come as SDL reports them, and a script's events at their ticks
// (run-loop passes) after the window's own. The display link is the swap
// interval: each present waits for its refreshes. Where the driver's swap does not wait (a
// virtual X server's software GL takes the interval and ignores it), the passes are paced by the
// clock to the same refreshes instead.
#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/Host/HostSensors.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>
#include <unordered_map>

namespace Mirel::Host::Detail
{
int32_t KeyCodeOfSDLKey(int32_t sdlKey)
{
    // Backspace, tab, return, escape, the printable keys and delete keep their ASCII codes.
    if (sdlKey == 8 || sdlKey == 9 || sdlKey == 13 || sdlKey == 27 || (sdlKey >= 32 && sdlKey <= 127))
        return sdlKey;
    struct Entry
    {
        SDL_Keycode sdl;
        int32_t code;
    };
    static const Entry kTable[] = {
        {SDLK_KP_0, 256}, {SDLK_KP_1, 257}, {SDLK_KP_2, 258}, {SDLK_KP_3, 259}, {SDLK_KP_4, 260},
        {SDLK_KP_5, 261}, {SDLK_KP_6, 262}, {SDLK_KP_7, 263}, {SDLK_KP_8, 264}, {SDLK_KP_9, 265},
        {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267}, {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269},
        {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272},
        {SDLK_UP, 273}, {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276}, {SDLK_INSERT, 277},
        {SDLK_HOME, 278}, {SDLK_END, 279}, {SDLK_PAGEUP, 280}, {SDLK_PAGEDOWN, 281},
        {SDLK_F1, 282}, {SDLK_F2, 283}, {SDLK_F3, 284}, {SDLK_F4, 285}, {SDLK_F5, 286}, {SDLK_F6, 287},
        {SDLK_F7, 288}, {SDLK_F8, 289}, {SDLK_F9, 290}, {SDLK_F10, 291}, {SDLK_F11, 292}, {SDLK_F12, 293},
        {SDLK_F13, 294}, {SDLK_F14, 295}, {SDLK_F15, 296},
        {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303},
        {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305}, {SDLK_LCTRL, 306}, {SDLK_RALT, 307}, {SDLK_LALT, 308},
        {SDLK_RGUI, 309}, {SDLK_LGUI, 310}, {SDLK_HELP, 315}, {SDLK_PRINTSCREEN, 316}, {SDLK_SYSREQ, 317},
        {SDLK_PAUSE, 19}, {SDLK_MENU, 319},
    };
    for (const Entry& entry : kTable)
        if (entry.sdl == sdlKey)
            return entry.code;
    return 0;
}

int32_t ModifiersOfSDLKey(int32_t keyCode, uint32_t sdlModifiers)
{
    int32_t modifiers = 0;
    if ((sdlModifiers & KMOD_SHIFT) != 0)
        modifiers |= 1;
    if ((sdlModifiers & KMOD_CTRL) != 0)
        modifiers |= 2;
    if ((sdlModifiers & KMOD_ALT) != 0)
        modifiers |= 4;
    if ((sdlModifiers & KMOD_GUI) != 0)
        modifiers |= 8;
    // Arrows, navigation and F keys, and delete and backspace, are not characters.
    if ((keyCode >= 273 && keyCode <= 296) || keyCode == 127 || keyCode == 8)
        modifiers |= 64;
    return modifiers;
}

namespace
{

constexpr int kDefaultWindowWidth = 960;
constexpr int kDefaultWindowHeight = 540;
// SDL fingers get finger keys above the mouse's 0.
constexpr int64_t kFirstSdlFinger = 1;
// Presents in a row that came sooner than their refreshes allow before the swap is taken not to
// wait. A swap that waits may return early a frame or two after a late one (the driver's queue
// of buffers), never this many times in a row.
constexpr int kEarlyPresentsWithoutSwapWait = 8;

class WindowedBackend final : public Backend
{
public:
    WindowedBackend(SDL_Window* window, const HostScript* script, bool unpaced)
        : m_Window(window), m_Script(script), m_Unpaced(unpaced), m_SwapInterval(unpaced ? 0 : 1)
    {
        SetRecordedMotionSource(script != nullptr && script->hasMotion);
        SetRecordedLocationSource(script != nullptr && script->hasLocation);
    }

    ~WindowedBackend() override
    {
        SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    const char* Name() const override { return "windowed"; }

    void InitScreen(Screen& screen) override
    {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(m_Window, &w, &h);
        SDL_GL_GetDrawableSize(m_Window, &pw, &ph);
        screen.bounds = {static_cast<float>(w), static_cast<float>(h)};
        screen.scale = screen.nativeScale = (w > 0 && pw > 0) ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    }

    void* CreateNativeContext(int32_t api, void* shareParent) override
    {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        // The window's own buffers stay small: the screen is an offscreen framebuffer.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        if (shareParent != nullptr)
        {
            SDL_GL_MakeCurrent(m_Window, static_cast<SDL_GLContext>(shareParent));
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        }
        else
        {
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        }
        SDL_GLContext context = SDL_GL_CreateContext(m_Window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        return context;
    }

    void DestroyNativeContext(void* context) override
    {
        if (context != nullptr)
            SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    }

    bool MakeCurrent(void* context) override
    {
        if (SDL_GL_MakeCurrent(m_Window, static_cast<SDL_GLContext>(context)) != 0)
            return false;
        if (context != nullptr && m_SwapInterval >= 0)
            ApplySwapInterval();
        return true;
    }

    bool Present(uint32_t width, uint32_t height, std::vector<uint8_t>&) override
    {
        int pw = 0, ph = 0;
        SDL_GL_GetDrawableSize(m_Window, &pw, &ph);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool sameSize = static_cast<uint32_t>(pw) == width && static_cast<uint32_t>(ph) == height;
        glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, 0, pw, ph,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        const bool ok = glGetError() == GL_NO_ERROR;
        SDL_GL_SwapWindow(m_Window);
        return ok;
    }

    void PollEvents(uint64_t tick, std::vector<BackendEvent>& events) override
    {
        PollWindowEvents(events);
        if (m_Script == nullptr)
            return;
        const size_t first = events.size();
        TakeScriptEvents(*m_Script, tick, m_NextScriptEvent, events);
        // A script's resize takes the window along, so that what it shows is not stretched; the
        // window's own resize event that follows names the size the player already has.
        for (size_t i = first; i < events.size(); ++i)
            if (events[i].kind == BackendEvent::Resize)
                SDL_SetWindowSize(m_Window, static_cast<int>(events[i].x), static_cast<int>(events[i].y));
    }

    void PollWindowEvents(std::vector<BackendEvent>& events)
    {
        // The typed text of the last pass has been dispatched.
        m_Typed.clear();
        SDL_Event e;
        while (SDL_PollEvent(&e))
        {
            BackendEvent event;
            switch (e.type)
            {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                event.kind = BackendEvent::Quit;
                break;
            case SDL_APP_LOWMEMORY:
                event.kind = BackendEvent::MemoryWarning;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                {
                    event.kind = BackendEvent::Focus;
                    event.on = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                }
                else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    event.kind = BackendEvent::Background;
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                    event.kind = BackendEvent::Foreground;
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                {
                    event.kind = BackendEvent::Resize;
                    event.x = static_cast<float>(e.window.data1);
                    event.y = static_cast<float>(e.window.data2);
                }
                else
                    continue;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also reports touch-screen fingers as a mouse; those come as fingers below.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    continue;
                event.kind = BackendEvent::Finger;
                event.finger = 0;
                event.touchType = kTouchTypeMouse;
                event.phase = e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended;
                event.x = static_cast<float>(e.button.x);
                event.y = static_cast<float>(e.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || (e.motion.state & SDL_BUTTON_LMASK) == 0)
                    continue;
                event.kind = BackendEvent::Finger;
                event.finger = 0;
                event.touchType = kTouchTypeMouse;
                event.phase = TouchPhase::Moved;
                event.x = static_cast<float>(e.motion.x);
                event.y = static_cast<float>(e.motion.y);
                break;
            case SDL_MOUSEWHEEL:
            {
                // A touchpad's scroll comes as a wheel too; both zoom as a pinch does.
                if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0)
                    continue;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                event.kind = BackendEvent::Wheel;
                event.x = static_cast<float>(mx);
                event.y = static_cast<float>(my);
                event.steps = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
            {
                int w = 0, h = 0;
                SDL_GetWindowSize(m_Window, &w, &h);
                event.kind = BackendEvent::Finger;
                event.finger = FingerKey(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERUP);
                event.phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                              : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                       : TouchPhase::Moved;
                event.x = e.tfinger.x * static_cast<float>(w);
                event.y = e.tfinger.y * static_cast<float>(h);
                break;
            }
            case SDL_TEXTINPUT:
            {
                ScriptEvent& typed = m_Typed.emplace_back();
                typed.kind = ScriptEventKind::Text;
                typed.text = e.text.text;
                event.kind = BackendEvent::Service;
                event.service = &typed;
                break;
            }
            case SDL_KEYDOWN:
            {
                const int32_t keyCode = KeyCodeOfSDLKey(e.key.keysym.sym);
                if (keyCode == 0)
                    continue;
                // A held Escape is one Back, not a run of them through the screens.
                if (keyCode == 27 && e.key.repeat != 0)
                    continue;
                ScriptEvent& typed = m_Typed.emplace_back();
                typed.kind = ScriptEventKind::Key;
                typed.keyCode = keyCode;
                typed.modifiers = ModifiersOfSDLKey(keyCode, e.key.keysym.mod);
                event.kind = BackendEvent::Service;
                event.service = &typed;
                break;
            }
            default:
                continue;
            }
            events.push_back(event);
        }
    }

    bool ShouldFireDisplayLink(uint64_t, int32_t) override { return true; }

    void EndTick(uint64_t, int32_t frameInterval, bool presented) override
    {
        if (m_Unpaced)
            return;
        // Without a present no swap paced the pass; wait as long as the refreshes would have.
        if (!presented)
        {
            SDL_Delay(static_cast<Uint32>(16 * (frameInterval < 1 ? 1 : frameInterval)));
            m_LastPresent = {};
            return;
        }
        const Clock::time_point now = Clock::now();
        const Clock::duration period = RefreshPeriod() * (frameInterval < 1 ? 1 : frameInterval);
        if (!m_PaceByClock)
        {
            if (m_LastPresent != Clock::time_point{} && now - m_LastPresent < period * 9 / 10)
                ++m_EarlyPresents;
            else
                m_EarlyPresents = 0;
            m_LastPresent = now;
            m_PaceByClock = m_EarlyPresents >= kEarlyPresentsWithoutSwapWait;
            return;
        }
        // As a waiting swap would: a present a period after the last, and after a late one a
        // period after it, never a quick run to catch up.
        const Clock::time_point due = m_LastPresent + period;
        m_LastPresent = now > due ? now : due;
        std::this_thread::sleep_until(m_LastPresent);
    }

    // An unpaced window draws its passes faster than its display refreshes, as a virtual display
    // does: its clock counts refreshes of the headless screen's rate, so that what waits seconds of
    // real time waits the same passes on every machine, as it does headless.
    double Now(uint64_t tick) override
    {
        if (m_Unpaced)
            return static_cast<double>(tick) / kHeadlessScreenRefreshRate;
        return static_cast<double>(SDL_GetTicks64()) / 1000.0;
    }
    bool RefreshesAtOnce() const override { return m_Unpaced; }

    void Show() override { SDL_ShowWindow(m_Window); }

    // SDL turns the screen saver off when its video starts; the shell sets it from the idle timer.
    void SetScreenSaverEnabled(bool enabled) override
    {
        if (enabled)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    }
    bool IsScreenSaverEnabled() const override { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

    void SetSwapInterval(int32_t interval) override
    {
        m_SwapInterval = m_Unpaced ? 0 : interval;
        if (SDL_GL_GetCurrentContext() != nullptr)
            ApplySwapInterval();
    }

private:
    using Clock = std::chrono::steady_clock;

    // A driver that refuses the interval will not wait in its swaps either.
    void ApplySwapInterval()
    {
        if (SDL_GL_SetSwapInterval(m_SwapInterval) != 0 && m_SwapInterval > 0)
            m_PaceByClock = true;
    }

    // The refresh of the window's display, the host screen's where SDL does not know it.
    Clock::duration RefreshPeriod() const
    {
        SDL_DisplayMode mode{};
        int hertz = SDL_GetWindowDisplayMode(m_Window, &mode) == 0 ? mode.refresh_rate : 0;
        if (hertz <= 0)
            hertz = GetHostScreenRefreshRate();
        if (hertz <= 0)
            hertz = kHeadlessScreenRefreshRate;
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hertz));
    }

    int64_t FingerKey(SDL_TouchID device, SDL_FingerID finger, bool last)
    {
        const auto key = std::make_pair(device, finger);
        auto it = m_Fingers.find(key);
        int64_t id;
        if (it == m_Fingers.end())
        {
            id = kFirstSdlFinger + m_NextFinger++;
            if (!last)
                m_Fingers.emplace(key, id);
        }
        else
        {
            id = it->second;
            if (last)
                m_Fingers.erase(it);
        }
        return id;
    }

    struct PairHash
    {
        size_t operator()(const std::pair<SDL_TouchID, SDL_FingerID>& p) const
        {
            return std::hash<int64_t>()(p.first) * 31u + std::hash<int64_t>()(p.second);
        }
    };

    SDL_Window* m_Window;
    const HostScript* m_Script;
    const bool m_Unpaced;
    size_t m_NextScriptEvent = 0;
    std::deque<ScriptEvent> m_Typed; // what the Service events of one pass point at
    int32_t m_SwapInterval;
    // The end of the last presenting pass; with m_PaceByClock, when it was due.
    Clock::time_point m_LastPresent{};
    int m_EarlyPresents = 0;
    bool m_PaceByClock = false;
    int64_t m_NextFinger = 0;
    std::unordered_map<std::pair<SDL_TouchID, SDL_FingerID>, int64_t, PairHash> m_Fingers;
};

} // namespace

std::unique_ptr<Backend> CreateWindowedBackend(const HostScript* script, bool unpaced, std::string& error)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0'))
    {
        error = "no display";
        return nullptr;
    }
    // OpenGL ES through EGL on X11 as well, the same road as on Wayland.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    const int width = script != nullptr ? static_cast<int>(script->screenWidth) : kDefaultWindowWidth;
    const int height = script != nullptr ? static_cast<int>(script->screenHeight) : kDefaultWindowHeight;
    SDL_Window* window =
        SDL_CreateWindow("Mirel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr)
    {
        error = std::string("SDL window: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<WindowedBackend>(window, script, unpaced);
}

} // namespace Mirel::Host::Detail
