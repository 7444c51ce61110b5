#pragma once

// The internal calls of the managed Camera ("MirelEngine.Camera::..."): the main camera (the first
// enabled camera on a game object tagged "MainCamera", or null), the camera being rendered, and
// the cameras of the camera manager (on-screen, then off-screen) as a new array, as a count or
// into the caller's array (null: NullReferenceException "(null)"; too short: ArgumentException);
// one camera's settings, matrices, viewport rects, target and conversions between screen,
// viewport and world; and the two raycasts of the mouse events, which test only the layers that
// are in the caller's mask, the culling mask and the event mask, never layer 2.
void RegisterCameraBindings();
