/*
 * Gives scripts static access to the display. A Screen accessor converts its argument or result
 * where needed and forwards to the bound member with the matching s_ name at the end of the class.
 * Truth values and ScreenOrientation cross that boundary as int32_t, and the current mode crosses
 * as a BindingResolution. Resolution is the script-side counterpart of that struct, which is why
 * its layout is pinned by compile-time checks right after its definition.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Diagnostics/StringFormatHelper.h"

#include <cstddef>
#include <cstdint>

// MirelEngine.Screen and MirelEngine.Resolution: the screen as the engine's screen manager keeps
// it. Every member is one internal call, read on each access. Main thread.
namespace MirelEngine
{

// Handed to the screen manager unchanged; the native side ignores a value outside Portrait to
// AutoRotation.
enum class ScreenOrientation : int32_t
{
    // Lies below the accepted range, so passing it to Screen::set_orientation changes nothing.
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
    // Shares the value 3 with LandscapeLeft. The two cannot be told apart once stored, and a
    // switch that lists both does not compile.
    Landscape = 3,
};
MIREL_ENUM(ScreenOrientation, "MirelEngine", "ScreenOrientation")

// A display mode: width and height in pixels, refresh rate in hertz; three int32 in this order.
struct Resolution
{
    MIREL_VALUE_TYPE(Resolution, "MirelEngine", "Resolution")
    MIREL_FIELD_F(int32_t, m_Width, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Height, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_RefreshRate, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    // "<width> x <height> @ <refresh rate>Hz".
    Ref<System::String> ResolutionToString() const;
};
// The numbers are boxed because the format helper takes an array of objects. The array index is
// the placeholder number, so 1920, 1080 and 60 give "1920 x 1080 @ 60Hz".
inline Ref<System::String> Resolution::ResolutionToString() const
{
    Ref<System::String::ObjectArray> values = System::String::ObjectArray::New(3);
    (*values)[0] = Mirel::ScriptRuntime::Box(m_Width);
    (*values)[1] = Mirel::ScriptRuntime::Box(m_Height);
    (*values)[2] = Mirel::ScriptRuntime::Box(m_RefreshRate);
    return StringFormatHelper(System::String::New("{0} x {1} @ {2}Hz"), values);
}
// Three int32_t fields of 4 bytes each, without padding. Adding a field breaks this check and must
// be matched in the binding struct.
static_assert(sizeof(Resolution) == 12);
// The field names differ between the two structs (m_Width against width), so each pair is spelled
// out.
MIREL_BINDING_SAME_SIZE(Resolution, Mirel::ScriptRuntime::BindingResolution);
MIREL_BINDING_SAME_FIELD(Resolution, m_Width, Mirel::ScriptRuntime::BindingResolution, width);
MIREL_BINDING_SAME_FIELD(Resolution, m_Height, Mirel::ScriptRuntime::BindingResolution, height);
MIREL_BINDING_SAME_FIELD(Resolution, m_RefreshRate, Mirel::ScriptRuntime::BindingResolution, refreshRate);

class Screen : public System::Object
{
    MIREL_CLASS(Screen, System::Object, "MirelEngine", "Screen")

public:
    static Resolution get_currentResolution()
    {
        const Mirel::ScriptRuntime::BindingResolution current = s_GetCurrentResolution();
        // Filled by position, in the order the fields are declared. All three are int32_t, so a
        // swapped pair here would still compile.
        return Resolution{current.width, current.height, current.refreshRate};
    }
    // The drawable size in pixels.
    static int32_t get_width() { return s_GetWidth(); }
    static int32_t get_height() { return s_GetHeight(); }
    static float get_dpi() { return s_GetDpi(); }
    // Any non-zero answer counts as true, while the setter sends exactly 1 or 0.
    static bool get_fullScreen() { return s_GetFullScreen() != 0; }
    // Setting the state the screen already has (or is already asked to take) does nothing.
    static void set_fullScreen(bool value) { s_SetFullScreen(value ? 1 : 0); }
    // Allow or forbid one orientation for automatic rotation.
    static void set_autorotateToPortrait(bool value) { s_SetAutorotateToPortrait(value ? 1 : 0); }
    static void set_autorotateToPortraitUpsideDown(bool value) { s_SetAutorotateToPortraitUpsideDown(value ? 1 : 0); }
    static void set_autorotateToLandscapeLeft(bool value) { s_SetAutorotateToLandscapeLeft(value ? 1 : 0); }
    static void set_autorotateToLandscapeRight(bool value) { s_SetAutorotateToLandscapeRight(value ? 1 : 0); }
    // Requests an orientation.
    static void set_orientation(ScreenOrientation value) { s_SetOrientation(int32_t(value)); }
    static int32_t get_sleepTimeout() { return s_GetSleepTimeout(); }
    // Forwarded as it is, with no range check on this side.
    static void set_sleepTimeout(int32_t value) { s_SetSleepTimeout(value); }

    // The text names the managed method with its managed parameter types, while the C++ signature
    // holds what is really passed: System.Boolean in the text stands beside int32_t in the type.
    // Both must be changed together with the wrapper above that converts the value.
    MIREL_BOUND_MEMBER(s_GetCurrentResolution, Mirel::ScriptRuntime::BindingResolution(),
                       "MirelEngine.Screen::get_currentResolution()");
    MIREL_BOUND_MEMBER(s_GetWidth, int32_t(), "MirelEngine.Screen::get_width()");
    MIREL_BOUND_MEMBER(s_GetHeight, int32_t(), "MirelEngine.Screen::get_height()");
    MIREL_BOUND_MEMBER(s_GetDpi, float(), "MirelEngine.Screen::get_dpi()");
    MIREL_BOUND_MEMBER(s_GetFullScreen, int32_t(), "MirelEngine.Screen::get_fullScreen()");
    MIREL_BOUND_MEMBER(s_SetFullScreen, void(int32_t), "MirelEngine.Screen::set_fullScreen(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetAutorotateToPortrait, void(int32_t),
                       "MirelEngine.Screen::set_autorotateToPortrait(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetAutorotateToPortraitUpsideDown, void(int32_t),
                       "MirelEngine.Screen::set_autorotateToPortraitUpsideDown(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetAutorotateToLandscapeLeft, void(int32_t),
                       "MirelEngine.Screen::set_autorotateToLandscapeLeft(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetAutorotateToLandscapeRight, void(int32_t),
                       "MirelEngine.Screen::set_autorotateToLandscapeRight(System.Boolean)");
    // The enum is named in the text, but the value travels as its underlying int32_t, hence the
    // cast in set_orientation.
    MIREL_BOUND_MEMBER(s_SetOrientation, void(int32_t), "MirelEngine.Screen::set_orientation(MirelEngine.ScreenOrientation)");
    MIREL_BOUND_MEMBER(s_GetSleepTimeout, int32_t(), "MirelEngine.Screen::get_sleepTimeout()");
    MIREL_BOUND_MEMBER(s_SetSleepTimeout, void(int32_t), "MirelEngine.Screen::set_sleepTimeout(System.Int32)");
};

} // namespace MirelEngine
