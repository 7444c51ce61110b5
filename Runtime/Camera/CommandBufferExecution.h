// Running a recorded command buffer: the cameras' side of the rendering commands whose record
// (Runtime/Graphics/RenderingCommandBuffer.h) cameras and lights hold.
#pragma once

#include "Runtime/Graphics/RenderingCommandBuffer.h"

class Texture;
struct ShaderPassContext;

// Runs every command of the buffer in order against the context. Execution saves the device's
// matrices, the active targets and the context's stencil permission and puts back what the commands
// changed; global values the commands set stay. An empty stream does nothing at all. Main thread.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context);

// The texture a target of the buffer names (null is a valid answer: the back buffer or none); the
// built-in types are the camera rendering now. False, with a warning once per text naming the use,
// for a missing built-in or temporary texture.
bool ResolveCommandBufferTarget(const RenderingCommandBuffer& buffer, const RenderTargetIdentifier& target,
                                const char* use, Texture*& texture);
