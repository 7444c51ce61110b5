#pragma once

// The player's platform for the OpenGL ES device: the shell's main context and present, and the
// platform layer's own blitter (RenderSurfaces.cpp). Graphics start-up (HostStartupGraphics)
// installs it before it creates the device. Main thread.
void InstallPlayerGLESPlatform();
