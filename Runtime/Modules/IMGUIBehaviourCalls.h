#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

struct UpdateListNode;

// The per-component state of the immediate-mode GUI: made by the script component on its first
// OnGUI call, filled by the GUI module, deleted with the component.
struct ObjectGUIState
{
    dynamic_array<int32_t> controlIDs{kMemDynamicArray};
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
    // Runs the OnGUI method of the managed instance for one GUI event.
    virtual void CallOnGUI(ObjectGUIState& state, void* eventArguments, void* method, void* instance,
                           int32_t instanceID) = 0;

protected:
    ~IIMGUIBehaviourCalls() = default;
};

IIMGUIBehaviourCalls* GetIMGUIBehaviourCalls();
void SetIMGUIBehaviourCalls(IIMGUIBehaviourCalls* calls);
