/*
 * Carries out the drawing calls that need more than one forwarded native call, and the lookup of a
 * style by name. The two flag-taking draws pack their arguments into records for the native side,
 * while the others pass them singly. DrawCursor and DrawWithTextSelection both take the blinking
 * cursor colour from CursorColour, which reads the settings CurrentSettings picks. FromName relies
 * on a skin having been made current through GUISkin::MakeCurrent.
 */
#include "ScriptAPI/IMGUI/GUIStyle.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"

#include <cmath>
#include <cstring>
#include <string>

namespace MirelEngine
{
namespace
{
// The records the two flag-taking draws pass by reference; the native side reads them in this
// layout.
struct DrawArguments
{
    void* style;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

// Field order and widths are part of the native contract, so flags are int32_t and not bool.
struct DrawWithTextSelectionArguments
{
    void* style;
    Rect position;
    int32_t firstPos;
    int32_t lastPos;
    Color cursorColor;
    Color selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
// 8 bytes of pointer, 16 of rectangle and four 4-byte flags make 40, so this also requires 64-bit
// pointers.
static_assert(sizeof(DrawArguments) == 40);
// 8 + 16 + 4 + 4 = 32: the colour follows the two positions without a gap.
static_assert(offsetof(DrawWithTextSelectionArguments, cursorColor) == 32);

constexpr int32_t kRepaintEvent = 7;

// The skin in GUI::s_CurrentSkin comes first, then the one last made current, then default
// settings, so the result is never null.
Ref<GUISettings> CurrentSettings()
{
    Ref<GUISkin> skin = GUI::s_CurrentSkin;
    if (skin.IsNull())
        skin = GUISkin::s_Current;
    if (skin.IsNull())
    {
        // A new object on each call, with a white cursor and the platform's flash speed.
        return Mirel::ScriptRuntime::New<GUISettings>();
    }
    return skin->get_settings();
}
} // namespace

void GUIStyle::Draw(Rect position, Ref<GUIContent> content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // The record lives on the stack and is valid only during the native call.
    DrawArguments arguments{m_Ptr.value,      position,   isHover ? 1 : 0,
                            isActive ? 1 : 0, on ? 1 : 0, hasKeyboardFocus ? 1 : 0};
    s_Draw(content.Get(), &arguments);
}

void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on)
{
    if (content.IsNull())
    {
        Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New("A style cannot draw a null content.")));
        return;
    }
    s_Draw2(m_Ptr.value, BindingOf<Mirel::ScriptRuntime::BindingRect>(position), content.Get(), controlID, on ? 1 : 0);
}

Color GUIStyle::CursorColour()
{
    Ref<GUISettings> settings = CurrentSettings();
    const float flash = settings->get_cursorFlashSpeed();
    // Time since the blink's start. With a period of 1 second, t = 2.3 leaves 0.3 and shows the
    // cursor, t = 2.7 leaves 0.7 and hides it. A period of 0 is tested first, which avoids the
    // division and keeps the cursor steady.
    const float t = Time::get_realtimeSinceStartup() - s_GetCursorFlashOffset();
    // Visible in the first half of each period.
    if (flash == 0.0f || std::fmod(t, flash) / flash < 0.5f)
        return settings->get_cursorColor();
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}

void GUIStyle::DrawCursor(Rect position, Ref<GUIContent> content, int32_t controlID, int32_t characterIndex)
{
    (void)controlID;
    Ref<Event> current = Event::get_current();
    if (current.IsNull() || current->get_type() != kRepaintEvent)
        return;
    const Color colour = CursorColour();
    // In the hidden half the call is still made, with a transparent colour.
    s_DrawCursor(m_Ptr.value, BindingOf<Mirel::ScriptRuntime::BindingRect>(position), content.Get(), characterIndex,
                 BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
}

void GUIStyle::DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    DrawWithTextSelectionArguments arguments;
    // Clears the padding too, so no undefined bytes reach the native side.
    std::memset(&arguments, 0, sizeof(arguments));
    arguments.style = m_Ptr.value;
    arguments.position = position;
    arguments.firstPos = firstSelectedCharacter;
    arguments.lastPos = lastSelectedCharacter;
    arguments.cursorColor = CursorColour();
    arguments.selectionColor = CurrentSettings()->get_selectionColor();
    Ref<Event> current = Event::get_current();
    // Without a current event there is no mouse position, and the control counts as not hovered.
    arguments.isHover = !current.IsNull() && position.RectContains(current->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    // Needs both the keyboard control's id and the class-wide switch.
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && s_KeyboardFocusShown ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    s_DrawWithTextSelection(content.Get(), &arguments);
}

Ref<System::String> GUIStyle::ToString()
{
    std::string text = "GUIStyle '";
    text += get_name()->ToUTF8();
    text += "'";
    return System::String::New(text.c_str());
}

Ref<GUIStyle> GUIStyle::FromName(Ref<System::String> name)
{
    Ref<GUISkin> skin = GUISkin::s_Current;
    // s_Current may still hold a destroyed skin, so a null test alone is not enough.
    if (skin.IsNull() || !IsAlive(Ref<MirelEngine::Object>(skin.Get())))
    {
        Debug::DebugLogErrorMessage(
            Ref<System::Object>(System::String::New("A style can be found by name only while a GUI skin is current.")));
        return GUISkin::ErrorStyle();
    }
    // An unknown name gives the error style here as well, so no path returns null.
    return skin->GetStyle(name);
}

} // namespace MirelEngine
