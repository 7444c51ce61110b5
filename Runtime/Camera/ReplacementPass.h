#pragma once

#include "Runtime/Camera/RenderObjectEntry.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Shader;
struct ShaderPassContext;
struct VisibleNode;

// Draws the visible nodes, or a render-object list, with a replacement shader chosen by a tag.
void RenderReplacementPassFromNodes(const dynamic_array<VisibleNode>& nodes, Shader* shader, const char* tagName,
                                    ShaderPassContext& context);
void RenderReplacementPassFromList(const RenderObjectList& list, Shader* shader, const char* tagName,
                                   ShaderPassContext& context);
