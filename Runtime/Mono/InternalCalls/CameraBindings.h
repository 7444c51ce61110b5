#pragma once

// The internal calls of the managed Camera ("MirelEngine.Camera::..."): the main camera (the first
// enabled camera on a game object tagged "MainCamera", or null) and the enabled cameras of active
// game objects, as an array that may be empty.
void RegisterCameraBindings();
