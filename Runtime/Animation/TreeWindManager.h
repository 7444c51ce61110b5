#pragma once

// Keeps the wind of every tree kind moving once a frame from the scene's wind zones, gives a tree
// that stands inside a spherical zone its own copy of the wind until that wind matches the global
// one again, and writes the wind shader values into each tree's property sheets. Main thread only:
// the frame's update and the tree renderer's requests while it prepares its instances.
//
//   AddSharedTreeWind(manager, kind.GetWind());                  // a tree kind whose wind is shared
//   TreeWind* wind = GetTreeWindForRenderer(manager, state, instance.localWind, bounds, kind.GetWind());
//   ApplyWindProperties(sheet, kTreeWindMeshLayout, wind, state); // sheet made by ResetWindProperties
//   ReleaseLocalTreeWind(manager, instance.localWind);            // the instance goes

#include "Runtime/Animation/TreeWind.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/PoolAllocator.h"

#include <cstdint>
#include <vector>

class RuntimeCallbackRegistry;
class ShaderPropertySheet;

// The two property layouts of the wind values.
enum TreeWindLayout : int32_t
{
    // "_WindEnabled", then the fifteen wind vectors.
    kTreeWindMeshLayout = 0,
    // "_WindEnabled", "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences".
    kTreeWindBillboardLayout = 1,
};

// The private wind of one tree instance inside a local wind, from the manager's pool.
struct LocalTreeWind
{
    AABB bounds;
    TreeWind wind;
    bool needsUpdate = false;
};

// The wind state of every tree: the shared winds of the tree kinds, the instances' local winds and
// the cached global wind. One for the process (GetTreeWindManager); tests make their own. Driven
// through the functions below.
struct TreeWindManager
{
    struct SharedEntry
    {
        TreeWind* wind;
        // A request found it in wind or still settling: the next update advances it.
        bool dirty;
    };

    TreeWindManager();
    ~TreeWindManager();
    TreeWindManager(const TreeWindManager&) = delete;
    TreeWindManager& operator=(const TreeWindManager&) = delete;

    dynamic_array<SharedEntry> sharedEntries;
    // Sorted by address; each from the pool.
    std::vector<LocalTreeWind*> localWinds;
    // The local winds' records ("TreeLocalWind"): one a block, twenty a page.
    PoolAllocator pool;
    // The summed directional zones, for globalWindTime.
    Vector3f globalWind;
    float globalWindTime;
    float currentTime = 0.0f;
};

// The process's manager, from the runtime start-up (order 1) to the clean-up; null outside.
TreeWindManager* GetTreeWindManager();
// The start-up makes the manager, interns the wind property names and records the hashes of the
// two zero-wind sheets; the clean-up frees the manager with its local winds.
void RegisterTreeWindModule(RuntimeCallbackRegistry& registry);

// A tree kind's wind that its instances share; added once, and removed before the wind goes.
void AddSharedTreeWind(TreeWindManager& manager, TreeWind& wind);
void RemoveSharedTreeWind(TreeWindManager& manager, const TreeWind& wind);

// Lays the sheet out for the layout with zero wind: "_WindEnabled" 0 and the layout's vectors 0.
void ResetWindProperties(ShaderPropertySheet& sheet, TreeWindLayout layout);

// The wind an instance of the tree kind draws with this frame, or null for none (the state is
// then zeroed). Inside a spherical zone the instance gets its own wind in localWind, which is
// released, and the slot cleared, once it matches the global wind and has settled. The state
// gathers the wind's per-update phase steps once per wind time.
TreeWind* GetTreeWindForRenderer(TreeWindManager& manager, WindPhaseRecord& state, LocalTreeWind*& localWind,
                                 const AABB& bounds, TreeWind& treeWind);

// Writes the wind's values (or zero wind for null) into a sheet laid out by ResetWindProperties,
// and the sheet's hash. A sheet already at zero wind is recognised by its hash and left alone.
void ApplyWindProperties(ShaderPropertySheet& sheet, TreeWindLayout layout, const TreeWind* wind,
                         const WindPhaseRecord& state);

// Gives an instance's local wind back to the pool; null does nothing.
void ReleaseLocalTreeWind(TreeWindManager& manager, LocalTreeWind* localWind);

// The frame's step at wind time t: the shared winds a request found in wind, and the flagged
// local winds, head for their wind and advance to t; the others only note the time.
void UpdateTreeWind(TreeWindManager& manager, float time);

// The summed direction x strength of the listed zones of one mode that act on the box.
Vector3f SumWindZoneVectors(const AABB& bounds, int32_t mode);
