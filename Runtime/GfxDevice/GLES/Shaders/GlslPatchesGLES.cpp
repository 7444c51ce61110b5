/*
 * Edits and searches GLSL as plain text, without parsing it, so matches inside comments count. The
 * patch functions insert lines just behind the leading directives, which
 * FindGlslDirectiveHeaderEnd locates. PlanGlslAttributeBindings looks for known attribute names
 * and gives each a fixed location; its `channels` array is indexed by row of kRows, not by
 * location.
 */
#include "Runtime/GfxDevice/GLES/Shaders/GlslPatchesGLES.h"

#include <algorithm>
#include <cstring>

namespace
{
// Shader channels: 0 vertex, 1 normal, 2 colour, 3-6 texcoord 0-3, 7 tangent.
constexpr GlslAttributeRow kRows[kGlslAttributeRowCount] = {
    {"_glesVertex", "in_POSITION0", 0, 0},
    {"_glesColor", "in_COLOR0", 1, 2},
    {"_glesNormal", "in_NORMAL0", 2, 1},
    {"_gles_unused__", "_gles_unused__", -1, -1},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, 3},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, 4},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, 5},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, 6},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, -1},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, -1},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, -1},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, -1},
};
constexpr int32_t kTangentChannel = 7;

bool IsGlslSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}
} // namespace

// `index` must lie in 0 to kGlslAttributeRowCount - 1; the reference stays valid for the whole
// run.
const GlslAttributeRow& GetGlslAttributeRow(int index)
{
    return kRows[index];
}

// Skips whitespace and whole `#` lines and stops at the first other character, a comment included.
// "#version 300 es\nin vec4 a;" gives 16, the index of "in". `#version` and `#extension` lines
// have to stay ahead of inserted code.
size_t FindGlslDirectiveHeaderEnd(std::string_view text)
{
    size_t at = 0;
    while (at < text.size())
    {
        if (IsGlslSpace(text[at]))
        {
            ++at;
            continue;
        }
        if (text[at] != '#')
            break;
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
    }
    return at;
}

std::string InsertAdrenoDefine(std::string_view text, bool isAdreno)
{
    if (!isAdreno)
        return std::string(text);
    const size_t header = FindGlslDirectiveHeaderEnd(text);
    std::string patched;
    patched.reserve(text.size() + 32);
    patched.append(text.substr(0, header));
    patched.append("#define MIREL_ADRENO_ES3 1\n");
    patched.append(text.substr(header));
    return patched;
}

std::string PatchFragmentPrecision(std::string_view text, int32_t level, bool hasFragmentHighp, bool isAdreno)
{
    // Other levels get the text back unchanged, without the Adreno define too.
    if (level < 1 || level > 4)
        return std::string(text);
    const size_t header = FindGlslDirectiveHeaderEnd(text);
    // Fragment shaders in GLSL ES have no default float precision, so one is added when neither
    // spelling is found.
    const bool declared = Contains(text, "precision highp float") || Contains(text, "precision mediump float");
    std::string patched;
    patched.reserve(text.size() + 32);
    patched.append(text.substr(0, header));
    if (!declared)
        patched.append(hasFragmentHighp ? "precision highp float;\n" : "precision mediump float;\n");
    patched.append(text.substr(header));
    // The header is searched again in the patched text, so the define lands above an inserted
    // precision line.
    return InsertAdrenoDefine(patched, isAdreno);
}

GlslAttributePlan::GlslAttributePlan()
{
    // Channel 0 is a real channel, so -1 has to mark components that nothing feeds.
    std::fill(std::begin(channels), std::end(channels), int8_t(-1));
}

GlslAttributePlan PlanGlslAttributeBindings(std::string_view source, int32_t maxVertexAttributes)
{
    GlslAttributePlan plan;
    const int32_t limit = std::min(maxVertexAttributes, 11);
    for (int i = 0; i < kGlslAttributeRowCount && !plan.tooManyAttributes; ++i)
    {
        const GlslAttributeRow& row = kRows[i];
        for (const char* name : {row.legacyName, row.modernName})
        {
            if (!Contains(source, name))
                continue;
            // With a maximum of 8, "_glesMultiTexCoord5" at location 8 ends the whole search;
            // bindings found before it stay in the plan.
            if (row.location >= limit)
            {
                plan.tooManyAttributes = true;
                break;
            }
            // The unused row has no location: nothing to bind.
            if (row.location < 0)
                continue;
            plan.bindings.emplace_back(name, row.location);
            if (row.channel >= 0)
                plan.channels[i] = int8_t(row.channel);
        }
    }
    if (Contains(source, "INTERNALTESSPOS"))
    {
        plan.channels[0] = 0;
        plan.bindings.emplace_back(Contains(source, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0"
                                                                           : "_glesInternalTessPos",
                                   0);
    }
    // A single mention, such as a declaration that is not used, reserves nothing; the second one
    // triggers the binding.
    const size_t tangent = source.find("TANGENT");
    if (tangent != std::string_view::npos && source.find("TANGENT", tangent + 1) != std::string_view::npos)
    {
        // From row 4 on, location is component - 1, and the tangent keeps to that. With texcoords
        // 0 to 2 in use, components 4 to 6 are taken, so it gets component 7 and location 6.
        for (int component = 6; component <= 26; ++component)
            if (plan.channels[component] < 0)
            {
                plan.channels[component] = int8_t(kTangentChannel);
                plan.bindings.emplace_back(Contains(source, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT",
                                           component - 1);
                break;
            }
    }
    return plan;
}
