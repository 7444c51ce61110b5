#pragma once

#include <cstdint>

// The shadow shader keywords of a pass for one light, and whether soft shadows are on.

class ShaderKeywordSet;

// The shadow keywords of a pass context for one light: "SHADOWS_SOFT" for soft shadows when
// allowed, "SHADOWS_SPLIT_SPHERES" for a shadowed directional light when the quality level fits
// cascades by spheres, then "SHADOWS_SCREEN" (screen-space collection), "SHADOWS_CUBE" (point
// light) or "SHADOWS_DEPTH", with "SHADOWS_NATIVE" where the device compares depth natively.
// lightType: 0 spot, 1 directional, 2 point; shadowType: 0 none, 1 hard, 2 soft.
void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, bool screen,
                       bool softAllowed);
// Every shadow keyword off and "SHADOWS_OFF" on.
void SetShadowsOffKeyword(ShaderKeywordSet& keywords);
// The device supports soft shadows, and the quality level asks for them (shadows 2) within a
// shadow distance above 0.
bool SoftShadowsEnabled();
