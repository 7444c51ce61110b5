#pragma once

// The internal calls of "MirelEngine.ScriptableObject" (made by its managed constructor, by class
// name or by type) and the release of a collected "MirelEngine.Coroutine".
void RegisterScriptableObjectBindings();
