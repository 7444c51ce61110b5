/*
 * Serves the scripts' immediate-mode GUI calls: a copy buffer, the clip stack of the current GUI
 * state, and the label and button entries, which raise an exception. The clip functions look up
 * the GUI state on each call and pass its event along with the change. When there are no GUI
 * states, Push, Pop and SetMatrix do nothing and GetMatrix gives the identity, so scripts can call
 * them at any time.
 */
#include "Runtime/Mono/InternalCalls/GUIBindings.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstring>
#include <string>

namespace
{
constexpr const char* kOutsideGUIPassMessage = "You can only call GUI functions from inside OnGUI.";

void GUI_DoLabel(const Rectf* /*position*/, ManagedObject* /*content*/, ManagedObject* /*style*/)
{
    // The message is passed as an argument to "%s", so a percent sign in it would not be read as a
    // format.
    RaiseArgumentException("%s", kOutsideGUIPassMessage);
}

// Like the label: there is no GUI pass yet, so every call is outside one.
bool GUI_DoButton(const Rectf* /*position*/, ManagedObject* /*content*/, ManagedObject* /*style*/)
{
    RaiseArgumentException("%s", kOutsideGUIPassMessage);
    return false;
}
// The copy buffer text controls cut, copy and paste through: one process-wide string, never the
// system's pasteboard.
std::string& CopyBuffer()
{
    // Built on the first call and kept until the process ends, so text copied by one control is
    // there for a later paste.
    static std::string buffer;
    return buffer;
}

ManagedString* GUIUtility_get_systemCopyBuffer()
{
    return ScriptingStringFromText(CopyBuffer());
}

void GUIUtility_set_systemCopyBuffer(ManagedString* value)
{
    // Null empties the buffer, so a later read gives an empty string and not the previous text.
    CopyBuffer() = value != nullptr ? ScriptingStringToUTF8(&value) : std::string();
}

// The clip stack of the current GUI state; without GUI states there is none to work on.
void GUIClip_INTERNAL_CALL_Push(const ScriptingRect* rect, const float* scroll, const float* render, int32_t resetOffset)
{
    if (!HaveGUIStates())
        return;
    GUIState& state = GetGUIState();
    // Scroll and render offsets each arrive as two consecutive floats, x then y. The managed
    // boolean arrives as an integer, and any non-zero value counts as true.
    state.m_Clip.Push(state.GetEvent(), Rectf(rect->x, rect->y, rect->width, rect->height), Vector2f(scroll[0], scroll[1]),
                      Vector2f(render[0], render[1]), resetOffset != 0);
}

void GUIClip_Pop()
{
    if (!HaveGUIStates())
        return;
    GUIState& state = GetGUIState();
    // Pop must get the event of the same state whose stack it shortens, as Push does; both come
    // from the one state reference.
    state.m_Clip.Pop(state.GetEvent());
}

void GUIClip_INTERNAL_CALL_GetMatrix(float* out)
{
    // Declared outside the conditional so that the reference below still has a live matrix to
    // refer to when the copy is made.
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f& matrix = HaveGUIStates() ? GetGUIState().m_Clip.GetMatrix() : identity;
    std::memcpy(out, matrix.GetPtr(), sizeof(float) * 16);
}

void GUIClip_INTERNAL_CALL_SetMatrix(const float* in)
{
    if (!HaveGUIStates())
        return;
    Matrix4x4f matrix;
    // Sixteen floats are copied in the matrix's own storage order, the same as GetMatrix copies
    // out, so a matrix read and set again is unchanged.
    std::memcpy(matrix.GetPtr(), in, sizeof(float) * 16);
    GUIState& state = GetGUIState();
    state.m_Clip.SetMatrix(state.GetEvent(), matrix);
}
} // namespace

void RegisterGUIBindings()
{
    // The names here carry their full parameter lists, with & marking what is passed by address,
    // so changing a managed signature means changing its string too.
    RegisterInternalCall("MirelEngine.GUIUtility::get_systemCopyBuffer()", &GUIUtility_get_systemCopyBuffer);
    RegisterInternalCall("MirelEngine.GUIUtility::set_systemCopyBuffer(System.String)", &GUIUtility_set_systemCopyBuffer);
    RegisterInternalCall("MirelEngine.GUIClip::INTERNAL_CALL_Push(MirelEngine.Rect&,MirelEngine.Vector2&,MirelEngine.Vector2&,System.Boolean)",
                         &GUIClip_INTERNAL_CALL_Push);
    RegisterInternalCall("MirelEngine.GUIClip::Pop()", &GUIClip_Pop);
    RegisterInternalCall("MirelEngine.GUIClip::INTERNAL_CALL_GetMatrix(MirelEngine.Matrix4x4&)", &GUIClip_INTERNAL_CALL_GetMatrix);
    RegisterInternalCall("MirelEngine.GUIClip::INTERNAL_CALL_SetMatrix(MirelEngine.Matrix4x4&)", &GUIClip_INTERNAL_CALL_SetMatrix);
    RegisterInternalCall("MirelEngine.GUI::DoLabel(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoLabel>);
    RegisterInternalCall("MirelEngine.GUI::DoButton(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoButton>);
}
