#pragma once

// What the objects that receive a light's shadow read: the cascade constants in the device's
// built-in values, the shadow strength and fade data, and the screen-space collection of a
// directional light's cascaded map into a screen-sized "Screenspace ShadowMap".

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Camera;
class RenderTexture;
class ShaderKeywordSet;
struct ActiveLight;
struct ShaderPassContext;

// "_LightSplitsNear" and "_LightSplitsFar" from the five split distances, the four cascade spheres
// (centre, radius^2) with their squared radii, "mirel_ShadowCascadeScales" (1 and each cascade's
// scale against the first), world-to-shadow matrices 1-3 (matrix 0 is the render loop's), and
// "SHADOWS_SINGLE_CASCADE" for fewer than two cascades.
void SetCascadeShadowConstants(const Matrix4x4f cascadeMatrices[4], int32_t cascadeCount, const float splitDistances[5],
                               const float cascadeSpheres[4][4], ShaderKeywordSet& keywords);

// (1 - strength, far / shadowDistance, fadeScale, fadeBias): distance * fadeScale + fadeBias runs
// from 0 at fadeRadius - 0.2 shadowDistance to 1 at fadeRadius. Without a fade radius (0 or
// less): (1 - strength, +infinity, 0, 1).
void ComputeLightShadowData(float cameraFar, float out[4], float strength, float shadowDistance, float fadeRadius);

// The camera's shadow distance (its far plane or the quality level's, the smaller), the fade
// radius and (centre, type): the camera position and that distance, or the stable-fit sphere's
// centre and radius with type 1.
void ComputeShadowFadeCenterAndType(const Camera& camera, float out[4], float& shadowDistance, float& fadeRadius);

// The pass of the collection shader: 0, or for soft shadows (enabled, shader level 30 or more)
// the pass tagged "ShadowmapFilter" = "PCF_5x5" when that is pass 1 or later.
int32_t SelectScreenSpaceShadowPass(int32_t shadowType, int32_t shaderLevel, bool softEnabled, int32_t pcfPassIndex);

// Destroys the collection material (made on first use, kept by instance id); the next collection
// makes it again.
void ReleaseScreenSpaceShadowMaterial();

// Collects the light's shadow map into a screen-sized texture with "Hidden/Internal-PrePassCollectShadows"
// and gives the shadow map back to the pool (not in stereo); the keywords then are the
// screen-space ones for the receivers. Null, with the map kept and the keywords untouched, when
// the collection shader or the texture is missing.
RenderTexture* RenderScreenSpaceShadows(Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                        int32_t shadowType, ShaderPassContext& context);
