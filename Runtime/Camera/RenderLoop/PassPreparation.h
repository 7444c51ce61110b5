#pragma once

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/ParallelQuickSort.h"
#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>
#include <functional>
#include <map>

// What the depth and replacement passes share while they are built and sorted.

class BaseRenderer;
class Camera;
namespace Mirel
{
class Material;
}
struct VisibleNode;

// The renderer-to-node map of one preparation: one node per renderer however many of its
// materials the pass draws.
struct NodeMap
{
    std::map<const BaseRenderer*, uint32_t, std::less<const BaseRenderer*>,
             LabelStlAllocator<std::pair<const BaseRenderer* const, uint32_t>, kMemTempJobAlloc>>
        nodes;
};

namespace PassPreparation
{
// The current camera's world-to-camera matrix; identity without a current camera.
Matrix4x4f GetCurrentViewMatrix();
// The material a renderer names at an index; none when the reference does not resolve to one.
Mirel::Material* ResolveMaterial(const BaseRenderer& renderer, int32_t index);
// Camera-space z of the node's bounds centre.
float ComputeViewDepth(const Matrix4x4f& view, const VisibleNode& node);
// The node of the node's renderer in the queue, appended on first use with the culling-time world
// matrix and transform type; -1 when the renderer queues nothing.
int32_t FindOrAddNode(NodeMap& map, RenderNodeQueue& queue, const VisibleNode& node, int32_t tagID);

template <class Item, class Less>
struct SortJob
{
    ParallelSortContext<Item, Less> context;
    explicit SortJob(int32_t limit) : context(limit) {}
};

template <class Item, class Less>
void FinishSort(void* userData)
{
    auto* job = static_cast<SortJob<Item, Less>*>(userData);
    WaitForSortJobs(job->context);
    MIREL_DELETE(job, kMemTempJobAlloc);
}

// Sorts the items on this thread, handing parts to sort jobs by the item count; the fence becomes
// the clean-up job that waits for them (without a job system everything is done on return).
template <class Item, class Less>
void SortItems(dynamic_array<Item>& items, JobGroupHandle& fence)
{
    using Job = SortJob<Item, Less>;
    Job* job = MIREL_NEW(Job, kMemTempJobAlloc, ComputeSortJobLimit(items.size()));
    ParallelQuickSort(job->context, items.data(), items.data() + items.size(), ptrdiff_t(items.size()));
    if (GetJobSystem() == nullptr)
    {
        FinishSort<Item, Less>(job);
        return;
    }
    ScheduleJobDepends(fence, &FinishSort<Item, Less>, job, JobGroupHandle());
}

// Hands each entry of a render-object list to add(material, material index, visible node, sort
// distance); an index the renderer does not have (a wrapped 16-bit one among them) names no
// material and is skipped.
template <class Add>
void ForEachListMaterial(const RenderObjectList& list, Add&& add)
{
    for (const RenderObjectEntry& entry : list)
    {
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr || entry.materialIndex < 0 ||
            entry.materialIndex >= entry.visibleNode->renderer->GetMaterialCount())
            continue;
        add(ResolveMaterial(*entry.visibleNode->renderer, entry.materialIndex), int32_t(entry.materialIndex),
            *entry.visibleNode, entry.sortDistance);
    }
}

// A pass's submission: it takes the caller's keywords and properties, sorts its items (with sort
// jobs when there are many) and goes to the device, which executes it once the sort's clean-up job
// is done and then drops the pass's reference.
template <class Item, class Less, class Pass>
void SortAndSubmit(Pass& pass, ShaderPassContext& passContext, const ShaderPassContext& callerContext,
                   dynamic_array<Item>& items, JobGroupHandle& fence, GfxAsyncFunction execute)
{
    passContext.CopyFrom(callerContext);
    passContext.stencilStateAllowed = callerContext.stencilStateAllowed;
    SortItems<Item, Less>(items, fence);
    GfxDevice& device = GetGfxDevice();
    JobFence jobFence {fence};
    device.ExecuteAsync(execute, &pass, &jobFence);
    fence.Clear();
    device.ReleaseAsyncCommandArgs(&pass);
}
} // namespace PassPreparation
