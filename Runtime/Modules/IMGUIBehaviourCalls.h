#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// The immediate-mode GUI module's interface for scripts with OnGUI, and their per-component GUI state.

struct UpdateListNode;

// One control id a GUI function asked for: the hint it asked with, the id, its focus type and,
// once known, the control's rectangle (x, y, width, height; -1 each until then).
struct GUIControlIDEntry
{
    int32_t hint = 0;
    int32_t id = 0;
    uint8_t focusType = 0;
    float rect[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
};

// The per-component (or per-window) state of the immediate-mode GUI: the control ids of one GUI
// function and its keyboard-focus scan. Made by the script component on its first OnGUI call (or
// with its window), filled by the GUI module, deleted with its owner. Main thread.
struct ObjectGUIState
{
    // 1: searching for the keyboard control, 2: found it, 3: found the control after it.
    int32_t tabScanState = 1;
    int32_t firstFocusableID = -1;
    int32_t lastFocusableID = -1;
    int32_t beforeKeyboardID = -1;
    int32_t afterKeyboardID = -1;
    bool holdsKeyboardControl = false;
    dynamic_array<GUIControlIDEntry> controlIDs{kMemDynamicArray};
    // Where the next id lookup starts: a pass that asks in the same order finds each id at once.
    size_t cursor = 0;
};

// What one OnGUI call of a GUI pass carries through the script component: the layout flag, the
// skin mode and the display, and back whether the call used the event.
struct GUIBehaviourEventArguments
{
    int32_t layout = 0;
    int32_t skinMode = 0;
    int32_t display = 0;
    bool used = false;
};

// The immediate-mode GUI module's side of scripts with OnGUI: the per-component GUI value, the
// list of components it calls, and one OnGUI call. The module installs it when it starts; null
// means the module is stripped and OnGUI is never called. Main thread.
class IIMGUIBehaviourCalls
{
public:
    // The GUI value of components of the managed script class.
    virtual int32_t GetGUIValueForClass(void* scriptClass) = 0;
    // Links the component's node into the module's list; the component unlinks it itself.
    virtual void JoinGUIList(UpdateListNode& node, int32_t guiValue) = 0;
    // Runs the OnGUI method of the managed instance for one GUI event; eventArguments is the
    // pass's GUIBehaviourEventArguments.
    virtual void CallOnGUI(ObjectGUIState& state, void* eventArguments, void* method, void* instance,
                           int32_t instanceID) = 0;

protected:
    ~IIMGUIBehaviourCalls() = default;
};

IIMGUIBehaviourCalls* GetIMGUIBehaviourCalls();
void SetIMGUIBehaviourCalls(IIMGUIBehaviourCalls* calls);
