#pragma once

// The light cameras of a shadow map job: a directional light's cascades in one atlas (stable or
// close fit, snapped to whole texels), the casters' cascade masks, a spot light's perspective view
// and a point light's six cube faces.

#include "Runtime/Math/Matrix4x4.h"

class ShadowMapJobHeader;

// Maps clip space to texture space: x, y and z halved and moved by a half.
Matrix4x4f GetShadowTextureScaleBias();

// Everything below by the job's light type; the second half of the fitting job, on its worker.
void ComputeShadowProjections(ShadowMapJobHeader& job);
// The atlas layout, each cascade's light camera and matrices, the caster masks, and the atlas
// matrices (an invalid cascade takes the lowest valid cascade's).
void ComputeDirectionalShadowCascades(ShadowMapJobHeader& job);
// Each caster's cascades: all of them, less those whose sphere it misses (stable fit) and, with
// more than one cascade, those whose slice's caster planes it lies outside of.
void ComputeCasterCascadeMasks(ShadowMapJobHeader& job);
void ComputeSpotShadowProjection(ShadowMapJobHeader& job);
void ComputeCubeShadowProjections(ShadowMapJobHeader& job);
