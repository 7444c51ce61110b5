#pragma once

// The immediate-mode GUI module: the script side of the GUI's native passes (the managed methods
// they run, the behaviours with OnGUI, the window functions) and its start and shutdown.
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "Runtime/Modules/IMGUIModule.h"

#include <cstdint>

// The one module object, published in its slot from the module's start-up to its shutdown. Main
// thread.
class IMGUIModule final : public IIMGUI, public IIMGUIBehaviourCalls
{
public:
    Mirel::ScriptRuntime::RuntimeClass* GetGUIStyleClass() const override;
    // The displays whose GUI passes call behaviours of the class: what the class's GUI target
    // attribute answers, 1 when it has none, raises or answers -1.
    int32_t GetGUITargetDisplayMask(void* scriptClass);

    int32_t GetGUIValueForClass(void* scriptClass) override { return GetGUITargetDisplayMask(scriptClass); }
    void JoinGUIList(UpdateListNode& node, int32_t guiValue) override;
    void CallOnGUI(ObjectGUIState& state, void* eventArguments, void* method, void* instance,
                   int32_t instanceID) override;
};

// Creates the module, the GUI states and the manager and publishes them; the shutdown undoes it.
void CreateIMGUIModule();
void DestroyIMGUIModule();

// The two player-loop hooks: the frame's queued input events, and the repaint of a display.
void IMGUIUpdateInput();
void IMGUIRenderDisplay(int32_t display);

// Registers the module's start-up and shutdown with the engine's module life cycle, once.
class RuntimeCallbackRegistry;
void RegisterIMGUIModule(RuntimeCallbackRegistry& registry);
