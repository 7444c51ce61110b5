#pragma once

// Engine lights as the GI solver's lights: the solver colour and direction of a light, and the
// update of one light in the solver (a spot, point or directional description sent through the
// update manager's command channel). Main thread.
#include "Runtime/GI/Enlighten/SortedHashSet.h"

#include <cstdint>

class HLRTManager;
class Light;

// A light as the GI runtime knows it: its hash (its identity in the solver) and instance id.
using GILightRecord = KeyedHashEntry<int32_t>;

struct GILightVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// The world rotation applied to the forward axis (0, 0, 1), w 0; (0, 0, 0, 0) for a point light.
GILightVector GetLightDirection(const Light& light);
// Colour x intensity x bounce intensity, red, green and blue converted from gamma to linear after
// the scaling (whatever the project's colour space), alpha scaled only.
GILightVector GetLightSolverColour(const Light& light);

// Sends the light's current description to the solver: true when a command was sent (or the
// update ran at once); false without an update manager, for a bounce intensity of 0, for an area
// light, or when the command channel has no room. falloffTable is the runtime's light falloff
// table (spot and point lights carry it).
bool UpdateSolverLight(const GILightRecord& record, const Light& light, HLRTManager* updateManager,
                       const float* falloffTable);
