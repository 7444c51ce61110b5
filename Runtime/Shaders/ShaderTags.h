#pragma once

#include "Runtime/Core/Memory/LabelStlAllocator.h"

#include <cstdint>
#include <functional>
#include <map>

// Shader tags: the name = value pairs of sub-shaders and passes. Names and values share one id
// space in one global registry (case-insensitive, stored as first written, ids dense from 0 and
// never reused), so shaders look tags up by number. Also the render-queue names and the light
// modes of passes with the render path of each.
//
//   const int32_t renderType = ShaderTagNameToID("RenderType"); // 12 for the first new name
//   int32_t queue = 2000;
//   ParseRenderQueue("Transparent+1", queue);                    // 3001
//
// Any thread may look names up and register new ones: shaders parse on the loading thread while
// materials set their tags on the main thread. Known names only read.

// The built-in tag ids, registered first at start-up.
enum BuiltinShaderTag : int32_t
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kBuiltinShaderTagCount = 12,
};

// The tags of a sub-shader or pass: tag-name id to value id.
using ShaderTagMap =
    std::map<int32_t, int32_t, std::less<int32_t>, LabelStlAllocator<std::pair<const int32_t, int32_t>, kMemShader>>;

// The id of a tag name or value (case-insensitive), registered when new.
int32_t ShaderTagNameToID(const char* name);
// The name of an id as first registered, or "<unknown tag>". Stays valid until shutdown.
const char* ShaderTagIDToName(int32_t id);

// A render-queue text: a queue name (any case), optionally followed by a signed number added to
// its value ("Geometry+1" is 2001). Writes queue only on success; false for no known name and for
// a result outside int32.
bool ParseRenderQueue(const char* text, int32_t& queue);

// The light mode of a pass, from its LIGHTMODE tag.
enum ShaderLightMode : int32_t
{
    kShaderLightModeAlways = 0,
    kShaderLightModeVertex = 1,
    kShaderLightModeVertexLM = 2,
    kShaderLightModeVertexLMRGBM = 3,
    kShaderLightModeForwardBase = 4,
    kShaderLightModeForwardAdd = 5,
    kShaderLightModePrepassBase = 6,
    kShaderLightModePrepassFinal = 7,
    kShaderLightModeShadowCaster = 8,
    kShaderLightModeShadowCollector = 9,
    kShaderLightModeDeferred = 10,
    kShaderLightModeMeta = 11,
    kShaderLightModeCount = 12,
};

// The render paths: the bits of a sub-shader's render-path mask and a shader's per-path slots.
enum ShaderRenderPath : int32_t
{
    kShaderRenderPathVertex = 0,
    kShaderRenderPathVertexLightmaps = 1,
    kShaderRenderPathForward = 2,
    kShaderRenderPathPrepass = 3,
    kShaderRenderPathDeferred = 4,
    kShaderRenderPathNone = 5, // the pass belongs to no render path
};

// The render path of each light mode.
extern const int32_t kShaderLightModeRenderPaths[kShaderLightModeCount];

// A pass's light mode and its soft-vegetation requirement, from its LIGHTMODE and REQUIREOPTIONS
// tags. An unknown light-mode name logs "Invalid lightMode: " with the name and gives ALWAYS.
void ComputeShaderLightMode(const ShaderTagMap& tags, int32_t& lightMode, bool& requiresSoftVegetation);

// The registry from the shader module's start-up to its shutdown: the twelve built-in names first.
// A lookup before start-up makes the registry with them.
void InitializeBuiltinShaderTags();
void DestroyShaderTags();
