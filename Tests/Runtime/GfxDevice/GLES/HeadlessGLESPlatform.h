#pragma once

// The OpenGL ES device's platform for tests and benchmarks: the caller's own headless context,
// current before the device starts and kept current throughout, at OpenGL ES 3. Installed where the
// player installs its own, before any device is created. Main thread.
void InstallHeadlessGLESPlatform();

namespace Mirel::Host
{
class GLContext;
}

// The same platform for a threaded device client: the given context is made current on whichever
// thread holds the device (the render worker, or the calling thread while it owns the device), as
// the shell does for its main display.
void InstallMovingGLESPlatform(Mirel::Host::GLContext* context);
