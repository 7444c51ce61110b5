/*
 * Carries the script GUI's calls into the native immediate-mode GUI. Functions that need the
 * running GUIState fetch it with CurrentState() on every call; without one, setters and drawing
 * calls do nothing and value-returning calls mostly give a neutral result. GUI_DoLabel and
 * GUI_DoButton go through PassState() instead and raise. The hot control, copy buffer, default
 * skin, GUI materials and text-input flag are reached without a current state.
 * RegisterGUIBindings() ties each function to its managed name and has to run before scripts make
 * these calls.
 */
#include "Runtime/Mono/InternalCalls/IMGUI/GUIBindings.h"

#include "Runtime/Camera/GUITexture.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/InternalCalls/IMGUI/GUIContentBindings.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstring>
#include <string>

using namespace gui_bindings;

namespace
{
constexpr const char* kOutsideGUIPassMessage = "You can only call GUI functions from inside OnGUI.";

// The style a control was given: the native style of a managed one, else a default style.
const GUIStyle& StyleOf(ManagedObject* style)
{
    // The function returns a reference, so the fallback must outlive the call. A function-level
    // static does: it is built on first use and then shared by each later call that finds no
    // native style.
    static const GUIStyle s_Default;
    const GUIStyle* native = static_cast<const GUIStyle*>(GetPointerHolderField(style));
    return native != nullptr ? *native : s_Default;
}

// Counterpart of StyleOf() for calls that pass the native style's address instead of the managed
// object. The cast is unchecked, so the pointer has to be a GUIStyle or null. Its fallback is a
// separate object from the one in StyleOf().
const GUIStyle& StyleOfPointer(void* style)
{
    static const GUIStyle s_Default;
    return style != nullptr ? *static_cast<const GUIStyle*>(style) : s_Default;
}

// The state of the running GUI function; raises when no GUI pass runs one.
GUIState& PassState()
{
    GUIState* state = CurrentState();
    // A current state is not enough: its m_ObjectGUIState must be set too. This is stricter than
    // the INTERNAL_CALL forms, which test only the state pointer. The dereference below relies on
    // the raise not returning.
    if (state == nullptr || state->m_ObjectGUIState == nullptr)
        RaiseArgumentException("%s", kOutsideGUIPassMessage);
    return *state;
}

// --- The controls of the script GUI's fixed-rectangle members -------------------------------------

void GUI_DoLabel(const Rectf* position, ManagedObject* content, ManagedObject* style)
{
    DoLabel(PassState(), *position, TemporaryContent(content), StyleOf(style));
}

bool GUI_DoButton(const Rectf* position, ManagedObject* content, ManagedObject* style)
{
    return DoButton(PassState(), *position, TemporaryContent(content), StyleOf(style));
}

// --- GUI ----------------------------------------------------------------------------------------

void GUI_INTERNAL_get_color(ColorRGBAf* colour)
{
    // Outside a pass the output is left unwritten, so the caller's variable keeps the value it had
    // before the call.
    if (GUIState* state = CurrentState())
        *colour = state->m_Color;
}

void GUI_INTERNAL_set_color(const ColorRGBAf* colour)
{
    if (GUIState* state = CurrentState())
        state->m_Color = *colour;
}

void GUI_INTERNAL_set_contentColor(const ColorRGBAf* colour)
{
    if (GUIState* state = CurrentState())
        state->m_ContentColor = *colour;
}

void GUI_set_changed(int32_t changed)
{
    // Any nonzero value is stored as 1, so a script value of 5 and one of 1 leave the same flag
    // behind.
    if (GUIState* state = CurrentState())
        state->m_Changed = changed != 0 ? 1 : 0;
}

int32_t GUI_get_enabled()
{
    GUIState* state = CurrentState();
    // The conditional operator binds more loosely than ||, so this reads as (no state or enabled)
    // ? 1 : 0, and a script asking outside a pass is told the GUI is enabled. The answer comes
    // from IsEnabled(), not straight from the m_Enabled field that GUI_set_enabled() writes.
    return state == nullptr || state->IsEnabled() ? 1 : 0;
}

void GUI_set_enabled(int32_t enabled)
{
    if (GUIState* state = CurrentState())
        state->m_Enabled = enabled != 0 ? 1 : 0;
}

int32_t GUI_get_depth()
{
    GUIState* state = CurrentState();
    return state != nullptr ? state->m_Depth : 0;
}

void GUI_set_depth(int32_t depth)
{
    if (GUIState* state = CurrentState())
        state->m_Depth = depth;
}

void GUI_Internal_SetTooltip(ManagedString* /*tooltip*/)
{
}

// Does the same work as GUI_DoLabel() but takes a native style pointer, and returns silently where
// that one raises.
void GUI_INTERNAL_CALL_DoLabel(const Rectf* position, ManagedObject* content, void* style)
{
    if (GUIState* state = CurrentState())
        DoLabel(*state, *position, TemporaryContent(content), StyleOfPointer(style));
}

int32_t GUI_INTERNAL_CALL_DoButton(const Rectf* position, ManagedObject* content, void* style)
{
    GUIState* state = CurrentState();
    // The && stops before the state is dereferenced when there is none, so a button outside a pass
    // is neither drawn nor handled and reports 0, not pressed.
    return state != nullptr && DoButton(*state, *position, TemporaryContent(content), StyleOfPointer(style)) ? 1 : 0;
}

int32_t GUI_INTERNAL_CALL_DoToggle(const Rectf* position, int32_t id, int32_t value, ManagedObject* content, void* style)
{
    GUIState* state = CurrentState();
    // With no state the toggle keeps its value, reduced to 0 or 1: a value of 3 comes back as 1.
    // Returning a plain 0 would switch the script's setting off.
    if (state == nullptr)
        return value != 0 ? 1 : 0;
    return DoToggle(*state, *position, id, value != 0, TemporaryContent(content), StyleOfPointer(style)) ? 1 : 0;
}

ManagedObject* GUI_get_blendMaterial()
{
    Mirel::Material* material = GetGUIClipMaterial();
    // The managed side gets the object that belongs to the material's instance ID, or null while
    // there is no such material.
    return material != nullptr ? InstanceIDToScriptingObject(material->GetInstanceID()) : nullptr;
}

ManagedObject* GUI_get_blitMaterial()
{
    Mirel::Material* material = GetGUIBlitMaterial();
    return material != nullptr ? InstanceIDToScriptingObject(material->GetInstanceID()) : nullptr;
}

void GUI_SetNextControlName(ManagedString* name)
{
    if (GUIState* state = CurrentState())
    {
        // A null name is passed on as a null pointer, so it stays distinct from an empty string.
        // The converted text is a temporary that lives until the end of its statement; the pointer
        // is valid during the call and no longer.
        if (name == nullptr)
            SetNextControlName(*state, nullptr);
        else
            SetNextControlName(*state, ScriptingStringToUTF8(&name).c_str());
    }
}

void GUI_FocusControl(ManagedString* name)
{
    // The temporary string inside the conditional also lasts to the end of the whole expression,
    // so c_str() stays valid while FocusControl() runs.
    if (GUIState* state = CurrentState())
        FocusControl(*state, name != nullptr ? ScriptingStringToUTF8(&name).c_str() : nullptr);
}

int32_t GUI_get_usePageScrollbars()
{
    return 1;
}

void GUI_InternalRepaintEditorWindow()
{
}

// The window's managed references become handles the window holds for the pass.
GUIWindowHandles TakeHandles(ManagedObject* function, ManagedObject* style, ManagedObject* skin)
{
    // The initialisers follow the order function, skin, style, while the parameters come as
    // function, style, skin. Since all three handles are built the same way, the compiler would
    // not notice a swap. A handle of 0 stands for a reference that was not given.
    return GUIWindowHandles{function != nullptr ? ScriptingGCHandleNew(function) : 0,
                            skin != nullptr ? ScriptingGCHandleNew(skin) : 0,
                            style != nullptr ? ScriptingGCHandleNew(style) : 0};
}

void GUI_INTERNAL_CALL_DoWindow(int32_t id, const Rectf* rect, ManagedObject* function, ManagedObject* title,
                                ManagedObject* style, ManagedObject* skin, int32_t forceRect, Rectf* result)
{
    // The state is tested before TakeHandles() runs, because handles made without a window to hold
    // them would have no owner to free them. In that case the window's rectangle is returned
    // unchanged.
    GUIState* state = CurrentState();
    if (state == nullptr)
    {
        *result = *rect;
        return;
    }
    *result = DoWindow(*state, id, *rect, TakeHandles(function, style, skin), TemporaryContent(title), forceRect != 0, false);
}

void GUI_INTERNAL_CALL_DoModalWindow(int32_t id, const Rectf* rect, ManagedObject* function, ManagedObject* title,
                                     ManagedObject* style, ManagedObject* skin, Rectf* result)
{
    // Differs from GUI_INTERNAL_CALL_DoWindow() in the last two arguments to DoWindow(): the
    // rectangle is always forced, so there is no forceRect parameter, and the final flag is true
    // instead of false.
    GUIState* state = CurrentState();
    if (state == nullptr)
    {
        *result = *rect;
        return;
    }
    *result = DoWindow(*state, id, *rect, TakeHandles(function, style, skin), TemporaryContent(title), true, true);
}

// The GUI's own texture drawing: the screen-space GUI texture of the area with the texture
// coordinates, tint and material (no borders). A null texture is reported by the drawing.
void GUI_INTERNAL_CALL_DrawTexture(const Rectf* screenArea, ManagedObject* texture, const Rectf* uvArea,
                                   const ColorRGBA32* tint, ManagedObject* material)
{
    // No GUI state is consulted here, so unlike the controls this call is not skipped outside a
    // pass. The four zeros are the borders. The OrNull conversions let a missing texture or
    // material through as null instead of stopping the call.
    DrawGUITexture(*screenArea, ScriptingObjectToNativeOrNull<Texture>(texture), *uvArea, 0, 0, 0, 0, *tint,
                   ScriptingObjectToNativeOrNull<Mirel::Material>(material));
}

void GUI_INTERNAL_CALL_DragWindow(const Rectf* rect)
{
    if (GUIState* state = CurrentState())
        DragWindow(*state, *rect);
}

// --- GUILayoutUtility, GUISettings -------------------------------------------------------------

void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, Rectf* result)
{
    // The result is written on both paths; without a state it is a default-constructed rectangle.
    GUIState* state = CurrentState();
    *result = state != nullptr ? GetWindowRect(*state, id) : Rectf();
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const Rectf* rect)
{
    if (GUIState* state = CurrentState())
        MoveWindow(*state, id, *rect);
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

// --- GUIUtility ---------------------------------------------------------------------------------

float GUIUtility_Internal_GetPixelsPerPoint()
{
    GUIState* state = CurrentState();
    // The fallback of 1 makes points and pixels coincide, so a script that scales by this value
    // outside a pass leaves its sizes unchanged and can divide by it.
    return state != nullptr ? state->m_PixelsPerPoint : 1.0f;
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    GUIState* state = CurrentState();
    // Outside a pass the ID is 0, and no ID is drawn from a state.
    return state != nullptr ? GetControlID(*state, hint, focus) : 0;
}

int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focus, const Rectf* rect)
{
    GUIState* state = CurrentState();
    // Uses the overload of GetControlID() that also takes the control's rectangle; the fallback is
    // again 0.
    return state != nullptr ? GetControlID(*state, hint, focus, rect) : 0;
}

int32_t GUIUtility_Internal_GetHotControl()
{
    // The hot control sits in the control ID state, not in the current GUIState. The guard is
    // therefore HaveGUIStates(), and the value can be read and set between passes, as long as GUI
    // states exist.
    return HaveGUIStates() ? GetGUIControlIDState().hotControl : 0;
}

void GUIUtility_Internal_SetHotControl(int32_t id)
{
    if (HaveGUIStates())
        GetGUIControlIDState().hotControl = id;
}

int32_t GUIUtility_get_keyboardControl()
{
    GUIState* state = CurrentState();
    // Unlike the hot control, the keyboard control is a field of the current state, so outside a
    // pass this reads 0 and the setter has no effect.
    return state != nullptr ? state->m_KeyboardControl : 0;
}

void GUIUtility_set_keyboardControl(int32_t id)
{
    if (GUIState* state = CurrentState())
        state->m_KeyboardControl = id;
}

int32_t GUIUtility_get_mouseUsed()
{
    GUIState* state = CurrentState();
    // && binds tighter than the conditional, so this yields 1 only when a state exists and its
    // flag is set.
    return state != nullptr && state->m_MouseUsed != 0 ? 1 : 0;
}

void GUIUtility_set_mouseUsed(int32_t used)
{
    if (GUIState* state = CurrentState())
        state->m_MouseUsed = used != 0 ? 1 : 0;
}

int32_t GUIUtility_Internal_GetGUIDepth()
{
    GUIState* state = CurrentState();
    return state != nullptr ? state->m_GUIDepth : 0;
}

// The copy buffer text controls cut, copy and paste through: one process-wide string, never the
// system's pasteboard.
std::string& CopyBuffer()
{
    // Built on first use and returned by reference, which lets the setter assign straight into it.
    // Reading before anything was copied gives an empty string.
    static std::string buffer;
    return buffer;
}

ManagedString* GUIUtility_get_systemCopyBuffer()
{
    return ScriptingStringFromText(CopyBuffer());
}

void GUIUtility_set_systemCopyBuffer(ManagedString* value)
{
    // Setting null clears the buffer, so a later read gives an empty string and not the text
    // copied before.
    CopyBuffer() = value != nullptr ? ScriptingStringToUTF8(&value) : std::string();
}

ManagedObject* GUIUtility_Internal_GetDefaultSkin(int32_t /*skinMode*/)
{
    // The requested skin mode is ignored: every mode gets the same default skin, or null when
    // there is none.
    Object* skin = GetDefaultGUISkin();
    return skin != nullptr ? InstanceIDToScriptingObject(skin->GetInstanceID()) : nullptr;
}

void GUIUtility_Internal_ExitGUI()
{
}

void GUIUtility_set_textFieldInput(int32_t on)
{
    // The flag belongs to the input manager, not to a GUI state, so it can be changed outside a
    // pass; without an input manager the call is dropped.
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(on != 0);
}

// --- GUIClip: the current state's clip stack and event --------------------------------------------

void GUIClip_INTERNAL_CALL_Push(const Rectf* rect, const Vector2f* scroll, const Vector2f* render, int32_t resetOffset)
{
    // Each push needs a matching GUIClip_Pop() on the same state. Both are skipped when there is
    // no state, so a pair made outside a pass leaves nothing on a stack. The state's event goes
    // along with every change to the clip, here and in the pop and matrix setter.
    if (GUIState* state = CurrentState())
        state->m_Clip.Push(state->GetEvent(), *rect, *scroll, *render, resetOffset != 0);
}

void GUIClip_Pop()
{
    if (GUIState* state = CurrentState())
        state->m_Clip.Pop(state->GetEvent());
}

void GUIClip_INTERNAL_CALL_GetMatrix(Matrix4x4f* out)
{
    // Both branches write the output, in contrast to GUI_INTERNAL_get_color(). The identity lets a
    // script multiply by the result outside a pass without moving anything.
    if (GUIState* state = CurrentState())
        *out = state->m_Clip.GetMatrix();
    else
        out->SetIdentity();
}

void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    if (GUIState* state = CurrentState())
        state->m_Clip.SetMatrix(state->GetEvent(), *matrix);
}
} // namespace

void RegisterGUIBindings()
{
    // These two keys include the parameter list, while the keys further down give only the method
    // name. Functions that take native rectangles, colours, vectors or matrices by pointer are
    // registered through ScriptingNative<>; those with only numbers and managed references are
    // registered by plain address. A new binding should follow the same split.
    RegisterInternalCall("MirelEngine.GUI::DoLabel(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoLabel>);
    RegisterInternalCall("MirelEngine.GUI::DoButton(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoButton>);

    RegisterInternalCall("MirelEngine.GUI::INTERNAL_get_color", ScriptingNative<&GUI_INTERNAL_get_color>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_set_color", ScriptingNative<&GUI_INTERNAL_set_color>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_set_contentColor", ScriptingNative<&GUI_INTERNAL_set_contentColor>);
    RegisterInternalCall("MirelEngine.GUI::set_changed", &GUI_set_changed);
    RegisterInternalCall("MirelEngine.GUI::get_enabled", &GUI_get_enabled);
    RegisterInternalCall("MirelEngine.GUI::set_enabled", &GUI_set_enabled);
    RegisterInternalCall("MirelEngine.GUI::get_depth", &GUI_get_depth);
    RegisterInternalCall("MirelEngine.GUI::set_depth", &GUI_set_depth);
    RegisterInternalCall("MirelEngine.GUI::Internal_SetTooltip", &GUI_Internal_SetTooltip);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DoLabel", ScriptingNative<&GUI_INTERNAL_CALL_DoLabel>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DoButton", ScriptingNative<&GUI_INTERNAL_CALL_DoButton>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DoToggle", ScriptingNative<&GUI_INTERNAL_CALL_DoToggle>);
    RegisterInternalCall("MirelEngine.GUI::get_blendMaterial", &GUI_get_blendMaterial);
    RegisterInternalCall("MirelEngine.GUI::get_blitMaterial", &GUI_get_blitMaterial);
    RegisterInternalCall("MirelEngine.GUI::SetNextControlName", &GUI_SetNextControlName);
    RegisterInternalCall("MirelEngine.GUI::FocusControl", &GUI_FocusControl);
    RegisterInternalCall("MirelEngine.GUI::get_usePageScrollbars", &GUI_get_usePageScrollbars);
    RegisterInternalCall("MirelEngine.GUI::InternalRepaintEditorWindow", &GUI_InternalRepaintEditorWindow);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DoWindow", ScriptingNative<&GUI_INTERNAL_CALL_DoWindow>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DoModalWindow", ScriptingNative<&GUI_INTERNAL_CALL_DoModalWindow>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DragWindow", ScriptingNative<&GUI_INTERNAL_CALL_DragWindow>);
    RegisterInternalCall("MirelEngine.GUI::INTERNAL_CALL_DrawTexture", ScriptingNative<&GUI_INTERNAL_CALL_DrawTexture>);

    RegisterInternalCall("MirelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                         ScriptingNative<&GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>);
    RegisterInternalCall("MirelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                         ScriptingNative<&GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>);
    RegisterInternalCall("MirelEngine.GUISettings::Internal_GetCursorFlashSpeed", &GUISettings_Internal_GetCursorFlashSpeed);

    RegisterInternalCall("MirelEngine.GUIUtility::Internal_GetPixelsPerPoint", &GUIUtility_Internal_GetPixelsPerPoint);
    RegisterInternalCall("MirelEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID);
    RegisterInternalCall("MirelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2",
                         ScriptingNative<&GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2>);
    RegisterInternalCall("MirelEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_Internal_GetHotControl);
    RegisterInternalCall("MirelEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_Internal_SetHotControl);
    RegisterInternalCall("MirelEngine.GUIUtility::get_keyboardControl", &GUIUtility_get_keyboardControl);
    RegisterInternalCall("MirelEngine.GUIUtility::set_keyboardControl", &GUIUtility_set_keyboardControl);
    RegisterInternalCall("MirelEngine.GUIUtility::get_mouseUsed", &GUIUtility_get_mouseUsed);
    RegisterInternalCall("MirelEngine.GUIUtility::set_mouseUsed", &GUIUtility_set_mouseUsed);
    RegisterInternalCall("MirelEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_Internal_GetGUIDepth);
    RegisterInternalCall("MirelEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer);
    RegisterInternalCall("MirelEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer);
    RegisterInternalCall("MirelEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_Internal_GetDefaultSkin);
    RegisterInternalCall("MirelEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_Internal_ExitGUI);
    RegisterInternalCall("MirelEngine.GUIUtility::set_textFieldInput", &GUIUtility_set_textFieldInput);

    RegisterInternalCall("MirelEngine.GUIClip::INTERNAL_CALL_Push", ScriptingNative<&GUIClip_INTERNAL_CALL_Push>);
    RegisterInternalCall("MirelEngine.GUIClip::Pop", &GUIClip_Pop);
    RegisterInternalCall("MirelEngine.GUIClip::INTERNAL_CALL_GetMatrix", ScriptingNative<&GUIClip_INTERNAL_CALL_GetMatrix>);
    RegisterInternalCall("MirelEngine.GUIClip::INTERNAL_CALL_SetMatrix", ScriptingNative<&GUIClip_INTERNAL_CALL_SetMatrix>);
}
