/*
 * Translates built-in shader parameter names to indices within four groups (per-draw matrices,
 * matrices, vectors and textures) and back. One constant array holds the main names, and its order
 * defines the indices. InitBuiltinParamNames copies each group into a shared list, adds the
 * aliases and sorts it; the Find functions search those lists and start the build themselves if
 * needed. The Get functions read the array directly, so they work without the lists.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The four groups in one array, each followed by an empty name.
const char* const kBuiltinNames[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "", "mirel_MatrixV",
    "glstate_matrix_projection", "mirel_MatrixVP", "_WorldToCamera", "_CameraToWorld", "_World2Shadow",
    "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "mirel_LightmapMatrix", "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
    "mirel_CameraProjection", "mirel_CameraInvProjection", "", "mirel_LightColor0", "mirel_LightColor1",
    "mirel_LightColor2", "mirel_LightColor3", "mirel_LightColor4", "mirel_LightColor5", "mirel_LightColor6",
    "mirel_LightColor7", "mirel_LightPosition0", "mirel_LightPosition1", "mirel_LightPosition2",
    "mirel_LightPosition3", "mirel_LightPosition4", "mirel_LightPosition5", "mirel_LightPosition6",
    "mirel_LightPosition7", "mirel_SpotDirection0", "mirel_SpotDirection1", "mirel_SpotDirection2",
    "mirel_SpotDirection3", "mirel_SpotDirection4", "mirel_SpotDirection5", "mirel_SpotDirection6",
    "mirel_SpotDirection7", "mirel_LightAtten0", "mirel_LightAtten1", "mirel_LightAtten2",
    "mirel_LightAtten3", "mirel_LightAtten4", "mirel_LightAtten5", "mirel_LightAtten6", "mirel_LightAtten7",
    "mirel_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "mirel_WorldTransformParams", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "mirel_OrthoParams", "_LightPositionRange", "mirel_Ambient", "mirel_LightmapFade",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData",
    "mirel_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar", "mirel_ShadowSplitSpheres0",
    "mirel_ShadowSplitSpheres1", "mirel_ShadowSplitSpheres2", "mirel_ShadowSplitSpheres3",
    "mirel_ShadowSplitSqRadii", "mirel_ShadowCascadeScales", "mirel_ShadowFadeCenterAndType", "mirel_LODFade",
    "mirel_LightmapST", "mirel_DynamicLightmapST", "mirel_SHAr", "mirel_SHAg", "mirel_SHAb", "mirel_SHBr",
    "mirel_SHBg", "mirel_SHBb", "mirel_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "mirel_DeltaTime",
    "mirel_4LightPosX0", "mirel_4LightPosY0", "mirel_4LightPosZ0", "mirel_4LightAtten0", "mirel_FogStart",
    "mirel_FogEnd", "mirel_FogDensity", "mirel_FogColor", "mirel_FogParams", "mirel_ColorSpaceGrey",
    "mirel_ColorSpaceDouble", "mirel_ColorSpaceLuminance", "mirel_NPOTScale", "mirel_CameraWorldClipPlanes0",
    "mirel_CameraWorldClipPlanes1", "mirel_CameraWorldClipPlanes2", "mirel_CameraWorldClipPlanes3",
    "mirel_CameraWorldClipPlanes4", "mirel_CameraWorldClipPlanes5", "mirel_AmbientSky",
    "mirel_AmbientEquator", "mirel_AmbientGround", "mirel_ColorSpaceDielectricSpec", "_PlanarReflection0",
    "_PlanarReflection1", "_PlanarReflection2", "_PlanarReflectionTangent0", "_PlanarReflectionTangent1",
    "_PlanarReflectionTangent2", "_PlanarReflectionBiTangent0", "_PlanarReflectionBiTangent1",
    "_PlanarReflectionBiTangent2", "mirel_SpecCube0_HDR", "mirel_SpecCube0_BoxMax", "mirel_SpecCube0_BoxMin",
    "mirel_SpecCube0_ProbePosition", "mirel_SpecCube1_HDR", "mirel_SpecCube1_BoxMax",
    "mirel_SpecCube1_BoxMin", "mirel_SpecCube1_ProbePosition", "mirel_BillboardNormal",
    "mirel_BillboardTangent", "mirel_BillboardCameraParams", "", "white", "black", "red", "gray", "grey",
    "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap", "mirel_Lightmap", "mirel_LightmapInd",
    "mirel_DynamicLightmap", "mirel_DynamicDirectionality", "mirel_DynamicNormal", "_DitherMaskLOD",
    "_DitherMaskLOD2D", "mirel_RandomRotation16", "mirel_NHxRoughness", "mirel_SpecCube0", "mirel_SpecCube1",
    "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2", "",
};
constexpr int kPerDrawMatrixStart = 0;
// Each start skips the previous group's names and its empty separator: six per-draw names and one
// separator put mirel_MatrixV at 7.
constexpr int kMatrixStart = kPerDrawMatrixStart + kBuiltinPerDrawMatrixCount + 1;
constexpr int kVectorStart = kMatrixStart + kBuiltinMatrixCount + 1;
constexpr int kTextureStart = kVectorStart + kBuiltinVectorCount + 1;
// Catches a name added or dropped without its count, but compares only the total: moving a name to
// another group means changing both counts.
static_assert(kTextureStart + kBuiltinTextureCount + 1 == sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]));

// A name and its index within its group. The lists use it for main names and aliases alike. The
// pointer is not owned; the names here are string literals, which live as long as the program.
struct NameAlias
{
    const char* name;
    int32_t index;
};

// Indices count from the start of the matrix group, where _World2Shadow is 5 and _World2Shadow3 is
// 8. Inserting a matrix name before them shifts these numbers, and no compile-time check notices.
const NameAlias kMatrixAliases[] = {
    {"mirel_World2Shadow", 5}, {"mirel_World2Shadow0", 5}, {"mirel_World2Shadow1", 6},
    {"mirel_World2Shadow2", 7}, {"mirel_World2Shadow3", 8},
};

// The vector group opens with four runs of eight: colours from 0, positions from 8, spot
// directions from 16 and attenuations from 24. So light 2's position is 8 + 2 = 10. These numbers
// must follow any reordering of the main array.
const NameAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},        {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},   {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

// The values index BuiltinNameLists::groups, so kGroupCount has to stay last.
enum BuiltinGroup
{
    kGroupPerDrawMatrix,
    kGroupMatrix,
    kGroupVector,
    kGroupTexture,
    kGroupCount,
};

struct BuiltinNameLists
{
    std::vector<NameAlias> groups[kGroupCount];
    bool built = false;
};

// A function-local static is constructed on the first call, so the lists exist even when a lookup
// runs during another file's static initialisation.
BuiltinNameLists& NameLists()
{
    static BuiltinNameLists s_Lists;
    return s_Lists;
}

// Stores the position within the group, not within the whole array: mirel_MatrixVP sits at 9 in
// the array but is entered as 2.
void AddGroup(std::vector<NameAlias>& list, int start, int count)
{
    for (int i = 0; i < count; ++i)
        list.push_back({kBuiltinNames[start + i], i});
}

// Compares whole names, case included, and gives -1 when the group has no such name. The name must
// not be null, since strcmp reads it.
int32_t Find(BuiltinGroup group, const char* name)
{
    // Lookups before start-up still answer.
    InitBuiltinParamNames();
    for (const NameAlias& entry : NameLists().groups[group])
        if (std::strcmp(entry.name, name) == 0)
            return entry.index;
    return -1;
}
} // namespace

// Repeated calls return at once; without that check a second call would append every name again.
void InitBuiltinParamNames()
{
    BuiltinNameLists& lists = NameLists();
    if (lists.built)
        return;
    lists.built = true;
    AddGroup(lists.groups[kGroupPerDrawMatrix], kPerDrawMatrixStart, kBuiltinPerDrawMatrixCount);
    AddGroup(lists.groups[kGroupMatrix], kMatrixStart, kBuiltinMatrixCount);
    lists.groups[kGroupMatrix].insert(lists.groups[kGroupMatrix].end(), std::begin(kMatrixAliases),
                                      std::end(kMatrixAliases));
    AddGroup(lists.groups[kGroupVector], kVectorStart, kBuiltinVectorCount);
    lists.groups[kGroupVector].insert(lists.groups[kGroupVector].end(), std::begin(kVectorAliases),
                                      std::end(kVectorAliases));
    AddGroup(lists.groups[kGroupTexture], kTextureStart, kBuiltinTextureCount);
    // The main names went in before the aliases, and a stable sort keeps that order between equal
    // names, so a main name would win over an alias spelled the same.
    for (std::vector<NameAlias>& list : lists.groups)
        std::stable_sort(list.begin(), list.end(),
                         [](const NameAlias& a, const NameAlias& b) { return std::strcmp(a.name, b.name) < 0; });
}

void CleanupBuiltinParamNames()
{
    BuiltinNameLists& lists = NameLists();
    // Swapping with an empty temporary frees the memory, which clear() would not do.
    for (std::vector<NameAlias>& list : lists.groups)
        std::vector<NameAlias>().swap(list);
    // Lets a later lookup build the lists again; left true, every search would run over empty
    // lists and return -1.
    lists.built = false;
}

// Searches this group alone, so mirel_MatrixVP, which belongs to the matrix group, gives -1 here.
int32_t FindPerDrawMatrixParam(const char* name)
{
    return Find(kGroupPerDrawMatrix, name);
}

int32_t FindMatrixParam(const char* name)
{
    return Find(kGroupMatrix, name);
}

// An alias gives the same index as the main name: glstate_light2_position and mirel_LightPosition2
// both give 10.
int32_t FindVectorParam(const char* name)
{
    return Find(kGroupVector, name);
}

int32_t FindTextureParam(const char* name)
{
    return Find(kGroupTexture, name);
}

// The index must lie within the group and is not checked, so a caller passing on a Find result has
// to rule out -1 first.
const char* GetPerDrawMatrixParamName(int32_t index)
{
    return kBuiltinNames[kPerDrawMatrixStart + index];
}

// Gives the main name even when the index came from an alias: mirel_World2Shadow3 is found as 8,
// and 7 + 8 = 15 holds _World2Shadow3.
const char* GetMatrixParamName(int32_t index)
{
    return kBuiltinNames[kMatrixStart + index];
}

const char* GetVectorParamName(int32_t index)
{
    return kBuiltinNames[kVectorStart + index];
}

const char* GetTextureParamName(int32_t index)
{
    return kBuiltinNames[kTextureStart + index];
}

// Files the binding under the name's own index, so _World2Object fills bindings[3] and a second
// call for it overwrites the first. An unknown name leaves the array untouched. The caller's array
// needs an element for each per-draw matrix, as the size in the parameter is not enforced.
bool SetPerDrawMatrixBinding(BuiltinMatrixParamBinding bindings[kBuiltinPerDrawMatrixCount], const char* name,
                             int32_t location, int32_t rows, int32_t columns, uint32_t blockKey)
{
    const int32_t index = FindPerDrawMatrixParam(name);
    if (index < 0)
        return false;
    // Rows and columns are narrowed to 16 bits, while the location keeps all 32.
    bindings[index] = {location, static_cast<int16_t>(rows), static_cast<int16_t>(columns), blockKey};
    return true;
}
