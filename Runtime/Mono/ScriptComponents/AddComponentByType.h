#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// Scripts adding a component to a game object by its managed type.

class GameObject;

// The native side of a script adding a component by its managed type: a script class gets its
// script (made once per class) and a script component; any other class is looked up among the
// engine classes by name. The components the new one requires come with it. Returns the new
// component's managed twin, or null after logging why (no exception is raised). Main thread.
ManagedObject* AddComponentByType(GameObject& gameObject, ManagedObject* type);
