#pragma once

// Text rewrites applied to a shader asset's GLSL before it is compiled, and the scan that finds
// which vertex attribute names a vertex source uses. Pure functions over text: no GL, any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Length of the leading run of white space and whole "#" directive lines; what follows is the
// body.
size_t FindGlslDirectiveHeaderEnd(std::string_view text);

// Header, then "#define MIREL_ADRENO_ES3 1\n", then body; unchanged when not on Adreno.
std::string InsertAdrenoDefine(std::string_view text, bool isAdreno);

// On levels 1 to 4: a default float precision after the directives when the text declares none,
// then the Adreno define. Other levels get the text unchanged.
std::string PatchFragmentPrecision(std::string_view text, int32_t level, bool hasFragmentHighp, bool isAdreno);

constexpr int kGlslVertexComponentCount = 28;

// The attribute locations a vertex source needs bound, and which shader channel feeds which
// vertex component.
struct GlslAttributePlan
{
    std::vector<std::pair<std::string, int32_t>> bindings;
    // Shader channel per vertex component; -1 none.
    int8_t channels[kGlslVertexComponentCount];
    // A name needed a location at or above the limit; names after it were not bound.
    bool tooManyAttributes = false;

    GlslAttributePlan();
};

GlslAttributePlan PlanGlslAttributeBindings(std::string_view vertexSource, int32_t maxVertexAttributes);

// The fixed attribute rows: legacy and modern names, location (-1 none) and shader channel (-1
// none). Row i is vertex component i.
struct GlslAttributeRow
{
    const char* legacyName;
    const char* modernName;
    int32_t location;
    int32_t channel;
};
constexpr int kGlslAttributeRowCount = 12;
const GlslAttributeRow& GetGlslAttributeRow(int index);
