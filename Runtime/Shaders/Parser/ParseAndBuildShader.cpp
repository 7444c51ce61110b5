/*
 * Parses shader text and builds its run-time tree in one call, handing back the tree or null. The
 * parse tree goes out through parsed whether or not the build succeeds, and the caller destroys
 * it. A tree with no sub-shader is deleted here and reported as unsupported unless the text turned
 * fallback off.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

Corvan::RuntimeShader* ParseAndBuildShader(const char* text, size_t length, std::vector<int32_t>& dependencies,
                                           bool keepList, Corvan::ParserShader*& parsed, ShaderErrors& errors,
                                           int32_t renderer, Shader* shader)
{
    // Messages left from an earlier run would make the HasErrors test below refuse a good parse.
    errors.Clear();
    parsed = ParseShaderSource(text, length, renderer, errors);
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    Corvan::RuntimeShader* tree = BuildShaderFromParse(*parsed, dependencies, keepList, errors, shader);
    if (tree->GetSubShaderCount() != 0)
        return tree;
    MIREL_DELETE(tree, kMemShader);
    if (!parsed->fallbackOff)
    {
        const bool persistent = shader == nullptr || shader->IsPersistent();
        errors.Add(persistent ? "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                              : "Shader is not supported. Are you creating a fixed function shader using "
                                "Material(string) constructor?",
                   -1, true);
    }
    return nullptr;
}
