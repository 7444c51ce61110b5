#pragma once

// The internal calls of "MirelEngine.AsyncOperation" (a pointer holder of a counted native
// operation: progress, completion, priority, scene activation and the release of the managed
// object's reference) and of "MirelEngine.SceneManagement.SceneManager" and "...Scene" (the active
// scene, asynchronous scene loads, scene names by handle).
void RegisterSceneManagerBindings();
