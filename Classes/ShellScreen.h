#pragma once

// The shell's answers to the engine's screen questions (Platform/Host/HostScreen.h): the main
// view's size in pixels (the window's, or the headless display's), the screen's density, the
// orientation the view renders for, the idle timer (the window system's screen saver follows it),
// and the engine's orientation requests, which the shell applies at its next rotation. Installed
// at launch, removed at termination. Main thread.
#include <cstdint>

void InstallShellScreen();
void RemoveShellScreen();

// The orientation the engine last asked for (0: none yet).
int32_t GetShellRequestedOrientation();
