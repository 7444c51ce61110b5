#pragma once

// Rendering one light's shadow map from its finished job: a pooled "Shadowmap" texture, the light
// camera of each cascade, the spot view or the six cube faces with the light's bias, and the
// casters of each drawn in order of a 64-bit key (two-sided flag, material, priority, depth),
// sorted in parallel and batched through the draw batcher.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class RenderTexture;
class ShadowMapJobHeader;
struct RenderNodeQueue;
struct ShaderPassContext;
struct ShadowCasterData;
struct ShadowCasterDrawItem;
struct ShadowCullParams;
struct ForwardShadowMapRequest;

// One draw item of a caster, with its key.
struct ShadowCasterSortRecord
{
    uint64_t key;
    uint32_t casterIndex;
    uint64_t itemIndex;
};

// depth in [0, 1] (clamped), as 14 bits; priority 16 bits; the material's identifier 31 bits.
uint64_t ComputeShadowCasterSortKey(bool twoSided, uint32_t materialSortID, uint32_t priority, float depth);

// The extra sort jobs a sort of count records may use: clamp(floor(log2 count) - 5, 0, 4).
int32_t GetShadowCasterSortJobLimit(size_t count);

// The shared state of one sort: up to four extra job slots taken by an atomic counter.
struct ShadowCasterSortState;

// Sorts [first, last) ascending by key: an introspective quicksort that hands left parts to free
// job slots, heap-sorts a range whose depth budget runs out and finishes short ranges by insertion.
void SortShadowCasterRange(ShadowCasterSortState& state, ShadowCasterSortRecord* first, ShadowCasterSortRecord* last,
                           int64_t depthBudget);
// The whole sort with up to extraJobs (0-4) extra sort jobs; returns once every job is done.
void SortShadowCasterRecords(ShadowCasterSortRecord* records, size_t count, int32_t extraJobs);

// Draws the casters whose mask has the cascade's bit, in key order, with each material's
// shadow-caster pass on the context's keywords (and the material's), a depth bias of (1, 1), the
// culling off for two-sided casters and the level-of-detail fade of each; the device's world and
// view matrices, depth bias and culling are put back afterwards.
void RenderShadowCasters(int32_t cascadeIndex, const ShadowCullParams& cullParams, ShaderPassContext& context,
                         const dynamic_array<ShadowCasterData>& casters,
                         const dynamic_array<ShadowCasterDrawItem>& items, const RenderNodeQueue& nodes);

// The device command of a job whose fitting is done: each cube face, cascade cell or the spot view
// bound, cleared to white at depth 1, its camera and bias set, and its casters drawn.
void RenderShadowMapCommand(ShadowMapJobHeader& job);

// The light's shadow map, or null when its texture cannot be made (the texture then goes back to
// the pool). The caster passes use the context's keywords (the render loop set the shadow
// keywords for drawing maps) and properties. Main thread; waits for the job's fitting.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& job, ShaderPassContext& context);

// A forward loop's shadow map: the light's job for the request's receivers, rendered; the job
// stays with the request (or is released when no map came of it). False without a map.
bool RenderLightShadowMap(ForwardShadowMapRequest& request);
