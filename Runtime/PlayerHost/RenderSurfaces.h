#pragma once

// The player's platform for the OpenGL ES device: the shell's main context and present, and the
// platform layer's own blitter (RenderSurfaces.cpp). Graphics start-up (HostStartupGraphics)
// installs it before it creates the device. Main thread.
void InstallPlayerGLESPlatform();
// The player's platform for the Metal device: the shell's bundle, device, main command queue,
// main display surfaces, frame start and present, installed before the device is made when the
// shell selected Metal. The copy source goes before the device, the hooks after it. Main thread.
void InstallPlayerMetalPlatform();
void ReleasePlayerMetalCopySource();
void RemovePlayerMetalPlatform();
