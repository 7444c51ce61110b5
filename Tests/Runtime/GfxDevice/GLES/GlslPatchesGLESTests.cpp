#include "Runtime/GfxDevice/GLES/Shaders/GlslPatchesGLES.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kDirectives = "#version 300 es\n#extension GL_EXT_a : enable\n#extension GL_EXT_b : require\n";

// Concatenation without temporaries of std::string operator+.
std::string Join(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    for (std::string_view part : parts)
        joined.append(part);
    return joined;
}

bool Binds(const GlslAttributePlan& plan, const std::string& name, int32_t location)
{
    for (const auto& binding : plan.bindings)
        if (binding.first == name)
            return binding.second == location;
    return false;
}
bool Named(const GlslAttributePlan& plan, const std::string& name)
{
    for (const auto& binding : plan.bindings)
        if (binding.first == name)
            return true;
    return false;
}
} // namespace

TEST(GlslPatches, HeaderEndsAtTheFirstLineThatIsNoDirective)
{
    const std::pair<std::string, size_t> cases[] = {
        {"", 0},
        {"void main(){}", 0},
        {" \t\n#version 100\n  body", 18},   // blanks before the body belong to the header
        {"#version 100", 12},          // only directives: the body is empty
        {"#a\r#b\r\nx", 7},            // carriage returns end lines too
        {"\v\f#x\nprecision", 5},
    };
    for (const auto& [text, header] : cases)
        EXPECT_EQ(FindGlslDirectiveHeaderEnd(text), header) << text;
}

// The precision line lands after the version and extension lines; a text already declaring a
// precision anywhere, even in a comment, gets none; Adreno puts its define before the line.
TEST(GlslPatches, FragmentPrecisionAfterTheDirectives)
{
    const std::string body = "void main() { gl_FragColor = vec4(1.0); }\n";
    const std::string text = Join({kDirectives, body});
    EXPECT_EQ(PatchFragmentPrecision(text, 2, true, false), Join({kDirectives, "precision highp float;\n", body}));
    EXPECT_EQ(PatchFragmentPrecision(text, 1, false, false),
              Join({kDirectives, "precision mediump float;\n", body}));
    EXPECT_EQ(PatchFragmentPrecision(text, 4, false, true),
              Join({kDirectives, "#define MIREL_ADRENO_ES3 1\nprecision mediump float;\n", body}));
    const std::string commented = Join({"// precision mediump float\n", body});
    EXPECT_EQ(PatchFragmentPrecision(commented, 2, true, false), commented);
    // Desktop and unknown levels compile the text as it is, Adreno or not.
    EXPECT_EQ(PatchFragmentPrecision(text, 6, true, true), text);
    EXPECT_EQ(PatchFragmentPrecision(text, 0, true, true), text);
    // Only directives: the inserted lines end the text.
    EXPECT_EQ(PatchFragmentPrecision("#version 100\n", 1, true, true),
              "#version 100\n#define MIREL_ADRENO_ES3 1\nprecision highp float;\n");
    EXPECT_EQ(InsertAdrenoDefine(text, false), text);
}

TEST(GlslPatches, AttributeNamesBindTheirRowsLocations)
{
    const GlslAttributePlan plan = PlanGlslAttributeBindings(
        "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord4;\nin vec4 in_TEXCOORD0;\n"
        "attribute vec4 _gles_unused__;\n",
        11);
    EXPECT_TRUE(Binds(plan, "_glesVertex", 0));
    EXPECT_TRUE(Binds(plan, "_glesMultiTexCoord4", 7));
    EXPECT_TRUE(Binds(plan, "in_TEXCOORD0", 3));
    EXPECT_FALSE(Named(plan, "_gles_unused__"));
    EXPECT_EQ(plan.channels[0], 0);
    EXPECT_EQ(plan.channels[4], 3);
    EXPECT_EQ(plan.channels[8], -1) << "texcoord 4 feeds no shader channel";
    EXPECT_FALSE(plan.tooManyAttributes);

    // A location at the limit stops the pass: later names stay unbound.
    const GlslAttributePlan limited =
        PlanGlslAttributeBindings("_glesVertex _glesMultiTexCoord4 _glesMultiTexCoord7", 7);
    EXPECT_TRUE(limited.tooManyAttributes);
    EXPECT_TRUE(Named(limited, "_glesVertex"));
    EXPECT_FALSE(Named(limited, "_glesMultiTexCoord4"));
    EXPECT_FALSE(Named(limited, "_glesMultiTexCoord7"));
}

TEST(GlslPatches, TangentNeedsTwoMentionsAndAFreeComponent)
{
    EXPECT_FALSE(Named(PlanGlslAttributeBindings("attribute vec4 _glesTANGENT;", 11), "_glesTANGENT"));
    const GlslAttributePlan legacy = PlanGlslAttributeBindings("attribute vec4 _glesTANGENT; // TANGENT", 11);
    EXPECT_TRUE(Binds(legacy, "_glesTANGENT", 5));
    EXPECT_EQ(legacy.channels[6], 7);
    // Component 6 taken by texcoord 2: the tangent goes to 7, location 6.
    const GlslAttributePlan modern =
        PlanGlslAttributeBindings("in vec4 in_TANGENT0; in vec4 in_TEXCOORD2; // TANGENT", 11);
    EXPECT_TRUE(Binds(modern, "in_TANGENT0", 6));
    EXPECT_TRUE(Binds(PlanGlslAttributeBindings("INTERNALTESSPOS", 11), "_glesInternalTessPos", 0));
    EXPECT_TRUE(Binds(PlanGlslAttributeBindings("in_INTERNALTESSPOS0", 11), "in_INTERNALTESSPOS0", 0));
}
