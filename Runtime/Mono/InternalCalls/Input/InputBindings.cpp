/*
 * Answers the scripts' input queries from two sources: the InputManager for keys, axes, buttons,
 * mouse and input-method state, and the function table s_Touches for touches. Key and mouse button
 * numbers are range tested before they reach the manager, names are converted to UTF-8 first, and
 * truth values go back as 32-bit integers. SetInputTouchSource decides where touches come from.
 */
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

namespace
{
using ScriptingTouch = Mirel::ScriptRuntime::BindingTouch;
// The touch source writes its record through a plain void pointer, so the size is the only thing
// tying both sides together. With a smaller type here the copy would run past the caller's touch.
static_assert(sizeof(ScriptingTouch) == kManagedTouchSize);

// Each use tests the pointer it needs, so a partly filled table works too.
InputTouchSource s_Touches;

// Scripts run only while the global managers exist.
InputManager& Input()
{
    InputManager* input = GetInputManager();
    MIREL_ASSERT(input != nullptr);
    return *input;
}

// 0 (no key) is a valid code that is never down.
void CheckKeyCode(int32_t key)
{
    // kKeyCodeCount itself is refused. The callers go straight on to the manager after this check,
    // so they rely on the raise leaving the call.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseArgumentException("Invalid KeyCode enum.");
}

void CheckMouseButton(int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
}

// Returns the text by value. Callers take c_str() of the temporary inside the call expression, so
// the pointer is good only until that manager call returns.
std::string Name(ManagedString* name)
{
    return ScriptingStringToUTF8(name);
}

int32_t Input_GetKeyInt(int32_t key)
{
    CheckKeyCode(key);
    return BoolToScriptingBool(Input().GetKey(key));
}

int32_t Input_GetKeyDownInt(int32_t key)
{
    CheckKeyCode(key);
    return BoolToScriptingBool(Input().GetKeyDown(key));
}

// Turns the name into a key code first, then asks as the call by code does.
int32_t Input_GetKeyDownString(ManagedString* name)
{
    const std::string text = Name(name);
    const int key = StringToKey(text.data(), text.size());
    // StringToKey's 0 counts as an unknown name and raises, whereas GetKeyDownInt accepts the code
    // 0 and passes it on.
    if (key == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return BoolToScriptingBool(Input().GetKeyDown(key));
}

// The name is not checked here; what an unknown axis yields is up to the manager.
float Input_GetAxis(ManagedString* name)
{
    return Input().GetAxis(Name(name).c_str());
}

float Input_GetAxisRaw(ManagedString* name)
{
    return Input().GetAxisRaw(Name(name).c_str());
}

int32_t Input_GetButtonDown(ManagedString* name)
{
    return BoolToScriptingBool(Input().GetButtonDown(Name(name).c_str()));
}

int32_t Input_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    return BoolToScriptingBool(Input().GetMouseButton(button));
}

int32_t Input_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    return BoolToScriptingBool(Input().GetMouseButtonDown(button));
}

int32_t Input_GetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    return BoolToScriptingBool(Input().GetMouseButtonUp(button));
}

// The manager's position has two components; z is filled with 0 because scripts expect a
// three-component vector.
void Input_INTERNAL_get_mousePosition(ScriptingVector3* result)
{
    const InputVector2 position = Input().GetMousePosition();
    *result = {position.x, position.y, 0.0f};
}

void Input_INTERNAL_get_mouseScrollDelta(ScriptingVector2* result)
{
    const InputVector2 delta = Input().GetMouseScrollDelta();
    *result = {delta.x, delta.y};
}

// A fixed answer that does not look at the manager. The other mouse calls do not consult it and
// report whatever the manager holds.
int32_t Input_get_mousePresent()
{
    return 0;
}

int32_t Input_get_touchCount()
{
    return s_Touches.touchCount != nullptr ? s_Touches.touchCount() : 0;
}

void Input_INTERNAL_CALL_GetTouch(int32_t index, ScriptingTouch* touch)
{
    // The count is asked for anew on each call. With two touches, indices 0 and 1 pass and 2
    // raises; without a source the count is 0, so every index raises here.
    if (index < 0 || index >= Input_get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    // Reached only with an index in range, so a failure here is the source's and not the script's,
    // which is why it raises a different exception. The record goes straight into the caller's
    // touch.
    if (s_Touches.copyTouch == nullptr || !s_Touches.copyTouch(index, touch))
        RaiseMirelException("Internal error.");
}

int32_t Input_get_multiTouchEnabled()
{
    return BoolToScriptingBool(s_Touches.multiTouchEnabled != nullptr && s_Touches.multiTouchEnabled());
}

// The mode is handed on as the script gave it, without a range test.
void Input_set_imeCompositionMode(int32_t mode)
{
    Input().SetIMECompositionMode(mode);
}

ManagedString* Input_get_compositionString()
{
    // A reference to the manager's own string, so it is converted at once, by length and not up to
    // a terminator.
    const core::string& text = Input().GetCompositionString();
    return ScriptingStringFromText(std::string_view(text.data(), text.size()));
}

void Input_INTERNAL_set_compositionCursorPos(const ScriptingVector2* position)
{
    Input().SetCompositionCursorPosition({position->x, position->y});
}
} // namespace

// Replaces the whole table, so pointers left null in the new source switch their calls off. A
// default InputTouchSource takes touches away again.
void SetInputTouchSource(const InputTouchSource& source)
{
    s_Touches = source;
}

void RegisterInputBindings()
{
    RegisterInternalCall("MirelEngine.Input::GetKeyInt", &Input_GetKeyInt);
    RegisterInternalCall("MirelEngine.Input::GetKeyDownInt", &Input_GetKeyDownInt);
    RegisterInternalCall("MirelEngine.Input::GetKeyDownString", &Input_GetKeyDownString);
    RegisterInternalCall("MirelEngine.Input::GetAxis", &Input_GetAxis);
    RegisterInternalCall("MirelEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("MirelEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("MirelEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("MirelEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    RegisterInternalCall("MirelEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    RegisterInternalCall("MirelEngine.Input::INTERNAL_get_mousePosition", &Input_INTERNAL_get_mousePosition);
    RegisterInternalCall("MirelEngine.Input::INTERNAL_get_mouseScrollDelta", &Input_INTERNAL_get_mouseScrollDelta);
    RegisterInternalCall("MirelEngine.Input::get_mousePresent", &Input_get_mousePresent);
    RegisterInternalCall("MirelEngine.Input::get_touchCount", &Input_get_touchCount);
    RegisterInternalCall("MirelEngine.Input::INTERNAL_CALL_GetTouch", &Input_INTERNAL_CALL_GetTouch);
    RegisterInternalCall("MirelEngine.Input::get_multiTouchEnabled", &Input_get_multiTouchEnabled);
    RegisterInternalCall("MirelEngine.Input::set_imeCompositionMode", &Input_set_imeCompositionMode);
    RegisterInternalCall("MirelEngine.Input::get_compositionString", &Input_get_compositionString);
    RegisterInternalCall("MirelEngine.Input::INTERNAL_set_compositionCursorPos",
                         &Input_INTERNAL_set_compositionCursorPos);
}
