#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DepthPass.h"
#include "Runtime/Camera/ReplacementPass.h"

// The depth and replacement passes draw nothing until their own files take their place.

void RenderDepthPassFromNodes(const dynamic_array<VisibleNode>&, const ReplacementShaderInfo&, bool,
                              ShaderPassContext&)
{
}

void RenderDepthPassFromList(const RenderObjectList&, const ReplacementShaderInfo&, bool, ShaderPassContext&)
{
}

void RenderReplacementPassFromNodes(const dynamic_array<VisibleNode>&, Shader*, const char*, ShaderPassContext&)
{
}

void RenderReplacementPassFromList(const RenderObjectList&, Shader*, const char*, ShaderPassContext&)
{
}
