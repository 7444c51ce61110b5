/*
 * Pins the fixed indices behind built-in shader parameter names and the mapping of vertex input
 * names to channels. Names are looked up per group (matrices, vectors, textures, per-draw
 * matrices), and an unknown name gives -1. The index found in the per-draw group is also the slot
 * that a binding fills in the caller's array. Changing the order of a name table shows up here as
 * a changed number.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuiltinShaderParamNamesTests, NamesAndAliasesFindTheirIndices)
{
    InitBuiltinParamNames();
    // A second initialisation must leave the tables usable and the indices unchanged.
    InitBuiltinParamNames();
    struct Case
    {
        // A pointer to the group's lookup lets one table of cases cover all four groups.
        int32_t (*find)(const char*);
        const char* name;
        int32_t expected;
    };
    // An alias shares its target's index: "_World2Shadow" and "mirel_World2Shadow0" are both 5,
    // and number 3 of that array is 5 + 3 = 8. Lookups are case-sensitive, so "_projectionparams"
    // is unknown. A name counts only within its own group: "mirel_MatrixV" is matrix 0 but no
    // per-draw matrix.
    const Case cases[] = {
        {FindMatrixParam, "mirel_World2Shadow0", 5},
        {FindMatrixParam, "_World2Shadow", 5},
        {FindMatrixParam, "mirel_World2Shadow3", 8},
        {FindMatrixParam, "glstate_matrix_projection", kBuiltinMatrixProjection},
        {FindMatrixParam, "mirel_CameraInvProjection", 16},
        {FindVectorParam, "glstate_light2_position", 10},
        {FindVectorParam, "glstate_light3_spotDirection", 19},
        {FindVectorParam, "_ProjectionParams", kBuiltinVectorProjectionParams},
        {FindVectorParam, "_projectionparams", -1},
        {FindVectorParam, "mirel_LODFade", kBuiltinVectorLODFade},
        {FindVectorParam, "mirel_CameraWorldClipPlanes0", 88},
        {FindVectorParam, "mirel_BillboardCameraParams", 117},
        {FindVectorParam, "", -1},
        {FindTextureParam, "white", 0},
        {FindTextureParam, "_PlanarReflectionTex2", 23},
        {FindTextureParam, "_MainTex", -1},
        {FindPerDrawMatrixParam, "_World2Object", 3},
        {FindPerDrawMatrixParam, "mirel_MatrixV", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.find(c.name), c.expected) << c.name;

    EXPECT_STREQ(GetVectorParamName(60), "mirel_LODFade");
    EXPECT_STREQ(GetMatrixParamName(0), "mirel_MatrixV");
    EXPECT_STREQ(GetPerDrawMatrixParamName(5), "glstate_matrix_invtrans_modelview0");
    EXPECT_STREQ(GetTextureParamName(8), "blackCube");
    // Every name of a group finds its own index.
    for (int32_t i = 0; i < kBuiltinVectorCount; ++i)
        EXPECT_EQ(FindVectorParam(GetVectorParamName(i)), i) << i;
}

TEST(BuiltinShaderParamNamesTests, PerDrawMatrixBindings)
{
    BuiltinMatrixParamBinding bindings[kBuiltinPerDrawMatrixCount];
    EXPECT_TRUE(SetPerDrawMatrixBinding(bindings, "_World2Object", 12, 4, 4, 0x00400002u));
    EXPECT_EQ(bindings[3].location, 12);
    EXPECT_EQ(bindings[3].rows, 4);
    EXPECT_EQ(bindings[3].blockKey, 0x00400002u);
    EXPECT_FALSE(SetPerDrawMatrixBinding(bindings, "mirel_MatrixV", 7, 4, 4, 0));
    // The refused name must leave the array alone; location 7 was passed only in that call, so
    // finding it would betray a write.
    for (const BuiltinMatrixParamBinding& binding : bindings)
        EXPECT_NE(binding.location, 7);
}

TEST(BuiltinShaderParamNamesTests, ChannelNamesAndBindings)
{
    struct Case
    {
        const char* name;
        int32_t channel;
    };
    // Unlike parameter names, channel names ignore case. The texture coordinates run from
    // "texcoord" at 3 to "TexCoord3" at 6; "TEXCOORD0" is not another spelling of the first.
    const Case cases[] = {{"color", 2},     {"VERTEX", 0},       {"texcoord", 3}, {"TexCoord3", 6},
                          {"TANGENT", 7},   {"TEXCOORD0", -1},   {"", -1},        {"TEXCOORD4", -1},
                          {"a_rather_long_input_name", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetShaderChannelFromName(c.name), c.channel) << c.name;

    ShaderChannelBindings bindings;
    EXPECT_EQ(bindings.inputMask, 0u);
    EXPECT_EQ(bindings.channels[27], -1);
    bindings.Bind(kShaderChannelNormal, 4);
    // A location of -1 records the channel in channelMask but takes no input, so inputMask keeps
    // only bit 4 from the normal.
    bindings.Bind(kShaderChannelColor, -1);
    EXPECT_EQ(bindings.inputMask, 1u << 4);
    EXPECT_EQ(bindings.channelMask, (1u << kShaderChannelNormal) | (1u << kShaderChannelColor));
    // The array is indexed by input location and holds the channel, not the other way round.
    EXPECT_EQ(bindings.channels[4], kShaderChannelNormal);
}
