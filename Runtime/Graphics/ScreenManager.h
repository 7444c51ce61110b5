#pragma once

#include <cstdint>
#include <vector>

// Screen orientations: the numbers scripts and the player settings use.
enum ScreenOrientation : int32_t
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// The bits of the allowed-orientations mask: orientation o is allowed when bit 1 << (o - 1) is set.
enum ScreenOrientationMask : uint32_t
{
    kAllowPortrait = 1u << 0,
    kAllowPortraitUpsideDown = 1u << 1,
    kAllowLandscapeLeft = 1u << 2,
    kAllowLandscapeRight = 1u << 3,
};

// A display mode: size in pixels and refresh rate in Hz (0 when unknown).
struct Resolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The engine's view of the screen: resolution, full-screen state, orientation and the allowed
// autorotation directions, cursor state, density and sleep timeout. Resolution changes are
// requested during a frame and applied by the player loop's ApplyPendingResolution at its end,
// never at once. The platform subclass supplies the device's size, density, sleep timeout,
// resolution changes and orientation; this base supplies the state, the request-then-apply scheme
// and the defaults. One process-wide instance (GetScreenManager); main thread only.
class ScreenManager
{
public:
    // A requested value that keeps the current one.
    static constexpr int32_t kKeep = -1;

    ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;
    virtual ~ScreenManager() = default;

    // Records the wanted resolution; kKeep leaves a value as it is. Full screen: 1 on, kKeep keep,
    // any other value off.
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate);
    // Applies the pending request through SetResolutionImmediate, the missing values taken from
    // the current screen, and clears it. False, with nothing called, when nothing is pending.
    virtual bool ApplyPendingResolution();
    // Changes the resolution now; true when the platform did. The base refuses.
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate);
    // Called by the render loop before it draws each display.
    virtual void BeforeRenderDisplay(int32_t displayIndex) { (void)displayIndex; }
    // The modes the screen offers; none here.
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual int32_t GetCurrentRefreshRate() const { return GetCurrentResolution().refreshRate; }
    // The base knows no refresh rate.
    virtual Resolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual bool CursorDisplayQuery() const { return true; }
    virtual void ApplyCursorDisplay(bool show) { (void)show; }
    // 1 is locked: the GUI then reports the mouse at (-10000, -10000).
    virtual int32_t GetCursorLockState() const { return 0; }
    virtual void SetCursorLockState(int32_t state) { (void)state; }
    // Seconds without input before the display may sleep; -1 never.
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t timeout) { (void)timeout; }
    virtual bool IsCursorInsideWindow() const { return m_CursorInsideWindow; }
    // Stores the flag, then re-applies the cursor display (which does not depend on the flag).
    virtual void SetCursorInsideWindow(bool inside);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Requests the current resolution again, completed as ApplyPendingResolution completes it;
    // it stays pending until the next ApplyPendingResolution. Used when the anti-aliasing or
    // vertical-sync setting changes.
    virtual void RerequestResolution();
    // Dots per inch; 0 when unknown.
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullscreen() const { return m_IsFullscreen; }
    // True: the render loop draws every display twice.
    virtual bool IsStereoRendering() const { return false; }
    virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
    // Sets or clears one bit of the allowed-orientations mask, then asks the platform to re-evaluate
    // its orientation against the device's.
    virtual void SetAllowedOrientation(uint32_t bit, bool enabled);

    // Stores the flag; hiding the cursor also unlocks it.
    void SetShowCursor(bool show);
    bool GetShowCursor() const { return m_ShowCursor; }
    // Copies the four allowed-autorotation flags of the player settings into the mask (nothing when
    // no player settings are loaded).
    void ApplyAutorotationSettings();
    // The player settings' default orientation 0 ... 3: requests portrait, portrait upside down,
    // landscape right, landscape left; any other value changes nothing.
    void ApplyDefaultOrientation(int32_t value);

    uint32_t GetAllowedOrientations() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int32_t orientation) const;
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    bool HasPendingResolution() const;

protected:
    int32_t m_RequestedWidth = kKeep;
    int32_t m_RequestedHeight = kKeep;
    int32_t m_RequestedFullscreen = kKeep;
    int32_t m_RequestedRefreshRate = kKeep;
    bool m_ShowCursor = true;
    bool m_CursorInsideWindow = false;
    bool m_IsFullscreen = false;
    uint32_t m_AllowedOrientations = 0;
    int32_t m_ScreenOrientation = kPortrait;
    int32_t m_RequestedOrientation = kOrientationUnknown;
};

// At engine start-up without graphics, once the classes are initialised: makes the platform's
// screen manager the instance (a second call keeps the first).
void CreateScreenManager();
// At shut-down: destroys the instance; GetScreenManager is null afterwards.
void ReleaseScreenManager();
// The instance; null before CreateScreenManager and after ReleaseScreenManager.
ScreenManager* GetScreenManager();
