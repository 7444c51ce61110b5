/*
 * Holds one GUI state per display and a single id record they all point to, and answers questions
 * about control ids, event types and keyboard focus from them. A pass pushes its display so that
 * GetGUIState finds the right state, and pops it afterwards. BeginGUIObject attaches the object
 * whose id list GetControlID walks, and EndGUIObject detaches it. On a key-down event GetControlID
 * also notes the focusable neighbours of the keyboard control, and CycleKeyboardFocus picks from
 * those notes. CreateGUIStates must run before any state is looked up.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
GUIControlIDState* g_IDs = nullptr;
GUIState* g_States[kGUIDisplayCount] = {};
int32_t g_DisplayStack[kGUIDisplayStackCapacity];
int32_t g_DisplayStackTop = -1;

// Types 0 and 2 answer false, 1 and everything above 2 true: type 4 fails the bit test but passes
// the second one.
bool IsFocusable(int32_t focusType)
{
    return (focusType & 1) != 0 || focusType > 2;
}

// Types not listed here are never turned into ignore by the mouse being outside the clip.
bool IsMouseHiddenOutsideClip(int32_t type)
{
    return type == kEventMouseDown || type == kEventMouseUp || type == 9 || type == 10 || type == kEventContextClick;
}
} // namespace

GUIKeyboardState::~GUIKeyboardState()
{
    MIREL_DELETE(windows, kMemDefault);
    MIREL_DELETE(namedControls, kMemDefault);
}

// The state makes its first event itself, which agrees with m_OwnsEvent starting as true.
GUIState::GUIState(int32_t display, GUIControlIDState& ids)
    : m_Display(display), m_IDs(&ids), m_CurrentEvent(MIREL_NEW(InputEvent, kMemInput, display))
{
}

GUIState::~GUIState()
{
    if (m_OwnsEvent)
        MIREL_DELETE(m_CurrentEvent, kMemInput);
    MIREL_DELETE(m_Windows, kMemDefault);
    MIREL_DELETE(m_NamedControls, kMemDefault);
}

void GUIState::SetEvent(InputEvent* record, bool owned)
{
    // Installing the current record again can only change who frees it; going on would delete the
    // very record being installed.
    if (record == m_CurrentEvent)
    {
        m_OwnsEvent = owned;
        return;
    }
    if (m_OwnsEvent)
        MIREL_DELETE(m_CurrentEvent, kMemInput);
    // For null the state makes an event for its display, and must own it whatever the caller
    // passed, or nobody would free it.
    m_CurrentEvent = record != nullptr ? record : MIREL_NEW(InputEvent, kMemInput, m_Display);
    owned = owned || record == nullptr;
    m_OwnsEvent = owned;
}

void GUIState::MoveFrom(GUIKeyboardState& keyboard)
{
    m_KeyboardControl = keyboard.keyboardControl;
    m_ShowKeyboardFocus = keyboard.showKeyboardFocus;
    // Lists the state still holds are freed first, since their pointers are about to be
    // overwritten.
    MIREL_DELETE(m_Windows, kMemDefault);
    MIREL_DELETE(m_NamedControls, kMemDefault);
    m_Windows = keyboard.windows;
    m_NamedControls = keyboard.namedControls;
    // Both destructors delete their lists, so the giver must let go or they would be freed twice.
    keyboard.windows = nullptr;
    keyboard.namedControls = nullptr;
}

// The lists change hands, but the keyboard control and focus flag are copied and stay readable in
// the state.
void GUIState::MoveTo(GUIKeyboardState& keyboard)
{
    keyboard.keyboardControl = m_KeyboardControl;
    keyboard.showKeyboardFocus = m_ShowKeyboardFocus;
    MIREL_DELETE(keyboard.windows, kMemDefault);
    MIREL_DELETE(keyboard.namedControls, kMemDefault);
    keyboard.windows = m_Windows;
    keyboard.namedControls = m_NamedControls;
    m_Windows = nullptr;
    m_NamedControls = nullptr;
}

void CreateGUIStates()
{
    MIREL_ASSERT(g_IDs == nullptr);
    g_IDs = MIREL_NEW(GUIControlIDState, kMemDefault);
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        g_States[display] = MIREL_NEW(GUIState, kMemDefault, display, *g_IDs);
    g_DisplayStackTop = -1;
}

void DestroyGUIStates()
{
    MIREL_ASSERT(g_IDs != nullptr);
    // The states point at the id record, so they go before it.
    for (GUIState*& state : g_States)
    {
        MIREL_DELETE(state, kMemDefault);
        state = nullptr;
    }
    MIREL_DELETE(g_IDs, kMemDefault);
    g_IDs = nullptr;
    g_DisplayStackTop = -1;
}

bool HaveGUIStates()
{
    return g_IDs != nullptr;
}

GUIState& GetGUIState()
{
    return GetGUIStateForDisplay(g_DisplayStackTop >= 0 ? g_DisplayStack[g_DisplayStackTop] : 0);
}

GUIState& GetGUIStateForDisplay(int32_t display)
{
    MIREL_ASSERT(display >= 0 && display < kGUIDisplayCount && g_States[display] != nullptr);
    return *g_States[display];
}

GUIControlIDState& GetGUIControlIDState()
{
    MIREL_ASSERT(g_IDs != nullptr);
    return *g_IDs;
}

bool PushGUIDisplay(int32_t display)
{
    // With a capacity of 128 the top index can reach 127; the next push computes 128 and is
    // refused, leaving the stack unchanged.
    if (g_DisplayStackTop + 1 >= kGUIDisplayStackCapacity)
    {
        MIREL_LOG_ERROR("GUI display stack is full: %d nested GUI passes", kGUIDisplayStackCapacity);
        return false;
    }
    g_DisplayStack[++g_DisplayStackTop] = display;
    return true;
}

void PopGUIDisplay()
{
    MIREL_ASSERT(g_DisplayStackTop >= 0);
    --g_DisplayStackTop;
}

int32_t GetGUIDisplayStackDepth()
{
    return g_DisplayStackTop + 1;
}

int32_t GetFilteredEventType(const GUIState& state, const InputEvent& record)
{
    const int32_t type = record.GetType();
    if (state.IsEnabled())
    {
        if (!state.m_Clip.IsMouseInside() && IsMouseHiddenOutsideClip(type))
            return kEventIgnore;
        return type;
    }
    // A disabled GUI still has to be laid out and drawn, and a used event must stay recognisable
    // as used.
    if (type == kEventRepaint || type == kEventLayout || type == kEventUsed)
        return type;
    return kEventIgnore;
}

int32_t GetEventTypeForControl(const GUIState& state, const InputEvent& record, int32_t controlID)
{
    const int32_t hot = state.m_IDs->hotControl;
    const int32_t type = record.GetType();
    if (hot == 0)
        return GetFilteredEventType(state, record);
    // The hot control keeps its drag after the mouse leaves the clip: with control 12 hot and the
    // mouse outside, 12 sees the drag and 13 sees ignore.
    if (type >= kEventMouseDown && type <= kEventMouseDrag)
    {
        if (!state.IsEnabled())
            return kEventIgnore;
        if (state.m_Clip.IsMouseInside() || hot == controlID)
            return type;
        return kEventIgnore;
    }
    if (type >= kEventKeyDown && type <= kEventScrollWheel)
    {
        if (!state.IsEnabled())
            return kEventIgnore;
        if (state.m_Clip.IsMouseInside() || hot == controlID || state.m_KeyboardControl == controlID)
            return type;
        return kEventIgnore;
    }
    return type;
}

void BeginGUIObject(GUIState& state, ObjectGUIState& object)
{
    state.m_ObjectGUIState = &object;
    state.m_Color = state.m_BackgroundColor = state.m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    state.m_Enabled = 1;
    state.m_Changed = 0;
    state.m_Depth = 1;
    // Only the cursor goes back. The id list stays, which is how a control finds its earlier id
    // again.
    object.cursor = 0;
    object.firstFocusableID = object.lastFocusableID = object.beforeKeyboardID = object.afterKeyboardID = -1;
    object.holdsKeyboardControl = false;
    object.tabScanState = 1;
    ++state.m_GUIDepth;
}

void EndGUIObject(GUIState& state)
{
    // A name no control took up must not fall to the first control of the next GUI function.
    state.m_PendingControlName.reset();
    state.m_MouseTooltip.reset();
    state.m_KeyboardTooltip.reset();
    state.m_ObjectGUIState = nullptr;
    --state.m_GUIDepth;
}

int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect)
{
    ObjectGUIState* object = state.m_ObjectGUIState;
    if (object == nullptr)
        return state.m_IDs->nextControlID++;

    InputEvent& event = state.GetEvent();
    const int32_t type = event.GetType();
    if (type == kEventUsed)
        return -1;
    const bool focusable = IsFocusable(focusType);

    // Ids start at 1, so 0 can mean not found.
    int32_t id = 0;
    size_t entryIndex = object->controlIDs.size();
    // The search runs forward from just behind the last match, so controls sharing a hint get
    // different ids. Entries passed over are out of reach until the next pass: with stored hints
    // 7, 8, 9, asking for 7 and then 9 leaves the cursor at 3, and a later 8 gets a new entry.
    for (size_t i = object->cursor; i < object->controlIDs.size(); ++i)
    {
        if (object->controlIDs[i].hint == hint)
        {
            entryIndex = i;
            object->cursor = i + 1;
            id = object->controlIDs[i].id;
            break;
        }
    }
    if (id == 0)
    {
        GUIControlIDEntry entry;
        entry.hint = hint;
        entry.id = state.m_IDs->nextControlID++;
        entry.focusType = uint8_t(focusType);
        object->controlIDs.push_back(entry);
        entryIndex = object->controlIDs.size() - 1;
        // An unmatched hint moves the cursor to the end, so every later control in this pass is
        // appended with a new id too.
        object->cursor = object->controlIDs.size();
        id = entry.id;
    }

    if (type == kEventKeyDown && state.IsEnabled() && focusable)
    {
        // State 1 looks for the keyboard control, 2 waits for its successor, 3 has both. Ids 5, 6,
        // 7 with keyboard control 6 leave first 5, before 5, after 7 and last 7.
        if (object->tabScanState == 2)
        {
            object->afterKeyboardID = id;
            object->tabScanState = 3;
        }
        else if (object->tabScanState == 1)
        {
            if (object->firstFocusableID == -1)
                object->firstFocusableID = id;
            if (id == state.m_KeyboardControl)
            {
                object->tabScanState = 2;
                object->holdsKeyboardControl = true;
            }
            else
                object->beforeKeyboardID = id;
        }
        object->lastFocusableID = id;
    }

    if (rect != nullptr && type != kEventLayout && focusable)
    {
        GUIControlIDEntry& entry = object->controlIDs[entryIndex];
        entry.rect[0] = rect->x;
        entry.rect[1] = rect->y;
        entry.rect[2] = rect->width;
        entry.rect[3] = rect->height;
    }

    // A native control leaves the pending name for the next control that is not native.
    if (focusType != kGUIFocusNative && state.m_PendingControlName.has_value())
    {
        if (state.m_NamedControls == nullptr)
            state.m_NamedControls = MIREL_NEW(GUINamedControls, kMemDefault);
        // An id keeps only its latest name, so older names for it are dropped.
        for (auto it = state.m_NamedControls->begin(); it != state.m_NamedControls->end();)
            it = it->second.first == id ? state.m_NamedControls->erase(it) : std::next(it);
        const int32_t windowID =
            state.m_Windows != nullptr && state.m_Windows->currentWindow != nullptr ? state.m_Windows->currentWindow->id : -1;
        (*state.m_NamedControls)[*state.m_PendingControlName] = {id, windowID};
        state.m_PendingControlName.reset();
    }
    return id;
}

// Needs objects whose controls were scanned for the key-down event and that have not been begun
// again since, as BeginGUIObject clears the notes.
int32_t CycleKeyboardFocus(const std::vector<ObjectGUIState*>& objects, bool forward)
{
    const int32_t count = int32_t(objects.size());
    if (count == 0)
        return 0;
    int32_t holder = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (objects[i]->holdsKeyboardControl)
        {
            holder = i;
            break;
        }
    }
    if (forward)
    {
        if (holder >= 0 && objects[holder]->afterKeyboardID != -1)
            return objects[holder]->afterKeyboardID;
        // The search starts behind the holder and wraps round to it last: with three objects and
        // holder 2 it visits 0, 1, 2. Objects with nothing focusable hold -1 and are skipped.
        const int32_t start = holder >= 0 ? (holder + 1) % count : 0;
        for (int32_t n = 0; n < count; ++n)
        {
            const int32_t id = objects[(start + n) % count]->firstFocusableID;
            if (id != -1)
                return id;
        }
        return 0;
    }
    if (holder >= 0 && objects[holder]->beforeKeyboardID != -1)
        return objects[holder]->beforeKeyboardID;
    // Adding count keeps the remainder from going negative: holder 0 of 3 gives (0 - 1 + 3) % 3 =
    // 2, and the search visits 2, 1, 0.
    const int32_t start = holder >= 0 ? (holder - 1 + count) % count : count - 1;
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t id = objects[(start - n + count) % count]->lastFocusableID;
        if (id != -1)
            return id;
    }
    return 0;
}

void SetNextControlName(GUIState& state, const char* name)
{
    if (name == nullptr)
        state.m_PendingControlName.reset();
    else
        state.m_PendingControlName = std::string(name);
}

// A null or unknown name clears the keyboard control and requests focus for window -1.
void FocusControl(GUIState& state, const char* name)
{
    int32_t windowID = -1;
    state.m_KeyboardControl = 0;
    if (name != nullptr && state.m_NamedControls != nullptr)
    {
        auto it = state.m_NamedControls->find(name);
        if (it != state.m_NamedControls->end())
        {
            state.m_KeyboardControl = it->second.first;
            windowID = it->second.second;
        }
    }
    RequestWindowFocus(state, windowID);
}
