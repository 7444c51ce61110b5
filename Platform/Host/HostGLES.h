#pragma once

// The OpenGL ES 3 entry points and the extension names the shell's surfaces use. Every GL call
// of the player goes to the context that the host layer made current (HostGraphics.h).
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
