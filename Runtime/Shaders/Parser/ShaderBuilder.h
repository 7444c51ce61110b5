#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The shader builder: turns a parsed shader into its run-time tree.

class Shader;
class ShaderErrors;

namespace Corvan
{
class RuntimeShader;
class SubShader;
class Pass;
class PassState;
class Program;
class SubProgram;
struct ParserShader;
struct ParserSubShader;
class ParserPass;
class ParserGrabPass;
struct ParserState;
struct ParserSubProgram;
} // namespace Corvan

// Turns a parsed shader into its run-time tree: sub-shaders, passes and their state, stage
// programs with their variants, read from the shader's compiled sub-programs where the text names
// them by index. What the device cannot run is left out (other platforms' types, deferred-only
// passes without deferred shading, native-shadow variants without native shadow maps); a shader
// left with no sub-shader is refused. One build at a time, on the thread that loads the shader.
//
//   Corvan::ParserShader* parsed = nullptr;
//   Corvan::RuntimeShader* tree =
//       ParseAndBuildShader(text, length, dependencies, false, parsed, errors, renderer, shader);
//   Corvan::DestroyParserShader(parsed); // the caller's, built or not
//   if (tree != nullptr)
//       shader->SetRuntimeShader(tree);

// Parses and builds. `dependencies`: the ids of the shaders being loaded; with `keepList` use
// passes look shaders up there, otherwise the list is cleared and shaders found by name join it.
// Null when the parse reported an error or no sub-shader is left (with the warning that says so
// unless the text said Fallback Off); `parsed` is the parse tree or null. Named SubProgram blocks
// are kept by SubProgramMatchesRenderer.
Corvan::RuntimeShader* ParseAndBuildShader(const char* text, size_t length, std::vector<int32_t>& dependencies,
                                           bool keepList, Corvan::ParserShader*& parsed, ShaderErrors& errors,
                                           int32_t renderer, Shader* shader);

Corvan::RuntimeShader* BuildShaderFromParse(const Corvan::ParserShader& parsed, std::vector<int32_t>& dependencies,
                                            bool keepList, ShaderErrors& errors, Shader* shader);
// Null when a use pass adds no pass: the whole sub-shader goes.
Corvan::SubShader* BuildSubShaderFromParse(const Corvan::ParserSubShader& parsed, Corvan::RuntimeShader& tree,
                                           std::vector<int32_t>& dependencies, bool keepList, ShaderErrors& errors,
                                           Shader* shader);
// Null for a deferred-only pass on a device without deferred shading.
Corvan::Pass* BuildPassFromParse(const Corvan::ParserPass& parsed, const Corvan::RuntimeShader& tree, Shader* shader);
Corvan::Pass* BuildGrabPassFromParse(const Corvan::ParserGrabPass& parsed);
void BuildPassStateFromParse(const Corvan::ParserState& parsed, Corvan::Pass& pass, const Corvan::RuntimeShader& tree);
// The stage program of one slot with its variants; the caller holds the one reference.
Corvan::Program* BuildProgramFromParse(const std::vector<Corvan::ParserSubProgram*>& parsed, int32_t stage,
                                       int32_t gpuProgramId, Corvan::Pass& pass, Shader* shader);
// Null when the variant cannot be made on this device.
Corvan::SubProgram* CreateSubProgramFromParse(const Corvan::ParserSubProgram& parsed, Corvan::Pass& pass,
                                              Shader* shader);
