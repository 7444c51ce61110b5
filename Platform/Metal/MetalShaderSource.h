#pragma once

// The layer's shader dialect, what `newLibraryWithSource:options:error:` accepts: GLSL 450
// sections, each headed by a line
//   #pragma function <name> <stage>        stage: vertex | fragment
// and running to the next such line. A section is GLSL 450 without its `#version` line (the
// compiler adds it, with a `#line` so that messages count lines of the whole source); its entry
// point is `main`, and the library answers `newFunctionWithName:` with the section's name.
// Bindings, for every section:
//   set 0, binding 0: the vertex stage's buffer 0 (its uniform block, std140);
//   set 0, binding 1: the fragment stage's buffer 0;
//   set 1, binding i: the vertex stage's texture i with sampler i (a combined sampler);
//   set 2, binding i: the fragment stage's texture i with sampler i (i < 16);
//   vertex attribute i at location i; vertex buffer index n (1-5, or 0 with no uniform block)
//   feeds the descriptor's layout n.
// Positions are in the phone's clip space (y up, depth 0..1); the layer flips the viewport.
// Anything before the first section may only be blank lines and // comments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace MirelMetal
{
enum class ShaderStage : uint8_t
{
    kVertex,
    kFragment,
};

struct ShaderSection
{
    std::string function;
    ShaderStage stage = ShaderStage::kVertex;
    // The section's text after its pragma line, a view into the source read.
    std::string_view body;
    // The source line (from 1) that the body starts on.
    uint32_t firstLine = 1;
};

inline constexpr size_t kMaxShaderSourceBytes = 4u << 20;
inline constexpr size_t kMaxShaderSections = 64;
inline constexpr size_t kMaxShaderFunctionName = 128;

// Splits a source into its sections. False with *error set (naming the line, and the section
// where there is one) for: a source over kMaxShaderSourceBytes or without a section, text before
// the first section, a pragma without a name or with an unknown stage or extra words, a name that
// is not an identifier or is longer than kMaxShaderFunctionName, a name used twice, a section
// without code, more than kMaxShaderSections sections, a NUL byte; *sections is then empty.
bool ReadShaderSource(std::string_view source, std::vector<ShaderSection>* sections, std::string* error);

// The section as one GLSL 450 text for the compiler.
std::string ShaderSectionText(const ShaderSection& section);

const char* ShaderStageName(ShaderStage stage);
} // namespace MirelMetal
