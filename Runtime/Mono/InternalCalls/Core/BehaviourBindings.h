#pragma once

// The internal calls of "MirelEngine.Behaviour" (the enabled flag and whether the behaviour is
// registered with its managers) and of "MirelEngine.MonoBehaviour" (delayed calls by method name,
// coroutines, the GUI layout flag).
void RegisterBehaviourBindings();
