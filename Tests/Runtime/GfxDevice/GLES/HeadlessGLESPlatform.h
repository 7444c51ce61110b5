#pragma once

// The OpenGL ES device's platform for tests and benchmarks: the caller's own headless context,
// current before the device starts and kept current throughout, at OpenGL ES 3. Installed where the
// player installs its own, before any device is created. Main thread.
void InstallHeadlessGLESPlatform();
