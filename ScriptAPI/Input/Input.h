#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// MirelEngine.Input: the player's input as the frame fixed it when it began: the input manager's
// keys, named axes and mouse, and the touches the shell delivered for the frame. Every call within
// one frame sees the same input. Every member but the touch list is one internal call. Main thread.
namespace MirelEngine
{

// How the text-composition window behaves; stored for the platform, passed on unchanged.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};
MIREL_ENUM(IMECompositionMode, "MirelEngine", "IMECompositionMode")

class Input : public System::Object
{
    MIREL_CLASS(Input, System::Object, "MirelEngine", "Input")
    using TouchArray = Mirel::ScriptRuntime::ManagedArray<Touch>;

public:
    // Held, or went down this frame. 0 is false; a code outside 1 to 569 raises ArgumentException
    // "Invalid KeyCode enum.".
    static bool GetKey(int32_t key) { return s_GetKeyInt(key) != 0; }
    static bool GetKey(KeyCode key) { return GetKey(int32_t(key)); }
    // Went down this frame; the same codes as GetKey.
    static bool GetKeyDown(int32_t key) { return s_GetKeyDownInt(key) != 0; }
    static bool GetKeyDown(KeyCode key) { return GetKeyDown(int32_t(key)); }
    // The key by its name in the input manager's key-name table ("space", "joystick 1 button 0");
    // an empty or unknown name raises ArgumentException "Input Key named: <name> is unknown".
    static bool GetKeyDown(Ref<System::String> name) { return s_GetKeyDownString(name.Get()) != 0; }
    // The strongest value among the axes of that exact name (the first wins a tie); 0 when no axis
    // has the name, never an error. GetAxisRaw skips the smoothing of key axes.
    static float GetAxis(Ref<System::String> axisName) { return s_GetAxis(axisName.Get()); }
    static float GetAxisRaw(Ref<System::String> axisName) { return s_GetAxisRaw(axisName.Get()); }
    // A key or button axis of that name had one of its four keys go down this frame.
    static bool GetButtonDown(Ref<System::String> axisName) { return s_GetButtonDown(axisName.Get()) != 0; }
    // Buttons 0 to 6 (key codes 323 to 329); others raise ArgumentException "Invalid mouse button
    // index.".
    static bool GetMouseButton(int32_t button) { return s_GetMouseButton(button) != 0; }
    static bool GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown(button) != 0; }
    static bool GetMouseButtonUp(int32_t button) { return s_GetMouseButtonUp(button) != 0; }
    // Screen pixels, z 0.
    static Vector3 get_mousePosition()
    {
        Vector3 position{};
        s_GetMousePosition(BindingOf<Mirel::ScriptRuntime::BindingVector3>(position));
        return position;
    }
    static Vector2 get_mouseScrollDelta()
    {
        Vector2 delta{};
        s_GetMouseScrollDelta(BindingOf<Mirel::ScriptRuntime::BindingVector2>(delta));
        return delta;
    }
    // Always false on this platform.
    static bool get_mousePresent() { return s_GetMousePresent() != 0; }
    static int32_t get_touchCount() { return s_GetTouchCount(); }
    // The touch at that index of this frame's list; an index outside 0 to touchCount - 1 raises
    // ArgumentException "Index out of bounds.", a touch the shell cannot copy MirelException
    // "Internal error.".
    static Touch GetTouch(int32_t index)
    {
        Touch touch{};
        s_GetTouch(index, BindingOf<Mirel::ScriptRuntime::BindingTouch>(touch));
        return touch;
    }
    // A new array with this frame's touches in order; empty without touches.
    static Ref<TouchArray> InputGetAllTouches();
    // Always true: the platform is a touch screen.
    static bool InputTouchSupported() { return true; }
    static bool get_multiTouchEnabled() { return s_GetMultiTouchEnabled() != 0; }
    static void set_imeCompositionMode(IMECompositionMode value) { s_SetIMECompositionMode(int32_t(value)); }
    // The platform's input-method composition text, the text being typed but not yet entered.
    static Ref<System::String> get_compositionString() { return s_GetCompositionString(); }
    static void set_compositionCursorPos(Vector2 value)
    {
        s_SetCompositionCursorPos(BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
    }

    MIREL_BOUND_MEMBER(s_GetKeyInt, int32_t(int32_t), "MirelEngine.Input::GetKeyInt(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetKeyDownInt, int32_t(int32_t), "MirelEngine.Input::GetKeyDownInt(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetKeyDownString, int32_t(System::String*), "MirelEngine.Input::GetKeyDownString(System.String)");
    MIREL_BOUND_MEMBER(s_GetAxis, float(System::String*), "MirelEngine.Input::GetAxis(System.String)");
    MIREL_BOUND_MEMBER(s_GetAxisRaw, float(System::String*), "MirelEngine.Input::GetAxisRaw(System.String)");
    MIREL_BOUND_MEMBER(s_GetButtonDown, int32_t(System::String*), "MirelEngine.Input::GetButtonDown(System.String)");
    MIREL_BOUND_MEMBER(s_GetMouseButton, int32_t(int32_t), "MirelEngine.Input::GetMouseButton(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetMouseButtonDown, int32_t(int32_t), "MirelEngine.Input::GetMouseButtonDown(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetMouseButtonUp, int32_t(int32_t), "MirelEngine.Input::GetMouseButtonUp(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetMousePosition, void(Mirel::ScriptRuntime::BindingVector3*),
                       "MirelEngine.Input::INTERNAL_get_mousePosition(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetMouseScrollDelta, void(Mirel::ScriptRuntime::BindingVector2*),
                       "MirelEngine.Input::INTERNAL_get_mouseScrollDelta(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetMousePresent, int32_t(), "MirelEngine.Input::get_mousePresent()");
    MIREL_BOUND_MEMBER(s_GetTouchCount, int32_t(), "MirelEngine.Input::get_touchCount()");
    MIREL_BOUND_MEMBER(s_GetTouch, void(int32_t, Mirel::ScriptRuntime::BindingTouch*),
                       "MirelEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,MirelEngine.Touch&)");
    MIREL_BOUND_MEMBER(s_GetMultiTouchEnabled, int32_t(), "MirelEngine.Input::get_multiTouchEnabled()");
    MIREL_BOUND_MEMBER(s_SetIMECompositionMode, void(int32_t),
                       "MirelEngine.Input::set_imeCompositionMode(MirelEngine.IMECompositionMode)");
    MIREL_BOUND_MEMBER(s_GetCompositionString, System::String*(), "MirelEngine.Input::get_compositionString()");
    MIREL_BOUND_MEMBER(s_SetCompositionCursorPos, void(const Mirel::ScriptRuntime::BindingVector2*),
                       "MirelEngine.Input::INTERNAL_set_compositionCursorPos(MirelEngine.Vector2&)");
};

} // namespace MirelEngine
