#pragma once

// The engine objects the render road holds raw pointers to while it calls into scripts.

class Object;

// A renderer, a camera, a component that a camera on its own game object runs as an image filter,
// or a game object whose hierarchy holds one of them. The camera's class set-up installs this as
// the deferred-destruction test (DeferredDestruction.h), so that destroying any of them while a
// camera culls or renders, or while a walk over them runs, waits for the end of that turn or walk.
// Main thread.
bool IsHeldByRenderWalks(const Object& object);
