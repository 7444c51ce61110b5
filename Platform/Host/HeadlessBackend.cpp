// The headless backend: EGL on Mesa's surfaceless platform (the default display needs a display
// server), contexts without surfaces, a virtual display refreshing 60 times a virtual second, and
// the events of the input-and-lifecycle script.
#include "Platform/Host/Views/HostAdverts.h"
#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostControllers.h"
#include "Platform/Host/Views/HostControls.h"
#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostSensors.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Mirel::Host::Detail
{
namespace
{

constexpr double kVirtualRefreshRate = 60.0;

// Looks for a whole name in a list separated by spaces. A plain substring is not enough:
// "EGL_KHR_image" also occurs in "EGL_KHR_image_base", but there the next character is an
// underscore, so the search goes on behind it. A null list holds nothing; the name must not be
// empty, or the search could not advance.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// Borrows the script, which must outlive the backend: it is read at every poll, and service events
// point into it. Depending on m_RealTime a tick is either held until its due time or ends at once.
class HeadlessBackend final : public Backend
{
public:
    HeadlessBackend(EGLDisplay display, EGLConfig config, const HostScript* script, bool realTime, bool readBack)
        : m_Display(display), m_Config(config), m_Script(script), m_RealTime(realTime), m_ReadBack(readBack),
          m_Start(std::chrono::steady_clock::now())
    {
        // Passed on in both cases, so that a backend whose script has no such lines also replaces
        // what an earlier backend had set.
        SetRecordedMotionSource(script != nullptr && script->hasMotion);
        SetRecordedLocationSource(script != nullptr && script->hasLocation);
    }

    ~HeadlessBackend() override
    {
        // The display stays initialised for the life of the process: terminating it unloads the
        // driver, and a later start would load it again.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    const char* Name() const override { return "headless"; }

    void InitScreen(Screen& screen) override
    {
        if (m_Script != nullptr)
        {
            screen.bounds = {m_Script->screenWidth, m_Script->screenHeight};
            screen.scale = screen.nativeScale = m_Script->screenScale;
        }
        else
        {
            screen.bounds = {640.0f, 480.0f};
            screen.scale = screen.nativeScale = 1.0f;
        }
    }

    void* CreateNativeContext(int32_t api, void* shareParent) override
    {
        // The value of api goes in as the OpenGL ES major version, and the list must end with
        // EGL_NONE. m_Config is EGL_NO_CONFIG_KHR where the display allows contexts without a
        // configuration.
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
        EGLContext context = eglCreateContext(m_Display, m_Config,
                                              shareParent != nullptr ? static_cast<EGLContext>(shareParent) : EGL_NO_CONTEXT,
                                              attributes);
        return context != EGL_NO_CONTEXT ? context : nullptr;
    }

    void DestroyNativeContext(void* context) override
    {
        if (context != nullptr)
            eglDestroyContext(m_Display, static_cast<EGLContext>(context));
    }

    bool MakeCurrent(void* context) override
    {
        // A null context releases the current one. As there is no surface to draw to or read from,
        // the frame has to live in a framebuffer object.
        return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                              context != nullptr ? static_cast<EGLContext>(context) : EGL_NO_CONTEXT) == EGL_TRUE;
    }

    // Either submits the frame or reads it back; without reading back, the vector is left as it
    // was. The result is false for a GL error that is pending in the context, which may stem from
    // an earlier call of the same frame.
    bool Present(uint32_t width, uint32_t height, std::vector<uint8_t>& readBack) override
    {
        // Reading back waits for the frame to be drawn and copies it, a cost no run pays unless
        // something reads the pixels.
        if (!m_ReadBack)
        {
            SubmitFrame();
            return glGetError() == GL_NO_ERROR;
        }
        // Four bytes a pixel: 640 by 480 takes 1,228,800. Widening the width first keeps the
        // product from overflowing 32 bits.
        readBack.resize(static_cast<size_t>(width) * height * 4);
        // The alignment is the game's own state, so it is saved and put back. The buffer has no
        // room for padded rows: at a width of 3 a row is 12 bytes, but an alignment of 8 would
        // make it 16 and write past the end.
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows arrive bottom row first, as OpenGL ES orders them.
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     readBack.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        return glGetError() == GL_NO_ERROR;
    }

    void PollEvents(uint64_t tick, std::vector<BackendEvent>& events) override
    {
        if (m_Script != nullptr)
            TakeScriptEvents(*m_Script, tick, m_Next, events);
    }

    bool ShouldFireDisplayLink(uint64_t tick, int32_t frameInterval) override
    {
        // An interval of 2 fires on ticks 0, 2, 4 and so on, 30 times a virtual second. Intervals
        // of 1 or less fire on every tick, and testing for them first keeps a zero out of the
        // modulo.
        return frameInterval <= 1 || tick % static_cast<uint64_t>(frameInterval) == 0;
    }

    void EndTick(uint64_t tick, int32_t, bool) override
    {
        if (!m_RealTime)
            return;
        // The due time is counted from the start and not from the previous tick, so that late
        // wake-ups do not add up: tick 59 is due one second after the start. When a tick is
        // already late the sleep returns at once and the following ones catch up.
        const auto due =
            m_Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(tick + 1) / kVirtualRefreshRate));
        std::this_thread::sleep_until(due);
    }

    // Follows the tick and not the host clock, even in real time: tick 30 is at 0.5 seconds
    // however long the ticks before it took.
    double Now(uint64_t tick) override { return static_cast<double>(tick) / kVirtualRefreshRate; }
    // ApplicationMain asks this to decide whether the platform clock has to follow the ticks.
    bool RefreshesAtOnce() const override { return !m_RealTime; }

private:
    // Without a swap chain nothing holds the game back from the driver: a software rasterizer
    // queues every flushed frame, and a game that runs ahead of it by dozens of frames keeps each
    // one's command and binning memory until it is drawn (and the allocator keeps it after). As a
    // swap chain does, a frame waits until the one kMaxQueuedFrames before it has been drawn.
    static constexpr size_t kMaxQueuedFrames = 3;
    // Keeps the fences of the latest frames, oldest first. With three held, the fourth frame waits
    // until the first is drawn, deletes its fence, moves the other two down and stores its own at
    // index 2.
    void SubmitFrame()
    {
        EGLContext context = eglGetCurrentContext();
        if (context != m_FenceContext)
        {
            // The fences belong to a context that is no longer current, and may be gone.
            m_FenceCount = 0;
            m_FenceContext = context;
        }
        // The fence must come after the frame's commands and before the flush. The wait below does
        // not flush by itself, so a fence that was never sent to the driver could keep it waiting
        // without end.
        GLsync fence = context != EGL_NO_CONTEXT ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
        glFlush();
        // Without a context, or when the fence cannot be made, the frame is flushed but not
        // counted.
        if (fence == nullptr)
            return;
        if (m_FenceCount == kMaxQueuedFrames)
        {
            glClientWaitSync(m_Fences[0], 0, GL_TIMEOUT_IGNORED);
            glDeleteSync(m_Fences[0]);
            for (size_t i = 1; i < m_FenceCount; ++i)
                m_Fences[i - 1] = m_Fences[i];
            --m_FenceCount;
        }
        m_Fences[m_FenceCount++] = fence;
    }

    EGLDisplay m_Display;
    EGLConfig m_Config;
    // Borrowed; null when the run has no script.
    const HostScript* m_Script;
    bool m_RealTime;
    bool m_ReadBack;
    std::chrono::steady_clock::time_point m_Start;
    // The first script line not yet taken.
    size_t m_Next = 0;
    // The context that m_Fences were made in, kept only to notice a change.
    EGLContext m_FenceContext = EGL_NO_CONTEXT;
    // Only the first m_FenceCount entries are valid.
    GLsync m_Fences[kMaxQueuedFrames] = {};
    size_t m_FenceCount = 0;
};

} // namespace

// Appends the script lines that are due at the tick or before it. The caller keeps next between
// calls, so that no line is taken twice. Lines must be sorted by tick, because the loop stops at
// the first later one: with ticks 0, 5, 5, 9 and next at 1, a call for tick 5 takes two lines and
// leaves next at 3.
void TakeScriptEvents(const HostScript& script, uint64_t tick, size_t& next, std::vector<BackendEvent>& events)
{
    const std::vector<ScriptEvent>& lines = script.events;
    while (next < lines.size() && lines[next].tick <= tick)
    {
        const ScriptEvent& e = lines[next++];
        BackendEvent event;
        switch (e.kind)
        {
        case ScriptEventKind::Touch:
            event.kind = BackendEvent::Finger;
            event.finger = e.finger;
            event.phase = e.phase;
            event.x = e.x;
            event.y = e.y;
            break;
        // The mouse takes the same path as a finger, under a finger number of its own; the touch
        // type tells the two apart.
        case ScriptEventKind::Mouse:
            event.kind = BackendEvent::Finger;
            event.finger = kScriptMouseFinger;
            event.touchType = kTouchTypeMouse;
            event.phase = e.phase;
            event.x = e.x;
            event.y = e.y;
            break;
        // ApplicationMain feeds these to the pinch before it dispatches the pass's events.
        case ScriptEventKind::Wheel:
            event.kind = BackendEvent::Wheel;
            event.x = e.x;
            event.y = e.y;
            event.steps = e.wheelSteps;
            break;
        case ScriptEventKind::Focus:
            event.kind = BackendEvent::Focus;
            break;
        case ScriptEventKind::Pause:
            event.kind = BackendEvent::Pause;
            break;
        case ScriptEventKind::Background:
            event.kind = BackendEvent::Background;
            break;
        case ScriptEventKind::Foreground:
            event.kind = BackendEvent::Foreground;
            break;
        case ScriptEventKind::MemoryWarning:
            event.kind = BackendEvent::MemoryWarning;
            break;
        case ScriptEventKind::Quit:
            event.kind = BackendEvent::Quit;
            break;
        // Here x and y carry the new width and height, which Dispatch takes as the screen's
        // bounds.
        case ScriptEventKind::Screen:
            event.kind = BackendEvent::Resize;
            event.x = e.x;
            event.y = e.y;
            break;
        case ScriptEventKind::Rotate:
            event.kind = BackendEvent::Rotate;
            event.orientation = e.orientation;
            break;
        // These are not unpacked: the event points at the script's own line, which must stay in
        // place until DeliverServiceEvent has read it.
        case ScriptEventKind::Text:
        case ScriptEventKind::Key:
        case ScriptEventKind::Accel:
        case ScriptEventKind::Motion:
        case ScriptEventKind::Location:
        case ScriptEventKind::Heading:
        case ScriptEventKind::Pad:
        case ScriptEventKind::Remote:
        case ScriptEventKind::Ad:
        case ScriptEventKind::AdSdk:
            event.kind = BackendEvent::Service;
            event.service = &e;
            break;
        }
        // Set for every kind, though Dispatch reads it only for focus and pause.
        event.on = e.on;
        events.push_back(event);
    }
}

// Carries out the lines that TakeScriptEvents passed on as service events. The numbers in values
// are read by position, and their meaning changes with the kind.
void DeliverServiceEvent(const ScriptEvent& e, double now)
{
    const double* v = e.values;
    switch (e.kind)
    {
    case ScriptEventKind::Text:
        DeliverTextInput(e.text.c_str());
        break;
    case ScriptEventKind::Remote:
        DeliverRemotePayload(e.text);
        break;
    case ScriptEventKind::Ad:
        // Any advert that is not a banner counts as an interstitial.
        DeliverAdvertScriptEvent(e.advert == ScriptAdvert::Banner ? AdvertKind::Banner : AdvertKind::Interstitial,
                                 static_cast<AdvertAnswer>(e.advertAnswer));
        break;
    case ScriptEventKind::AdSdk:
        DeliverAdSdkScriptEvent(e.text, static_cast<int32_t>(e.adSdkAnswer));
        break;
    case ScriptEventKind::Key:
        // An explicit key code wins over the named key; a key that is neither Return nor Escape
        // gives 8.
        DeliverHardwareKey(e.keyCode != 0                  ? e.keyCode
                           : e.key == ScriptKey::Return   ? 13
                           : e.key == ScriptKey::Escape   ? 27
                                                          : 8,
                           e.modifiers);
        break;
    case ScriptEventKind::Accel:
        DeliverAccelerometerSample(v[0], v[1], v[2], now);
        // The sample reaches the engine on the sensor thread before the next frame, so that a
        // scripted run is the same every time.
        WaitForAccelerometerDelivery();
        break;
    case ScriptEventKind::Motion:
    {
        // The rate is recorded apart from the rest. Gravity, user acceleration and attitude share
        // one record, so it is read, changed in one part and written back whole, which keeps what
        // earlier lines set.
        if (e.motion == ScriptMotion::Rate)
        {
            SetRecordedGyroRate({v[0], v[1], v[2]});
            break;
        }
        DeviceMotion motion = GetRecordedDeviceMotion();
        if (e.motion == ScriptMotion::Gravity)
            motion.gravity = {v[0], v[1], v[2]};
        else if (e.motion == ScriptMotion::User)
            motion.userAcceleration = {v[0], v[1], v[2]};
        else
            motion.attitude = {v[0], v[1], v[2], v[3]};
        SetRecordedDeviceMotion(motion);
        break;
    }
    case ScriptEventKind::Location:
    {
        Location location;
        // Locations and headings are stamped by the wall clock call and not with now, unlike
        // accelerometer samples.
        location.timestamp = GetWallClockTime();
        location.latitude = v[0];
        location.longitude = v[1];
        location.altitude = v[2];
        location.horizontalAccuracy = v[3];
        location.verticalAccuracy = v[4];
        DeliverLocation(location);
        break;
    }
    case ScriptEventKind::Heading:
        DeliverHeading({v[0], v[1], v[2], v[3], v[4], GetWallClockTime()});
        break;
    case ScriptEventKind::Pad:
        // The same padControl number is a button or an axis depending on the action; buttons take
        // their state from on, axes from padValue.
        switch (e.padAction)
        {
        case ScriptPadAction::Connect:
            ConnectVirtualController(e.pad);
            break;
        case ScriptPadAction::Disconnect:
            DisconnectVirtualController(e.pad);
            break;
        case ScriptPadAction::Button:
            SetVirtualButton(e.pad, static_cast<VirtualButton>(e.padControl), e.on);
            break;
        case ScriptPadAction::Axis:
            SetVirtualAxis(e.pad, static_cast<VirtualAxis>(e.padControl), e.padValue);
            break;
        }
        break;
    // The kinds that TakeScriptEvents turns into events of their own have nothing to deliver here.
    default:
        break;
    }
}

// Tests for what it needs step by step and returns null with a reason at the first thing lacking.
// Once the display is initialised, a failure must also terminate it, since no backend is left to
// use it.
std::unique_ptr<Backend> CreateHeadlessBackend(const HostScript* script, bool realTime, bool readBack,
                                               std::string& error)
{
    // Asked without a display, because the platform must be known to exist before a display of it
    // can be requested. The answer may be null, which HasExtension takes as an empty list.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        error = "EGL has no surfaceless platform";
        return nullptr;
    }
    // An extension's function need not be exported by the library, so its address is asked for at
    // run time. A non-null address alone proves no support, which is why the extension was tested
    // first.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        error = "EGL surfaceless display does not initialize";
        return nullptr;
    }
    // The display's own extensions, a different list from the client's, can be read only after
    // eglInitialize. eglBindAPI sets the API for the calling thread, so contexts created on it are
    // OpenGL ES ones.
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_ES_API))
    {
        eglTerminate(display);
        error = "EGL cannot make OpenGL ES contexts without surfaces";
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(extensions, "EGL_KHR_no_config_context"))
    {
        // The surface type has to be named: left out, it defaults to window surfaces, which a
        // surfaceless display need not offer.
        const EGLint want[] = {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLint count = 0;
        // The call also succeeds when nothing fits, so the count has to be tested as well.
        if (!eglChooseConfig(display, want, &config, 1, &count) || count < 1)
        {
            eglTerminate(display);
            error = "EGL has no OpenGL ES configuration";
            return nullptr;
        }
    }
    return std::make_unique<HeadlessBackend>(display, config, script, realTime, readBack);
}

} // namespace Mirel::Host::Detail
