#pragma once

// What the realtime GI runtime compares every frame to tell the solver only about changes: the
// environment lighting reduced to one 128-bit hash, each realtime light to its own hash (a light's
// identity in the solver, so a changed light is a removal and an addition), and the ambient colours
// the environment is made from. Main thread.
#include "Runtime/GI/Enlighten/GILightUpdates.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

class EnlightenRuntimeManager;
class Light;
struct ColorRGBAf;
namespace Mirel
{
class Material;
}

// The set of lights the solver holds, keyed by their hashes.
using GILightSet = KeyedSortedHashSet<int32_t>;

// truncate(v x 1000 + 0.5) in single precision, saturated to the int range (NaN gives 0): positions
// count in thousandths, and far ones must not overflow.
int32_t QuantizeThousandths(float value);

// The render settings' ambient as the solver's environment: zero without ambient intensity, else
// from the skybox (its material and the sun's direction), the three trilight colours or the flat
// sky colour, with the colour space and the intensity.
Hash128 ComputeEnvironmentHash();
// ComputeEnvironmentHash when the GI settings want a realtime environment, else zero.
Hash128 ComputeRealtimeEnvironmentHash();
// The saved properties (names with their scale-offsets, floats and colours; not the textures
// themselves), the lightmap flags and the keywords.
Hash128 ComputeMaterialHash(const Mirel::Material& material);
// The sun's world direction of (0, 0, -1) in thousandths; (0, 0, -1) without a sun.
Hash128 ComputeSunDirectionHash();

// Type, world matrix (without translation for directional lights) in thousandths, range, spot
// angle, colour, intensity, bounce intensity and shadow type.
Hash128 ComputeLightHash(const Light& light);
// Appends the light manager's listed lights that are not persistent, enabled and active in the
// hierarchy, and whose bake bits (2 for area lights, else their lightmapping) all lie in the mask
// (or every such light with all); the number appended.
int32_t CollectGILights(dynamic_array<Light*>& lights, int32_t bakeMask, bool all);

// The ambient colours times the intensity, red, green and blue converted from gamma to linear,
// alpha scaled only; and the same without the conversion.
ColorRGBAf AmbientSkyColor();
ColorRGBAf AmbientEquatorColor();
ColorRGBAf AmbientGroundColor();
ColorRGBAf AmbientSkyColorGamma();
ColorRGBAf AmbientEquatorColorGamma();
ColorRGBAf AmbientGroundColorGamma();

// Sends the environment when its hash changed since the last one sent (dropping it when it is
// zero or cannot be rendered), then stores the new hash.
void UpdateEnvironment(EnlightenRuntimeManager& manager);
// Removes from the solver the lights whose hashes went, and sends the lights whose hashes came.
void UpdateLights(EnlightenRuntimeManager& manager);
