#pragma once

#include "Runtime/Core/Jobs/JobQueue.h"

// The jobs that cull a camera's scene node lists into its visible index lists.

struct CullingParameters;
struct VisibleIndexList;

// The camera's node culling: each non-empty scene node list of the parameters is cut into blocks of
// at least 256 nodes (at most 16), one job a block keeps the nodes that pass the layer, flag and
// level-of-detail test, the plane test and the layer-distance test, then the parameters' custom
// test when they carry one, and a combine step packs the blocks' survivors into the list's
// visible-index list in block order. Under occlusion culling list 0 is culled as one block; no
// occlusion service exists in this player, so its nodes still take the plane test. Each visible list's storage
// must hold its node list's count. fence names all of it when the call returns; nothing else may
// touch the parameters or the lists before it has been waited on. An empty node list schedules
// nothing and leaves its visible list as it is. Scheduling thread: the main thread.
void ScheduleSceneCullingJobs(JobGroupHandle& fence, const JobGroupHandle& dependency,
                              const CullingParameters& parameters, VisibleIndexList* visibleLists,
                              bool useOcclusion = false);
// Not culled with the scene: what one block job does, for a filter over a whole list on one thread
// (the block job of the camera's renderer culling under its other name, CullRendererBlockJob).
void CullSceneNodeBlock(const CullingParameters& parameters, int32_t list, int32_t first, int32_t count,
                        VisibleIndexList& out);
