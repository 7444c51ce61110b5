#pragma once

// The immediate-mode GUI's per-display state, the display stack, control ids, keyboard focus and
// the type of the current event as a control sees it.
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct GUIWindowList;

constexpr int32_t kGUIDisplayCount = 8;
constexpr int32_t kGUIDisplayStackCapacity = 128;

// Focus types of control ids: 0 passive, 1 keyboard, 2 native (never in the Tab scan).
constexpr int32_t kGUIFocusPassive = 0;
constexpr int32_t kGUIFocusKeyboard = 1;
constexpr int32_t kGUIFocusNative = 2;

// Names given by GUI.SetNextControlName: name -> (control id, id of the window it was made in, -1
// outside windows).
using GUINamedControls = std::map<std::string, std::pair<int32_t, int32_t>>;

// What every display shares: the next control id (ids only grow), the hot control and whether
// controls may show hover (false while a window covers the mouse). One record, main thread.
struct GUIControlIDState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

// What survives of a display's GUI state from one pass to the next. It and the display's
// GUIState hand the window list and the named controls back and forth: exactly one holds each.
struct GUIKeyboardState
{
    GUIKeyboardState() = default;
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;
    ~GUIKeyboardState();

    int32_t keyboardControl = 0;
    int32_t showKeyboardFocus = 1;
    GUIWindowList* windows = nullptr;
    GUINamedControls* namedControls = nullptr;
};

// The GUI state of one display, read and written by the GUI's internal calls: colours, flags,
// depth, keyboard control, the current event and its clip stack. Eight live from the GUI module's
// start to its shutdown. Main thread.
class GUIState
{
public:
    GUIState(int32_t display, GUIControlIDState& ids);
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;
    ~GUIState();

    // The event GUI code sees; the state frees it on replacement only when it owns it.
    InputEvent& GetEvent() { return *m_CurrentEvent; }
    void SetEvent(InputEvent* record, bool owned);

    // Moves the keyboard control, focus-shown flag, window list and named controls in or out.
    void MoveFrom(GUIKeyboardState& keyboard);
    void MoveTo(GUIKeyboardState& keyboard);

    bool IsEnabled() const { return m_Enabled != 0; }

    int32_t m_Display;
    int32_t m_KeyboardControl = 0;
    GUINamedControls* m_NamedControls = nullptr;
    GUIWindowList* m_Windows = nullptr;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_ContentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Enabled = 1;
    int32_t m_Changed = 0;
    int32_t m_Depth = 0;
    int32_t m_ShowKeyboardFocus = 1;
    std::optional<std::string> m_PendingControlName;
    std::optional<std::u16string> m_MouseTooltip;
    std::optional<std::u16string> m_KeyboardTooltip;
    ObjectGUIState* m_ObjectGUIState = nullptr;
    GUIClipState m_Clip;
    int32_t m_MouseUsed = 0;
    GUIControlIDState* m_IDs;
    int32_t m_GUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;

private:
    InputEvent* m_CurrentEvent;
    bool m_OwnsEvent = true;
};

// The eight states and the shared id record; made and freed by the GUI module. Tests make them
// themselves. Creating twice or destroying without creating are programmer errors.
void CreateGUIStates();
void DestroyGUIStates();
bool HaveGUIStates();

// The state of the display on top of the display stack, or of display 0 when it is empty.
GUIState& GetGUIState();
GUIState& GetGUIStateForDisplay(int32_t display);
GUIControlIDState& GetGUIControlIDState();

// The display stack of running GUI passes. A push onto a full stack is refused with an error and
// answers false; its caller then must not pop.
bool PushGUIDisplay(int32_t display);
void PopGUIDisplay();
int32_t GetGUIDisplayStackDepth();

// The event's type as GUI code sees it (Event.type): events outside the visible clip and, with
// the GUI disabled, everything but repaint, layout and used read as ignore.
int32_t GetFilteredEventType(const GUIState& state, const InputEvent& record);
// The type as one control sees it: while a control is hot, mouse events outside the visible clip
// reach only it, and key events it or the keyboard control.
int32_t GetEventTypeForControl(const GUIState& state, const InputEvent& record, int32_t controlID);

// Readies the state for one GUI function (a behaviour's OnGUI or a window function): colours,
// flags and depth to their defaults, the object's id cursor and Tab scan to their start.
void BeginGUIObject(GUIState& state, ObjectGUIState& object);
void EndGUIObject(GUIState& state);

// The id of a control: the same control, asked in the same order with the same hint, gets the
// same id in every pass. Outside a GUI function the next shared id.
int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect = nullptr);
// The keyboard control after (forward) or before the one that holds it, over the GUI functions
// in their order; 0 when none is focusable.
int32_t CycleKeyboardFocus(const std::vector<ObjectGUIState*>& objects, bool forward);
void SetNextControlName(GUIState& state, const char* name);
void FocusControl(GUIState& state, const char* name);
