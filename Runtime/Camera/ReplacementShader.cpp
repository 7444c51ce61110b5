/*
 * Chooses a sub-shader index by testing the cases in order: no replacement, no tag, then the tag
 * search, so a tag is looked up only with a non-negative id.
 */
#include "Runtime/Camera/ReplacementShader.h"

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

int32_t GetReplacementSubshaderIndex(const Shader& shader, const Shader* replacement, int32_t tagID, int32_t tagValue)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        const Corvan::RuntimeShader* tree = shader.GetRuntimeShader();
        tagValue = tree != nullptr ? tree->GetTag(tagID, true) : -1;
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTag(tagID, tagValue);
}
