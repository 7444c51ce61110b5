#pragma once

// The internal calls of "MirelEngine.GameObject" and "MirelEngine.Component": component queries,
// the transform and game object of a component, layers, tags, activity, messages by method name,
// finding game objects by tag or path, and the ready-made primitives. A component without a game
// object answers null, false, an empty result or no receivers; only its transform getter raises.
// ("MirelEngine.GameObject::Internal_CreateGameObject" and "::Internal_AddComponentWithType" are
// the script asset unit's.)
void RegisterGameObjectBindings();
