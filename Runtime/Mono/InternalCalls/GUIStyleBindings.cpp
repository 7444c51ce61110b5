/*
 * Backs the managed GUIStyle with a native style that its pointer holder owns from Init to
 * Cleanup. The calls in between resolve the native object from the holder each time, then read or
 * write its name, or reach one of its states or rect offsets by index. The Get...Ptr calls hand
 * out addresses inside the style, and the Assign... calls copy a whole record into it. The text
 * colour calls work on a holder of a single state instead of a whole style.
 */
#include "Runtime/Mono/InternalCalls/GUIStyleBindings.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

namespace
{
void GUIStyle_Init(ManagedObject* self)
{
    // The style is allocated under kMemDefault, and GUIStyle_Cleanup releases it under the same
    // label; change the two together.
    AdoptPointerHolderNative<GUIStyle, kMemDefault>(self, MIREL_NEW(GUIStyle, kMemDefault));
}

// Called from the managed finaliser; the field is cleared with the style.
void GUIStyle_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<GUIStyle>(self, kMemDefault);
}

ManagedString* GUIStyle_get_name(ManagedObject* self)
{
    const core::string& name = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage)->m_Name;
    // The length is passed along with the characters, so the managed string is not measured by
    // looking for a terminator.
    return ScriptingStringNewWithLength(name.c_str(), name.size());
}

void GUIStyle_set_name(ManagedObject* self, ManagedString* name)
{
    GUIStyle* style = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage);
    // The converted text is a local that ends with this call; assign copies its bytes into the
    // style's own string, so nothing points at it afterwards.
    const std::string text = ScriptingStringToUTF8(&name);
    style->m_Name.assign(text.data(), text.size());
}
// The states in the order of their index: normal, hover, active, focused, then the "on" forms.
// The managed state view keeps its style alive, so the address stays good while the view lives.
void* GUIStyle_GetStyleStatePtr(ManagedObject* self, int32_t index)
{
    // GetState answers null for an index it has no state for, and that becomes the managed
    // exception below.
    GUIStyleState* state = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage)->GetState(index);
    if (state == nullptr)
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
    return state;
}

// Copies the background and text colour of a state record into state index 0-7.
void GUIStyle_AssignStyleState(ManagedObject* self, int32_t index, void* source)
{
    // The index is checked before the source, so a bad index raises even when the source is null.
    // With a good index, a null source leaves the state as it was.
    GUIStyleState* state = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage)->GetState(index);
    if (state == nullptr)
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
    if (source != nullptr)
        *state = *static_cast<const GUIStyleState*>(source);
}

// The offsets in the order of their index: border, margin, padding, overflow.
void* GUIStyle_GetRectOffsetPtr(ManagedObject* self, int32_t index)
{
    RectOffset* offset = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage)->GetRectOffset(index);
    if (offset == nullptr)
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
    return offset;
}

// Overwrites one whole offset record: index 2, for example, replaces the padding and leaves
// border, margin and overflow alone. The source has to be the address of a RectOffset, since it
// arrives as an untyped pointer and is cast. A null source changes nothing.
void GUIStyle_AssignRectOffset(ManagedObject* self, int32_t index, void* source)
{
    RectOffset* offset = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage)->GetRectOffset(index);
    if (offset == nullptr)
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
    if (source != nullptr)
        *offset = *static_cast<const RectOffset*>(source);
}

void GUIStyleState_INTERNAL_get_textColor(ManagedObject* self, ColorRGBAf* colour)
{
    *colour = GetPointerHolderNative<GUIStyleState>(&self, kPointerHolderReleasedMessage)->m_TextColor;
}

void GUIStyleState_INTERNAL_set_textColor(ManagedObject* self, const ColorRGBAf* colour)
{
    // Here self holds a GUIStyleState, not a GUIStyle, so the type given to the holder lookup
    // differs from the calls above.
    GetPointerHolderNative<GUIStyleState>(&self, kPointerHolderReleasedMessage)->m_TextColor = *colour;
}
} // namespace

void RegisterGUIStyleBindings()
{
    RegisterInternalCall("MirelEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("MirelEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("MirelEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("MirelEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("MirelEngine.GUIStyle::GetStyleStatePtr(System.Int32)", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("MirelEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)", &GUIStyle_AssignStyleState);
    RegisterInternalCall("MirelEngine.GUIStyle::GetRectOffsetPtr(System.Int32)", &GUIStyle_GetRectOffsetPtr);
    RegisterInternalCall("MirelEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)", &GUIStyle_AssignRectOffset);
    RegisterInternalCall("MirelEngine.GUIStyleState::INTERNAL_get_textColor(MirelEngine.Color&)",
                         ScriptingNative<&GUIStyleState_INTERNAL_get_textColor>);
    RegisterInternalCall("MirelEngine.GUIStyleState::INTERNAL_set_textColor(MirelEngine.Color&)",
                         ScriptingNative<&GUIStyleState_INTERNAL_set_textColor>);
}
