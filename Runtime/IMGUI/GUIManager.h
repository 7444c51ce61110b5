#pragma once

// The immediate-mode GUI's manager: the behaviours with OnGUI and the GUI pass that runs them for
// every input event and every repaint, per display, in depth order.
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEvent.h"

#include <cstdint>
#include <vector>

class Behaviour;

// What the pass asks of a behaviour in the list; installed by the script component's side.
struct GUIBehaviourCalls
{
    // The behaviour's GUI for the current event (layout flag, skin mode, display); true when it
    // used the event.
    bool (*runGUI)(Behaviour& behaviour, int32_t layout, int32_t skinMode, int32_t display) = nullptr;
    // Bit d set: the behaviour's GUI runs for display d.
    int32_t (*displayMask)(Behaviour& behaviour) = nullptr;
    bool (*usesGUILayout)(Behaviour& behaviour) = nullptr;
    // The behaviour's control ids, made on first use.
    ObjectGUIState* (*objectGUIState)(Behaviour& behaviour) = nullptr;
};

// One manager, made with the GUI states at the module's start. Main thread.
class GUIManager
{
public:
    explicit GUIManager(const GUIBehaviourCalls& calls);
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;
    ~GUIManager();

    // Links the node at the tail, first unlinking it from any list.
    void AddGUIBehaviour(UpdateListNode& node);

    // The input hook: runs the frame's queued events and removes those the GUI used.
    void ProcessInputEvents();
    // The repaint hook for one display: a repaint of its latest event.
    void Repaint(int32_t display);
    // One GUI pass for the event, input or repaint.
    void DoGUIEvent(InputEvent& event, bool isInput);

    GUIKeyboardState& GetKeyboardState(int32_t display) { return m_KeyboardStates[display]; }
    float GetCursorFlashStart(int32_t display) const { return m_CursorFlashStart[display]; }
    const InputEvent& GetLastEvent(int32_t display) const { return m_LastEvents[display]; }
    bool GetMouseUsedLast() const { return m_MouseUsedLast; }

private:
    struct DepthEntry
    {
        int32_t depth;
        Behaviour* behaviour;
    };

    bool RunGUI(Behaviour& behaviour, int32_t layout, int32_t display);
    void EndPass(GUIState& state, InputEvent& event, int32_t display);

    GUIBehaviourCalls m_Calls;
    UpdateListHead m_Behaviours;
    bool m_MouseUsedLast = false;
    std::vector<DepthEntry> m_DepthList;
    float m_CursorFlashStart[kGUIDisplayCount] = {};
    InputEvent m_LastEvents[kGUIDisplayCount];
    GUIKeyboardState m_KeyboardStates[kGUIDisplayCount];
};

// The manager while the GUI module runs; null otherwise.
GUIManager* GetGUIManager();
void SetGUIManager(GUIManager* manager);

// One behaviour's GUI for the current event on the state: the clip stack and object begun, the
// managed GUI begun, OnGUI run, then ended; an exception the managed side does not take is
// logged and counts as not used. True when the event was used.
bool DoGUI(GUIState& state, ObjectGUIState& object, int32_t layout, int32_t skinMode, void* method, void* instance,
           int32_t instanceID);
