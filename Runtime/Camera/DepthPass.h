#pragma once

#include "Runtime/Camera/RenderObjectEntry.h"
#include "Runtime/Camera/ReplacementShader.h"
#include "Runtime/Core/Containers/DynamicArray.h"

struct ShaderPassContext;
struct VisibleNode;

// Draws the shadow-caster passes of the visible nodes, or of a render-object list, into the
// active target (the camera's depth texture).
void RenderDepthPassFromNodes(const dynamic_array<VisibleNode>& nodes, const ReplacementShaderInfo& replacement,
                              bool splitBatches, ShaderPassContext& context);
void RenderDepthPassFromList(const RenderObjectList& list, const ReplacementShaderInfo& replacement,
                             bool splitBatches, ShaderPassContext& context);
