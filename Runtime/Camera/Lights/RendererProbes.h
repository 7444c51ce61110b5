#pragma once

#include <cstdint>

// The light-probe lighting of a renderer, as the render loops pick it.

class BaseRenderer;
struct AABB;
struct SphericalHarmonicsL2;
struct VisibleNode;

// A renderer's light-probe harmonics, as the render loops pick them for each drawn renderer. Main
// thread (the loops' drawing thread).

// Lightmap indices at or above this are markers: the renderer is not lightmapped.
constexpr uint16_t kFirstLightmapMarkerIndex = 0xFFFE;

// True when the renderer is lit by light probes: light-probe usage 1 with probesTetrahedralized,
// or usage 2 with probesPresent, and neither lightmap index names a lightmap. The loops pass the
// lightmap settings' "has cells and probes" and "has probes" flags.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool probesTetrahedralized, bool probesPresent);

// Usage 2: the fixed probe's coefficients (the renderer's light-probe index), with the lightmap
// settings' answer. Usage 1: the interpolated probes at the anchor's position when the anchor
// resolves, else at the bounds centre, the renderer's light-probe index being the cell the walk
// starts from and receiving the cell found; true. Other usages, and no active lightmap settings:
// false, harmonics untouched.
bool GetRendererLightProbeSH(BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& harmonics);

// The node's renderer's light-probe harmonics (over its world bounds) when usesProbes is set and
// they can be had, else a copy of the ambient harmonics.
void GetRendererSH(const VisibleNode& node, const SphericalHarmonicsL2& ambient, bool usesProbes,
                   SphericalHarmonicsL2& harmonics);
