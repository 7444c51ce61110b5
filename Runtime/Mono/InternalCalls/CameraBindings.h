#pragma once

// The internal calls of the managed Camera ("MirelEngine.Camera::..."): the main camera (the first
// enabled camera on a game object tagged "MainCamera", or null) and the enabled cameras of active
// game objects, as an array that may be empty; the near plane, the actual rendering path and the
// conversions between screen, viewport and world of one camera.
void RegisterCameraBindings();
