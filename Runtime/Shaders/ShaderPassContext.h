#pragma once

#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>

// What every pass application reads beside the material: the requested keywords and the global
// shader properties. The shader module keeps the global one; render loops copy it into their own
// and change their copy.
//
//   ShaderPassContext context;
//   context.CopyFrom(GetGlobalShaderPassContext());
//   context.keywords.Enable(kShaderKeywordFogLinear);
//   pass->Apply(0, &materialProperties, context, shader);
struct ShaderPassContext
{
    ShaderPassContext()
        : properties(kMemShader)
    {
    }
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    // Takes the value, the keywords and the properties; the stencil permission stays this
    // context's, since it belongs to the loop that owns the stencil buffer.
    void CopyFrom(const ShaderPassContext& other)
    {
        userValue = other.userValue;
        keywords = other.keywords;
        properties.CopyFrom(other.properties);
    }

    // Carried along for the loop that made the context; pass application does not read it.
    int32_t userValue = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    // Cleared by camera loops while they own the stencil buffer: passes then hand the device
    // their reference value only.
    bool stencilStateAllowed = true;
};
