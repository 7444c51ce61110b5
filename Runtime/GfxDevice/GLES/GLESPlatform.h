#pragma once

// What the OpenGL ES device needs from the platform it runs on: the contexts the shell made, and
// the present. The player's platform layer provides these (Runtime/Player/RenderSurfaces.cpp).
// Main thread only.
namespace Mirel::Host
{
class GLContext;
}

// Remembers the shell's main context, lets the shell build its main screen's drawing objects and
// makes the main display's context current. False when the shell has no main context.
bool GLESPlatformInit();
void GLESPlatformShutdown();
// Makes the main display's context current again; always true.
bool GLESMakeMainContextCurrent();
void GLESClearCurrentContext();
Mirel::Host::GLContext* GLESCurrentContext();
Mirel::Host::GLContext* GLESMainContext();
// The context is never lost on this platform: valid, and a lost-query that reports nothing lost.
bool GLESIsValidState();
bool GLESQueryContextLost(bool* lost);
// Hands the frame's statistics to the shell, which presents.
void GLESPresent();
