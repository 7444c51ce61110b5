/*
 * Lets scripts create, edit, measure and draw with native GUI styles and style states. Property
 * calls start from the managed object and reach its native record through a pointer holder, while
 * drawing and measuring calls receive the raw style address and go through StyleAt. Content passed
 * to a draw or measure call is first copied into a process-wide temporary, then handed to the
 * style, in most cases with the current GUI state. Fonts and background textures are remembered as
 * instance IDs and turned back into managed objects on reading. Init or InitCopy must come before
 * other use of a style object, and Cleanup ends it.
 */
#include "Runtime/Mono/InternalCalls/IMGUI/GUIStyleBindings.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/InternalCalls/IMGUI/GUIContentBindings.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

using namespace gui_bindings;

namespace
{
// Shared by the four indexed calls for style states and rect offsets, so that a bad index reads
// the same to the script in each.
constexpr const char* kIndexOutOfRangeMessage = "Index was outside the bounds of the array.";

// Yields the style itself, so assignments through the reference edit it in place. The object must
// have been through Init or InitCopy.
GUIStyle& Style(ManagedObject* self)
{
    return *GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage);
}

// Works alike for a state that owns its record and for one that points into a style; in the second
// case a write changes that style.
GUIStyleState& State(ManagedObject* self)
{
    return *GetPointerHolderNative<GUIStyleState>(&self, kPointerHolderReleasedMessage);
}

// For calls that get a style address instead of a managed object. Only null can be detected here,
// so the caller has to keep the style alive for the length of the call.
const GUIStyle& StyleAt(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("%s", kPointerHolderReleasedMessage);
    return *static_cast<const GUIStyle*>(pointer);
}

// Draw and measure calls outside a GUI pass work on display 0's state; without GUI states a
// neutral one stands in.
GUIState& DrawState()
{
    if (GUIState* state = CurrentState())
        return *state;
    // Both are built once, on the first call that finds no GUI states, and are shared by later
    // such calls. The ID state is declared first because the neutral state's constructor takes it.
    static GUIControlIDState s_IDs;
    static GUIState s_Neutral(0, s_IDs);
    return s_Neutral;
}

// Objects are stored by ID instead of by pointer. One with no native object becomes 0, which
// TwinOf reads back as null, so clearing a font or background works without a special case.
InstanceID IdOf(ManagedObject* object)
{
    return ScriptingObjectHasNativeObject(object) ? ScriptingObjectGetInstanceId(object) : 0;
}

// The managed twin of a remembered object; with loading off only an object already loaded.
ManagedObject* TwinOf(InstanceID id, bool mayLoad)
{
    if (id == 0)
        return nullptr;
    // The lookup must come before the conversion below, which could otherwise load the object. An
    // ID that is set but not yet loaded therefore reads as null here, and can give an object
    // later.
    if (!mayLoad && FindObjectInInstanceIDMap(id) == nullptr)
        return nullptr;
    return InstanceIDToScriptingObject(id);
}

// --- Life and structure ------------------------------------------------------------------------

void GUIStyle_Init(ManagedObject* self)
{
    // The managed object takes ownership. The kMemDefault label is the one GUIStyle_Cleanup
    // releases with.
    AdoptPointerHolderNative<GUIStyle, kMemDefault>(self, MIREL_NEW(GUIStyle, kMemDefault));
}

void GUIStyle_InitCopy(ManagedObject* self, ManagedObject* other)
{
    GUIStyle* copy = MIREL_NEW(GUIStyle, kMemDefault);
    // The copy is filled before the managed object adopts it, so the new object does not expose a
    // style with default values.
    copy->Assign(Style(other));
    AdoptPointerHolderNative<GUIStyle, kMemDefault>(self, copy);
}

// Called from the managed finaliser; the field is cleared with the style.
void GUIStyle_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<GUIStyle>(self, kMemDefault);
}

ManagedString* GUIStyle_get_name(ManagedObject* self)
{
    const core::string& name = Style(self).m_Name;
    // The size is passed along, so the string's length does not depend on finding a terminating
    // zero.
    return ScriptingStringNewWithLength(name.c_str(), name.size());
}

void GUIStyle_set_name(ManagedObject* self, ManagedString* name)
{
    GUIStyle& style = Style(self);
    // Managed text is UTF-16 and the name is kept as UTF-8, so lengths can differ: a name of one
    // "é" has 1 managed character but 2 bytes here. The local string holds the bytes until they
    // are assigned.
    const std::string text = ScriptingStringToUTF8(&name);
    style.m_Name.assign(text.data(), text.size());
}

// The states in the order of their index: normal, hover, active, focused, then the "on" forms.
// The managed state view keeps its style alive, so the address stays good while the view lives.
void* GUIStyle_GetStyleStatePtr(ManagedObject* self, int32_t index)
{
    // GetState answers null for an index it does not know, and that is the only range check. The
    // result is an address inside the style, so it is not to be released on its own.
    GUIStyleState* state = Style(self).GetState(index);
    if (state == nullptr)
        RaiseIndexOutOfRangeException("%s", kIndexOutOfRangeMessage);
    return state;
}

void GUIStyle_AssignStyleState(ManagedObject* self, int32_t index, void* source)
{
    // The index is resolved before the source is looked at, so a bad index raises even when the
    // source is null.
    GUIStyleState* state = Style(self).GetState(index);
    if (state == nullptr)
        RaiseIndexOutOfRangeException("%s", kIndexOutOfRangeMessage);
    // Copies the values over the style's own state, whose address stays the same, so views
    // obtained earlier see the new values. A null source changes nothing.
    if (source != nullptr)
        *state = *static_cast<const GUIStyleState*>(source);
}

// The offsets in the order of their index: border, margin, padding, overflow.
void* GUIStyle_GetRectOffsetPtr(ManagedObject* self, int32_t index)
{
    // Like the style states, this hands out an address inside the style: writes through it edit
    // the style directly, and it is valid only as long as the style is.
    RectOffset* offset = Style(self).GetRectOffset(index);
    if (offset == nullptr)
        RaiseIndexOutOfRangeException("%s", kIndexOutOfRangeMessage);
    return offset;
}

void GUIStyle_AssignRectOffset(ManagedObject* self, int32_t index, void* source)
{
    RectOffset* offset = Style(self).GetRectOffset(index);
    if (offset == nullptr)
        RaiseIndexOutOfRangeException("%s", kIndexOutOfRangeMessage);
    // Assigned by value into the existing offset, so pointers from GetRectOffsetPtr remain good. A
    // null source keeps the old offset, but the index has already been checked.
    if (source != nullptr)
        *offset = *static_cast<const RectOffset*>(source);
}

void GUIStyle_SetFontInternal(ManagedObject* self, ManagedObject* font)
{
    // Only the ID is kept, so the style does not hold the font itself.
    Style(self).m_Font = IdOf(font);
}

ManagedObject* GUIStyle_GetFontInternal(ManagedObject* self)
{
    // Reading may load the font. Use the loading-thread variant where that is not allowed.
    return TwinOf(Style(self).m_Font, true);
}

ManagedObject* GUIStyle_GetFontInternalDuringLoadingThread(ManagedObject* self)
{
    // Null here can mean either that no font is set or that the font is not loaded yet; the caller
    // cannot tell the two apart.
    return TwinOf(Style(self).m_Font, false);
}

void GUIStyle_SetDefaultFont(ManagedObject* font)
{
    // Applies to no single style, hence no self argument. A font with no native object passes 0.
    SetDefaultGUIStyleFont(IdOf(font));
}

// --- Fields -------------------------------------------------------------------------------------

#define MIREL_GUISTYLE_FIELD(Name, Field, Type)                                                              \
    Type GUIStyle_get_##Name(ManagedObject* self) { return Type(Style(self).Field); }                          \
    void GUIStyle_set_##Name(ManagedObject* self, Type value) { Style(self).Field = decltype(Style(self).Field)(value); }
// Flags cross the boundary as int32_t and are normalised both ways: setting 5 stores true, and
// reading it back gives 1.
#define MIREL_GUISTYLE_FLAG(Name, Field)                                                                     \
    int32_t GUIStyle_get_##Name(ManagedObject* self) { return Style(self).Field ? 1 : 0; }                   \
    void GUIStyle_set_##Name(ManagedObject* self, int32_t value) { Style(self).Field = value != 0; }

// Each line makes a getter and a setter. The FIELD setter casts to the declared type of the
// member, so an int32_t from the script can fill an enum or a narrower field without a range
// check. A property added here also needs a line in the registration list below.
MIREL_GUISTYLE_FIELD(imagePosition, m_ImagePosition, int32_t)
MIREL_GUISTYLE_FIELD(alignment, m_Alignment, int32_t)
MIREL_GUISTYLE_FLAG(wordWrap, m_WordWrap)
MIREL_GUISTYLE_FIELD(clipping, m_TextClipping, int32_t)
MIREL_GUISTYLE_FIELD(fixedWidth, m_FixedWidth, float)
MIREL_GUISTYLE_FIELD(fixedHeight, m_FixedHeight, float)
MIREL_GUISTYLE_FLAG(stretchWidth, m_StretchWidth)
MIREL_GUISTYLE_FLAG(stretchHeight, m_StretchHeight)
MIREL_GUISTYLE_FIELD(fontSize, m_FontSize, int32_t)
MIREL_GUISTYLE_FIELD(fontStyle, m_FontStyle, int32_t)
MIREL_GUISTYLE_FLAG(richText, m_RichText)
#undef MIREL_GUISTYLE_FIELD
#undef MIREL_GUISTYLE_FLAG

void GUIStyle_INTERNAL_get_contentOffset(ManagedObject* self, Vector2f* out)
{
    *out = Style(self).m_ContentOffset;
}

void GUIStyle_INTERNAL_set_contentOffset(ManagedObject* self, const Vector2f* value)
{
    // The vector is copied, so the script's variable is not referred to after the call.
    Style(self).m_ContentOffset = *value;
}

void GUIStyle_INTERNAL_get_Internal_clipOffset(ManagedObject* self, Vector2f* out)
{
    *out = Style(self).m_ClipOffset;
}

void GUIStyle_INTERNAL_set_Internal_clipOffset(ManagedObject* self, const Vector2f* value)
{
    Style(self).m_ClipOffset = *value;
}

// --- Drawing and measuring ----------------------------------------------------------------------

// The argument records of the two flag-taking draws, as the managed side lays them out.
struct DrawArguments
{
    // Field order and types are a contract with the script side; moving or resizing one here
    // without the other shifts every field after it. The style is a raw native address, which
    // StyleAt checks for null.
    void* style;
    Rectf rect;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

struct DrawWithTextSelectionArguments
{
    // Begins like DrawArguments, but the text positions and colours sit before the flags, so the
    // two records cannot stand in for each other.
    void* style;
    Rectf rect;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};

// The records come as untyped pointers: the script side lays them out and cannot name these types.
void GUIStyle_Internal_Draw(ManagedObject* content, void* record)
{
    const DrawArguments* arguments = static_cast<const DrawArguments*>(record);
    // The flags are int32_t in the record and count as set when non-zero. Hover, active and focus
    // come from the script here, unlike in Internal_Draw2, which passes a control ID.
    StyleAt(arguments->style)
        .Draw(DrawState(), arguments->rect, TemporaryContent(content), arguments->isHover != 0, arguments->isActive != 0,
              arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* rect, ManagedObject* content, int32_t id, int32_t on)
{
    // Picks the Draw overload that takes a control ID in place of separate hover, active and focus
    // flags. Only the "on" flag is still given by the script.
    StyleAt(style).Draw(DrawState(), *rect, TemporaryContent(content), id, on != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* rect, ManagedObject* content, int32_t id,
                                                     int32_t on)
{
    // Uses the second temporary content. The temporaries are shared and overwritten by each call
    // on the same slot, so a prefix label drawn this way leaves the content in slot 0 untouched.
    StyleAt(style).Draw(DrawState(), *rect, TemporaryContent(content, 1), id, on != 0);
}

void GUIStyle_Internal_DrawWithTextSelection(ManagedObject* content, void* record)
{
    const DrawWithTextSelectionArguments* a = static_cast<const DrawWithTextSelectionArguments*>(record);
    // The arguments do not follow the record's order: the flags go first, then the selection
    // positions and the colours. Several neighbours share a type, so a swapped pair would still
    // compile.
    StyleAt(a->style)
        .DrawWithTextSelection(DrawState(), a->rect, TemporaryContent(content), a->isHover != 0, a->isActive != 0,
                               a->on != 0, a->hasKeyboardFocus != 0, a->drawSelectionAsComposition != 0, a->firstPos,
                               a->lastPos, a->cursorColor, a->selectionColor);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf* rect, ManagedObject* content, int32_t position,
                                                const ColorRGBAf* colour)
{
    // Position is an index into the content's text, while the rectangle is the one the whole text
    // is laid out in.
    StyleAt(style).DrawCursor(DrawState(), *rect, TemporaryContent(content), position, *colour);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManager();
    // Both must exist: the manager holds the flash start, and the GUI state names the display to
    // ask about. Otherwise the answer is 0.
    if (manager == nullptr || !HaveGUIStates())
        return 0.0f;
    return manager->GetCursorFlashStart(GetGUIState().m_Display);
}

float GUIStyle_Internal_GetLineHeight(void* style)
{
    // Depends on the style alone, so it needs neither content nor a GUI state.
    return StyleAt(style).GetLineHeight();
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* rect, ManagedObject* content,
                                                            int32_t index, Vector2f* out)
{
    *out = StyleAt(style).GetCursorPixelPosition(*rect, TemporaryContent(content), index);
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* rect, ManagedObject* content,
                                                             const Vector2f* point)
{
    // The reverse of GetCursorPixelPosition: a point goes in and a text index comes out. Pass the
    // same rectangle and content to both, or the results will not correspond.
    return StyleAt(style).GetCursorStringIndex(*rect, TemporaryContent(content), *point);
}

int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, ManagedString* text, float width)
{
    // ContentText takes the general object type, hence the cast. It reads a null string as empty,
    // and no temporary content is used because only text matters here.
    return StyleAt(style).GetNumCharactersThatFitWithinWidth(ContentText(reinterpret_cast<ManagedObject*>(text)), width);
}

void GUIStyle_Internal_CalcSize(void* style, ManagedObject* content, Vector2f* out)
{
    *out = StyleAt(style).CalcSize(DrawState(), TemporaryContent(content));
}

void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* style, ManagedObject* content,
                                                             const Vector2f* constraints, Vector2f* out)
{
    *out = StyleAt(style).CalcSizeWithConstraints(DrawState(), TemporaryContent(content), *constraints);
}

float GUIStyle_Internal_CalcHeight(void* style, ManagedObject* content, float width)
{
    // The width is an input and the height the result, which suits text whose height depends on
    // how it wraps.
    return StyleAt(style).CalcHeight(DrawState(), TemporaryContent(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, ManagedObject* content, float* minWidth, float* maxWidth)
{
    // Both results come back through the dereferenced pointers, so neither may be null.
    StyleAt(style).CalcMinMaxWidth(DrawState(), TemporaryContent(content), *minWidth, *maxWidth);
}

// --- GUIStyleState ------------------------------------------------------------------------------

// A state made on its own owns its record; one taken from a style points into the style's.
void GUIStyleState_Init(ManagedObject* self)
{
    // This record belongs to the managed state and is separate from any style until
    // AssignStyleState copies it into one.
    AdoptPointerHolderNative<GUIStyleState, kMemDefault>(self, MIREL_NEW(GUIStyleState, kMemDefault));
}

void GUIStyleState_Cleanup(ManagedObject* self)
{
    // Meant for a state that Init made. One that points into a style must not come here, since its
    // memory is part of the style and is released with it.
    ReleasePointerHolderNative<GUIStyleState>(self, kMemDefault);
}

void GUIStyleState_SetBackgroundInternal(ManagedObject* self, ManagedObject* texture)
{
    // On a state taken from a style this changes the style's background at once, with no
    // assignment afterwards.
    State(self).m_Background = IdOf(texture);
}

ManagedObject* GUIStyleState_GetBackgroundInternal(ManagedObject* self)
{
    // May load the texture, as GetFontInternal may load a font.
    return TwinOf(State(self).m_Background, true);
}

ManagedObject* GUIStyleState_GetBackgroundInternalFromDeserialization(ManagedObject* self)
{
    // Loading is off, so a background whose texture is not loaded yet reads as null although its
    // ID is kept.
    return TwinOf(State(self).m_Background, false);
}

void GUIStyleState_INTERNAL_get_textColor(ManagedObject* self, ColorRGBAf* colour)
{
    *colour = State(self).m_TextColor;
}

void GUIStyleState_INTERNAL_set_textColor(ManagedObject* self, const ColorRGBAf* colour)
{
    // Copied by value; as with the background, a view into a style edits that style.
    State(self).m_TextColor = *colour;
}
} // namespace

void RegisterGUIStyleBindings()
{
    // The names here have no parameter list, unlike those of the Event calls, so each one stands
    // for the method name alone.
    RegisterInternalCall("MirelEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("MirelEngine.GUIStyle::InitCopy", &GUIStyle_InitCopy);
    RegisterInternalCall("MirelEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("MirelEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("MirelEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("MirelEngine.GUIStyle::GetStyleStatePtr", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("MirelEngine.GUIStyle::AssignStyleState", &GUIStyle_AssignStyleState);
    RegisterInternalCall("MirelEngine.GUIStyle::GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr);
    RegisterInternalCall("MirelEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset);
    RegisterInternalCall("MirelEngine.GUIStyle::SetFontInternal", &GUIStyle_SetFontInternal);
    RegisterInternalCall("MirelEngine.GUIStyle::GetFontInternal", &GUIStyle_GetFontInternal);
    RegisterInternalCall("MirelEngine.GUIStyle::GetFontInternalDuringLoadingThread",
                         &GUIStyle_GetFontInternalDuringLoadingThread);
    RegisterInternalCall("MirelEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont);

// Builds both the managed name and the function name from one word: fontSize registers
// "get_fontSize" with GUIStyle_get_fontSize, and the setter likewise. A misspelt property fails to
// compile because no such function exists.
#define MIREL_REGISTER_GUISTYLE_FIELD(Name)                                                                  \
    RegisterInternalCall("MirelEngine.GUIStyle::get_" #Name, &GUIStyle_get_##Name);                            \
    RegisterInternalCall("MirelEngine.GUIStyle::set_" #Name, &GUIStyle_set_##Name);
    // The same eleven properties as in the field list above. One left out here would still have
    // its functions, but the script could not reach them.
    MIREL_REGISTER_GUISTYLE_FIELD(imagePosition)
    MIREL_REGISTER_GUISTYLE_FIELD(alignment)
    MIREL_REGISTER_GUISTYLE_FIELD(wordWrap)
    MIREL_REGISTER_GUISTYLE_FIELD(clipping)
    MIREL_REGISTER_GUISTYLE_FIELD(fixedWidth)
    MIREL_REGISTER_GUISTYLE_FIELD(fixedHeight)
    MIREL_REGISTER_GUISTYLE_FIELD(stretchWidth)
    MIREL_REGISTER_GUISTYLE_FIELD(stretchHeight)
    MIREL_REGISTER_GUISTYLE_FIELD(fontSize)
    MIREL_REGISTER_GUISTYLE_FIELD(fontStyle)
    MIREL_REGISTER_GUISTYLE_FIELD(richText)
#undef MIREL_REGISTER_GUISTYLE_FIELD
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_get_contentOffset",
                         ScriptingNative<&GUIStyle_INTERNAL_get_contentOffset>);
    // Functions with vector, rectangle or colour pointers go through ScriptingNative; those with
    // plain values, untyped pointers or float pointers are registered directly. A new call should
    // follow the same split.
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_set_contentOffset",
                         ScriptingNative<&GUIStyle_INTERNAL_set_contentOffset>);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_get_Internal_clipOffset",
                         ScriptingNative<&GUIStyle_INTERNAL_get_Internal_clipOffset>);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset",
                         ScriptingNative<&GUIStyle_INTERNAL_set_Internal_clipOffset>);

    // The two draws that take an argument record are registered directly, because their record is
    // an untyped pointer.
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_Draw", &GUIStyle_Internal_Draw);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2",
                         ScriptingNative<&GUIStyle_INTERNAL_CALL_Internal_Draw2>);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel",
                         ScriptingNative<&GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel>);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_DrawWithTextSelection", &GUIStyle_Internal_DrawWithTextSelection);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
                         ScriptingNative<&GUIStyle_INTERNAL_CALL_Internal_DrawCursor>);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_GetCursorFlashOffset", &GUIStyle_Internal_GetCursorFlashOffset);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_Internal_GetLineHeight);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                         ScriptingNative<&GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
                         ScriptingNative<&GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex>);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth",
                         &GUIStyle_Internal_GetNumCharactersThatFitWithinWidth);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_CalcSize", ScriptingNative<&GUIStyle_Internal_CalcSize>);
    RegisterInternalCall("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
                         ScriptingNative<&GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints>);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_Internal_CalcHeight);
    RegisterInternalCall("MirelEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_Internal_CalcMinMaxWidth);

    // Style states have their own Init and Cleanup, as a script can make one without a style.
    RegisterInternalCall("MirelEngine.GUIStyleState::Init", &GUIStyleState_Init);
    RegisterInternalCall("MirelEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup);
    RegisterInternalCall("MirelEngine.GUIStyleState::SetBackgroundInternal", &GUIStyleState_SetBackgroundInternal);
    RegisterInternalCall("MirelEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackgroundInternal);
    RegisterInternalCall("MirelEngine.GUIStyleState::GetBackgroundInternalFromDeserialization",
                         &GUIStyleState_GetBackgroundInternalFromDeserialization);
    RegisterInternalCall("MirelEngine.GUIStyleState::INTERNAL_get_textColor",
                         ScriptingNative<&GUIStyleState_INTERNAL_get_textColor>);
    RegisterInternalCall("MirelEngine.GUIStyleState::INTERNAL_set_textColor",
                         ScriptingNative<&GUIStyleState_INTERNAL_set_textColor>);
}
