/*
 * Hands GUI events to managed code one per call: the next record from the event manager is spread
 * over an integer array and a command name, and the return value tells whether there was one.
 */
#include "Runtime/Mono/InternalCalls/GUIEventBindings.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

namespace
{
int32_t Event_PopEvent(int32_t* numbers, ManagedString** commandName)
{
    GUIEventManager* events = GetGUIEventManager();
    if (numbers == nullptr || commandName == nullptr || events == nullptr)
        return 0;
    InputEvent record;
    if (!events->GetNextEvent(record))
        return 0;
    // The caller's array needs room for four integers.
    numbers[0] = record.GetType();
    numbers[1] = record.modifiers;
    numbers[2] = record.character;
    numbers[3] = record.keyCode;
    const char* name = record.GetCommandName();
    *commandName = name != nullptr ? ScriptingStringFromCString(name) : nullptr;
    return 1;
}
} // namespace

void RegisterGUIEventBindings()
{
    RegisterInternalCall("MirelEngine.Event::PopEvent", &Event_PopEvent);
}
