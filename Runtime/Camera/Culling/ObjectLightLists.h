#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <cstdint>

// The jobs that build the per-object light lists of a camera's visible nodes.

struct ActiveLights;
struct ObjectLightEntry;
struct VisibleNode;

// The per-object light lists of a camera's visible nodes: for each node that needs lights, the
// active lights that reach it, most important first, computed in jobs of about 500 light-node pairs
// and combined in node order into offsets (one per node plus one) and entries. Returns at once; the
// outputs and the nodes' has-additional-lights flags are complete once job has been waited on.
// Nothing is scheduled without visible nodes or active lights. The inputs must stay unchanged until
// then. Main thread.
void ScheduleObjectLightLists(JobGroupHandle& job, int32_t renderPath, dynamic_array<VisibleNode>& visibleNodes,
                              const ActiveLights& activeLights, dynamic_array<int32_t>& lightOffsets,
                              dynamic_array<ObjectLightEntry>& lightEntries);

// The ranking terms of a light for one object: +1000 for render mode 1 (always per-pixel), -1000
// for mode 2 (never per-pixel), else 0; and the falloff 1 / (1 + 25 d^2 / range^2) of a spot or
// point light at squared distance d^2.
float LightRenderModeBias(int32_t renderMode);
float LightImportanceAttenuation(float squaredDistance, float range);
