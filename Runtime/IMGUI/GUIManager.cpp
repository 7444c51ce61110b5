/*
 * Runs the behaviours' GUI for queued input events and for repaints, one display at a time.
 * DoGUIEvent copies the event into the display's GUIState, runs behaviours without layout at once,
 * then sends the layout users through a layout event that collects their depths. Input then goes
 * front to back until something uses it, while a repaint draws back to front. EndPass stores the
 * keyboard state and hands the event's type back, which is how ProcessInputEvents learns what to
 * remove. DoGUI brackets one script call with the clip stack and the object's state.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Misc/UserAuthorizationDialog.h"

#include <algorithm>
#include <chrono>

namespace
{
GUIManager* g_GUIManager = nullptr;
// Stands in while no calls are installed, so g_ScriptCalls is never null and callers test only the
// single function pointers.
const GUIScriptCalls kNoScriptCalls;
const GUIScriptCalls* g_ScriptCalls = &kNoScriptCalls;

float RealtimeSinceStartup()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

// The nodes of the list in order, taken before a walk: a behaviour may leave the list (or be
// destroyed) while another's GUI runs, so each is looked up in the list again before its call.
std::vector<UpdateListNode*> Snapshot(const UpdateListHead& list)
{
    std::vector<UpdateListNode*> nodes;
    for (UpdateListNode* node = list.First(); node != &list.sentinel; node = node->next)
        nodes.push_back(node);
    return nodes;
}

bool StillListed(const UpdateListHead& list, const UpdateListNode* wanted)
{
    // Compares addresses without reading the wanted node, so that node may already be destroyed.
    for (const UpdateListNode* node = list.First(); node != &list.sentinel; node = node->next)
        if (node == wanted)
            return true;
    return false;
}
} // namespace

const GUIScriptCalls& GetGUIScriptCalls()
{
    return *g_ScriptCalls;
}

void SetGUIScriptCalls(const GUIScriptCalls* calls)
{
    g_ScriptCalls = calls != nullptr ? calls : &kNoScriptCalls;
}

GUIManager* GetGUIManager()
{
    return g_GUIManager;
}

void SetGUIManager(GUIManager* manager)
{
    g_GUIManager = manager;
}

GUIManager::GUIManager(const GUIBehaviourCalls& calls) : m_Calls(calls)
{
    // Gives Repaint a usable event for displays that have had no input yet.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        InitInputEvent(m_LastEvents[display], display);
}

GUIManager::~GUIManager()
{
    m_Behaviours.Clear();
}

void GUIManager::AddGUIBehaviour(UpdateListNode& node)
{
    node.Unlink();
    m_Behaviours.PushBack(node);
}

bool GUIManager::RunGUI(Behaviour& behaviour, int32_t layout, int32_t display)
{
    return m_Calls.runGUI != nullptr && m_Calls.runGUI(behaviour, layout, 0, display);
}

void GUIManager::ProcessInputEvents()
{
    GUIEventManager* queue = GetGUIEventManager();
    if (queue == nullptr)
        return;
    // Done before the walk so that a repaint sees the newest mouse position, even from mouse
    // moves, which run no GUI below, and from events that get removed.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        if (InputEvent* last = queue->FindLastEventForDisplay(display))
            m_LastEvents[display] = *last;

    std::vector<size_t> used;
    for (size_t i = 0; i < queue->GetEventCount(); ++i)
    {
        // The GUI works on a copy; its type turning to used is the signal, and the queued record
        // stays in place until the walk is over.
        InputEvent copy = queue->GetEventAt(i);
        const int32_t type = copy.GetType();
        if (type == kEventMouseMove)
            continue;
        if ((type == kEventMouseDown || type == kEventMouseUp || type == kEventKeyDown) && copy.displayIndex >= 0 &&
            copy.displayIndex < kGUIDisplayCount)
            m_CursorFlashStart[copy.displayIndex] = RealtimeSinceStartup();
        DoGUIEvent(copy, true);
        if (copy.GetType() == kEventUsed)
            used.push_back(i);
    }
    // Highest index first, so the remaining indices stay right: with 1 and 3 used, removing 1
    // first would move record 3 to position 2.
    for (size_t n = used.size(); n-- > 0;)
        queue->RemoveEventAt(used[n]);
}

void GUIManager::Repaint(int32_t display)
{
    InputEvent event = m_LastEvents[display];
    event.SetType(kEventRepaint);
    event.displayIndex = display;
    DoGUIEvent(event, false);
}

void GUIManager::EndPass(GUIState& state, InputEvent& event, int32_t display)
{
    state.MoveTo(m_KeyboardStates[display]);
    ReleaseWindowReferences(m_KeyboardStates[display].windows);
    m_MouseUsedLast = state.m_MouseUsed != 0;
    if (m_MouseUsedLast && GetGUIScriptCalls().setMouseMoved != nullptr)
        GetGUIScriptCalls().setMouseMoved();
    event.SetType(state.GetEvent().GetType());
}

void GUIManager::DoGUIEvent(InputEvent& event, bool isInput)
{
    const int32_t display = event.displayIndex;
    if (display < 0 || display >= kGUIDisplayCount)
        return;
    GUIState& state = GetGUIStateForDisplay(display);
    const GUIScriptCalls& script = GetGUIScriptCalls();
    if (script.makeMasterEventCurrent != nullptr)
        script.makeMasterEventCurrent(display);
    state.GetEvent() = event;
    if (!PushGUIDisplay(display))
        return;

    // The display's keyboard state lives in the GUIState only during the pass; both exits below
    // move it back.
    state.MoveFrom(m_KeyboardStates[display]);
    state.m_PixelsPerPoint = 1.0f;
    // While the application asks the user for a permission, its dialog is the one GUI that runs.
    Behaviour* dialog = nullptr;
    if (UserAuthorizationDialogRecord& record = GetUserAuthorizationDialog(); record.m_Requested != 0)
        dialog = static_cast<Behaviour*>(UpdateUserAuthorizationDialog(record));
    if (dialog == nullptr && m_Behaviours.IsEmpty())
    {
        state.MoveTo(m_KeyboardStates[display]);
        ReleaseWindowReferences(m_KeyboardStates[display].windows);
        m_MouseUsedLast = false;
        PopGUIDisplay();
        return;
    }

    InputEvent& current = state.GetEvent();
    // A locked cursor is nowhere the GUI can see.
    if (ScreenManager* screen = GetScreenManager(); screen != nullptr && screen->GetCursorLockState() == 1)
        current.mousePosition = Vector2f(-10000.0f, -10000.0f);
    const int32_t type = current.GetType();
    int32_t tabDirection = 0;
    // Character 9 or 25 asks for a focus move, backwards when modifier bit 0 is set. It is carried
    // out at the end, and only if no behaviour used the key.
    if (type == kEventKeyDown && (current.character == 9 || current.character == 25))
        tabDirection = (current.modifiers & 1) != 0 ? -1 : 1;

    std::vector<Behaviour*> layoutUsers;
    bool used = false;
    if (dialog != nullptr)
        layoutUsers.push_back(dialog);
    for (UpdateListNode* node : dialog != nullptr ? std::vector<UpdateListNode*>() : Snapshot(m_Behaviours))
    {
        if (!StillListed(m_Behaviours, node) || node->owner == nullptr)
            continue;
        Behaviour& behaviour = *node->owner;
        const int32_t mask = m_Calls.displayMask != nullptr ? m_Calls.displayMask(behaviour) : 1;
        // One bit per display: mask 5 runs the behaviour on displays 0 and 2; without a callback,
        // mask 1 means display 0 only.
        if ((mask & (1 << display)) == 0)
            continue;
        // Layout users wait for the depth sort; the others run here in list order, ahead of them,
        // until one uses the event.
        if (m_Calls.usesGUILayout != nullptr && m_Calls.usesGUILayout(behaviour))
            layoutUsers.push_back(&behaviour);
        else if (!used)
            used = RunGUI(behaviour, 0, display);
    }

    const bool hasModal = HasModalWindow(state);
    const bool ignoreModal = !hasModal;
    m_DepthList.clear();
    if (!layoutUsers.empty())
    {
        // Layout users run first with a layout event, after which the depth their GUI left in the
        // state is recorded, and then again with the real event.
        current.SetType(kEventLayout);
        BeginWindows(state, true, ignoreModal);
        for (Behaviour* behaviour : layoutUsers)
        {
            RunGUI(*behaviour, 1, display);
            m_DepthList.push_back({state.m_Depth, behaviour});
        }
        state.m_Clip.Reset(current);
        EndWindows(state, ignoreModal);
        state.m_Clip.End(current);
        // The lowest depth is frontmost. A stable sort keeps the running order among equal depths,
        // so ties resolve the same way in each pass.
        std::stable_sort(m_DepthList.begin(), m_DepthList.end(),
                         [](const DepthEntry& a, const DepthEntry& b) { return a.depth < b.depth; });
        current.SetType(type);
    }

    if (isInput)
    {
        // Carries the flag over from earlier input: once a mouse down or up was used, it stays set
        // through later events until a repaint or a pass without any GUI clears it.
        state.m_MouseUsed = m_MouseUsedLast ? 1 : 0;
        if (!m_DepthList.empty() && !used)
        {
            // The windows go with the first entry in front of the behaviours (depth 1 or more),
            // with the first when a modal window blocks everything, or with the last.
            size_t windowEntry = m_DepthList.size() - 1;
            if (hasModal)
                windowEntry = 0;
            else
                for (size_t i = 0; i < m_DepthList.size(); ++i)
                    if (m_DepthList[i].depth >= 1)
                    {
                        windowEntry = i;
                        break;
                    }
            // Depths -1, 0, 1 and 5 give window entry 2 when no window is modal: the behaviours at
            // -1 and 0 come first, and the windows begin just before the one at 1. The walk stops
            // at the first use, so entries further back don't see the event.
            for (size_t i = 0; i < m_DepthList.size(); ++i)
            {
                if (i == windowEntry)
                    BeginWindows(state, true, ignoreModal);
                const bool entryUsed = RunGUI(*m_DepthList[i].behaviour, 1, display);
                if (i == windowEntry)
                    EndWindows(state, ignoreModal);
                if (entryUsed || current.GetType() == kEventUsed)
                {
                    used = true;
                    break;
                }
            }
        }
        // A press that nothing used takes the keyboard focus away.
        if (type == kEventMouseDown && !used)
            state.m_KeyboardControl = 0;
        if (type == kEventMouseDown || type == kEventMouseUp)
            state.m_MouseUsed = state.m_MouseUsed != 0 || used ? 1 : 0;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_MouseUsedLast = false;
        BeginWindows(state, true, ignoreModal);
        bool windowsDrawn = false;
        for (size_t n = m_DepthList.size(); n-- > 0;)
        {
            RunGUI(*m_DepthList[n].behaviour, 1, display);
            // Mirrors the input order: for depths -1, 0, 1 and 5, the behaviours at 5 and 1 are
            // drawn, then the windows, then 0 and -1 over them. If no depth is below 1, the
            // windows follow the last behaviour drawn.
            if (!windowsDrawn && (n == 0 || m_DepthList[n - 1].depth < 1))
            {
                state.m_Clip.Reset(current);
                EndWindows(state, ignoreModal);
                state.m_Clip.End(current);
                windowsDrawn = true;
            }
        }
        if (hasModal)
        {
            state.m_Clip.Reset(current);
            DrawModalWindow(state);
            state.m_Clip.End(current);
        }
    }

    if (tabDirection != 0 && !used && !m_DepthList.empty())
    {
        // A focused window keeps the cycle to its own controls; otherwise it runs over the layout
        // users' controls in depth order.
        std::vector<ObjectGUIState*> objects;
        if (GUIWindow* focused = FindFocusedWindow(state))
            objects.push_back(&focused->objectState);
        else
            for (const DepthEntry& entry : m_DepthList)
                if (ObjectGUIState* object = m_Calls.objectGUIState != nullptr ? m_Calls.objectGUIState(*entry.behaviour) : nullptr)
                    objects.push_back(object);
        state.m_KeyboardControl = CycleKeyboardFocus(objects, tabDirection > 0);
    }

    EndPass(state, event, display);
    PopGUIDisplay();
}

bool DoGUI(GUIState& state, ObjectGUIState& object, int32_t layout, int32_t skinMode, void* method, void* instance,
           int32_t instanceID)
{
    const GUIScriptCalls& script = GetGUIScriptCalls();
    InputEvent& event = state.GetEvent();
    state.m_Clip.Reset(event);
    BeginGUIObject(state, object);
    if (script.beginGUI != nullptr)
        script.beginGUI(skinMode, instanceID, layout);
    const GUIScriptOutcome outcome =
        script.invokeOnGUI != nullptr ? script.invokeOnGUI(method, instance, instanceID) : kGUIScriptReturned;
    if (outcome != kGUIScriptReturned)
    {
        // The script may have left groups open, so the stack is emptied rather than closed by End,
        // which checks the balance; endGUI is skipped as well.
        state.m_Clip.Clear();
        EndGUIObject(state);
        // A logged exception counts as not used, whatever the event's type; other early exits
        // report the type.
        if (outcome == kGUIScriptExceptionLogged)
            return false;
        return state.GetEvent().GetType() == kEventUsed;
    }
    if (script.endGUI != nullptr)
        script.endGUI(layout);
    EndGUIObject(state);
    state.m_Clip.End(state.GetEvent());
    return state.GetEvent().GetType() == kEventUsed;
}
