#pragma once

#include "Runtime/BaseClasses/Object.h"

// The receiver through which queued native-to-script messages reach a game object's script components.

class GameObject;

// Where the queued native-to-script messages reach the script components of a game object. The
// scripting bridge installs its receiver at start-up; until then (and in a player without
// scripts) no game object has a receiver for any method. Main thread.
class IScriptMessageReceiver
{
public:
    virtual ~IScriptMessageReceiver() = default;

    // Calls the method of that name with the one argument (a managed object or null) on every
    // script component of the game object that has such a method, in component order, while the
    // game object is active in its hierarchy; stops when a call destroys the game object. True
    // when any component had the method.
    virtual bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument) = 0;
};

// Null until one is installed; installing null removes it.
IScriptMessageReceiver* GetScriptMessageReceiver();
void SetScriptMessageReceiver(IScriptMessageReceiver* receiver);

// Hands the call to the installed receiver; false (no receiver) without one.
bool DeliverMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
