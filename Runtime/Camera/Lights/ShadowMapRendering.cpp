/*
 * Draws one light's shadow map into a temporary render texture. RenderLightShadowMap gets the job;
 * RenderShadowMap obtains the texture, waits for the fitting job's fence and queues
 * RenderShadowMapCommand on the graphics device. The command sets matrices and bias for each cube
 * face, cascade or spot light and calls RenderShadowCasters, which turns draw items into records
 * with 64-bit keys, sorts them and draws runs of equal state as batches. Large sorts can hand
 * sub-ranges to jobs. The job header carries the data between the stages, so its texture and pass
 * context must be set before the command runs.
 */
#include "Runtime/Camera/Lights/ShadowMapRendering.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/BillboardRendering.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Camera/Lights/ShadowKeywords.h"
#include "Runtime/Camera/Lights/ShadowMapJob.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace
{
// Sizes the slot array and also caps the job limit. The two must agree, because a slot index is
// checked only against the limit.
constexpr int32_t kMaxSortJobs = 4;
// Ranges of up to this many records go to insertion sort, and a left part this small is never
// handed to a job.
constexpr ptrdiff_t kInsertionSortLimit = 31;
// Up to this many draw items are sorted in a stack array; more take the temp allocator.
constexpr size_t kStackRecords = 82;
constexpr int32_t kFormatShadowMap = 3;
// Bind flags of the map's targets.
constexpr uint32_t kShadowTargetFlags = 12;
// The renderer types whose casters draw without normal bias: particles, trails, lines and particle
// systems.
constexpr uint8_t kFirstUnbiasedRendererType = 5;
constexpr uint8_t kLastUnbiasedRendererType = 8;

using Record = ShadowCasterSortRecord;

struct BuiltinSlots
{
    int32_t shadowBias = FindVectorParam("mirel_LightShadowBias");
    int32_t lightPosition = FindVectorParam("_WorldSpaceLightPos0");
    int32_t positionRange = FindVectorParam("_LightPositionRange");
};

// The function-local static looks the names up on the first call only, and C++ guarantees a single
// initialisation even with concurrent callers.
const BuiltinSlots& Slots()
{
    static const BuiltinSlots slots;
    return slots;
}

// A negative index means there is no slot to write, and the value is dropped.
void SetBuiltin(GfxDevice& device, int32_t index, float x, float y, float z, float w)
{
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index) = {x, y, z, w};
}

// The light's buffers of one event, on the pass context the casters use.
void RunLightCommandBuffers(const ShadowMapJobHeader& job, int32_t event)
{
    if (job.lightCommandBuffers != nullptr)
        Camera::ExecuteCommandBuffers(*job.lightCommandBuffers, event, *job.passContext);
}

// Settings that are not loaded count as no screen-space shadows, so callers need no null check.
bool UsesScreenSpaceShadows()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfLoaded();
    return settings != nullptr && settings->GetShaderSettings().useScreenSpaceShadows;
}

// Strict comparison keeps records with equal keys in their order here, though the partitioning
// before it does not, so the sort as a whole is not stable.
void InsertionSort(Record* first, Record* last)
{
    for (Record* i = first + 1; i < last; ++i)
    {
        const Record value = *i;
        Record* j = i;
        for (; j > first && value.key < (j - 1)->key; --j)
            *j = *(j - 1);
        *j = value;
    }
}

// The index of the median of three records by key.
Record* MedianOfThree(Record* a, Record* b, Record* c)
{
    // Keys 5, 9, 7 take this branch: 9 is not below 7, but 5 is, so c with key 7 is returned.
    if (a->key < b->key)
    {
        if (b->key < c->key)
            return b;
        return a->key < c->key ? c : a;
    }
    if (a->key < c->key)
        return a;
    return b->key < c->key ? c : b;
}

// Up to 65 records the median of first, middle and last is enough. Above that it is the median of
// three medians: with 80 records an eighth is 10, and the samples are indices 0, 10, 20, then 30,
// 40, 50, then 59, 69, 79. This makes a lopsided split on partly ordered input less likely.
Record* SelectSortPivot(Record* first, Record* last)
{
    const ptrdiff_t count = last - first;
    Record* end = last - 1;
    Record* middle = first + count / 2;
    if (count <= 65)
        return MedianOfThree(first, middle, end);
    const ptrdiff_t eighth = count / 8;
    return MedianOfThree(MedianOfThree(first, first + eighth, first + 2 * eighth),
                         MedianOfThree(middle - eighth, middle, middle + eighth),
                         MedianOfThree(end - 2 * eighth, end - eighth, end));
}

bool KeyLess(const Record& a, const Record& b)
{
    return a.key < b.key;
}
} // namespace

// Shared by all levels of one sort. A slot is the argument block of one job and points back to the
// state, so that a job can take further slots for its own left parts.
struct ShadowCasterSortState
{
    struct Slot
    {
        ShadowCasterSortState* state = nullptr;
        Record* first = nullptr;
        Record* last = nullptr;
        int64_t budget = 0;
        JobGroupHandle fence;
    };
    Slot slots[kMaxSortJobs];
    // Index of the last slot asked for, -1 before the first. It goes on counting once the slots
    // have run out, so it can exceed the limit and must not be used as an index unchecked.
    std::atomic<int32_t> counter{-1};
    int32_t limit = 0;
};

namespace
{
void SortJob(void* userData)
{
    auto* slot = static_cast<ShadowCasterSortState::Slot*>(userData);
    SortShadowCasterRange(*slot->state, slot->first, slot->last, slot->budget);
}
} // namespace

// Layout from the top: bit 63 two-sided, bits 32 to 62 the material ID, bits 16 to 31 the
// priority, bits 0 to 13 the depth. Grouping by material therefore outranks depth, which only
// orders records that agree in everything above it. One-sided, material 2, priority 0 and depth
// 0.5 give 0x0000000200001FFF, as 0.5 * 16383 truncates to 8191.
uint64_t ComputeShadowCasterSortKey(bool twoSided, uint32_t materialSortID, uint32_t priority, float depth)
{
    // NaN counts as the near end.
    const float clamped = depth > 0.0f ? std::min(depth, 1.0f) : 0.0f;
    return (uint64_t(twoSided ? 1 : 0) << 63) | (uint64_t(materialSortID & 0x7FFFFFFFu) << 32) |
           (uint64_t(priority & 0xFFFFu) << 16) | (uint64_t(int32_t(clamped * 16383.0f)) & 0x3FFFu);
}

// The floor of log2 minus 5, held to 0 to 4: 63 records give 0 jobs, 64 give 1, 128 give 2, and
// 512 or more give 4.
int32_t GetShadowCasterSortJobLimit(size_t count)
{
    if (count == 0)
        return 0;
    const int32_t log2 = int32_t(std::bit_width(count)) - 1;
    return std::clamp(log2 - 5, 0, kMaxSortJobs);
}

// Quicksort that passes on the left part, by job or recursion, and loops on the right part. It
// leaves the loop when the range is small enough for insertion sort or the budget is spent.
void SortShadowCasterRange(ShadowCasterSortState& state, Record* first, Record* last, int64_t depthBudget)
{
    while (last - first > kInsertionSortLimit && depthBudget > 0)
    {
        // The pivot is parked in the last slot, outside the partitioned records. There it also
        // stops the upward scan, which has no bounds check of its own.
        Record* pivotSlot = last - 1;
        std::swap(*SelectSortPivot(first, last), *pivotSlot);
        const uint64_t pivot = pivotSlot->key;
        Record* i = first;
        Record* j = last - 2;
        for (;;)
        {
            while (i->key < pivot)
                ++i;
            // Nothing below first is sure to stop this scan, so it needs the explicit bound,
            // tested before the key is read.
            while (j > first && pivot < j->key)
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        // Puts the pivot in its final place. Keys to its left are not above it and keys to its
        // right are not below it, so both parts leave it out.
        std::swap(*i, *pivotSlot);
        // Each partition leaves about three quarters of the budget: 1000 becomes 750, then 562.
        // Integer division takes it down to 0, so a run of bad pivots cannot go on for long.
        depthBudget = depthBudget / 4 + depthBudget / 2;

        Record* leftEnd = i;
        if (leftEnd - first <= kInsertionSortLimit)
            SortShadowCasterRange(state, first, leftEnd, depthBudget);
        else
        {
            // The atomic increment gives each caller its own index, so two threads never fill the
            // same slot. An index at or past the limit means no job is left, and the part is
            // sorted right here.
            const int32_t slotIndex = state.counter.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (slotIndex < state.limit)
            {
                ShadowCasterSortState::Slot& slot = state.slots[slotIndex];
                slot.state = &state;
                slot.first = first;
                slot.last = leftEnd;
                slot.budget = depthBudget;
                ScheduleJob(slot.fence, &SortJob, &slot);
            }
            else
                SortShadowCasterRange(state, first, leftEnd, depthBudget);
        }
        first = i + 1;
    }
    // Still large here means the budget ran out; heap sort then keeps the worst case at n log n.
    if (last - first > kInsertionSortLimit)
    {
        std::make_heap(first, last, KeyLess);
        std::sort_heap(first, last, KeyLess);
    }
    else if (last - first > 1)
        InsertionSort(first, last);
}

// With extraJobs at 0 no slot is ever taken and the whole sort runs on the calling thread.
void SortShadowCasterRecords(Record* records, size_t count, int32_t extraJobs)
{
    ShadowCasterSortState state;
    state.limit = std::clamp(extraJobs, 0, kMaxSortJobs);
    SortShadowCasterRange(state, records, records + count, int64_t(count));
    // A slot is only ever filled by the main thread or by the job of a lower slot, so waiting in
    // slot order sees every fence after it was written.
    const int32_t taken = std::min(state.counter.load(std::memory_order_acquire) + 1, state.limit);
    for (int32_t k = 0; k < taken; ++k)
        if (state.slots[k].fence.group != nullptr)
            SyncJobGroup(state.slots[k].fence);
}

// Draws the casters whose mask has the bit of cascadeIndex, using the projection, view and
// viewport the caller has already set. Cube faces and spot lights pass index 0. World and view
// matrices, depth bias and cull mode are put back at the end, also when nothing was drawn.
void RenderShadowCasters(int32_t cascadeIndex, const ShadowCullParams& cullParams, ShaderPassContext& context,
                         const dynamic_array<ShadowCasterData>& casters,
                         const dynamic_array<ShadowCasterDrawItem>& items, const RenderNodeQueue& nodes)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();

    Record stackRecords[kStackRecords];
    dynamic_array<Record> heapRecords(kMemTempAlloc);
    Record* records = stackRecords;
    if (items.size() > kStackRecords)
    {
        heapRecords.resize_uninitialized(items.size());
        records = heapRecords.data();
    }
    size_t count = 0;
    const uint32_t bit = 1u << uint32_t(cascadeIndex);
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCasterData& caster = casters[c];
        if ((uint32_t(caster.cascadeMask) & bit) == 0)
            continue;
        const RenderNode& node = nodes.nodes[caster.nodeIndex];
        const Vector3f centre = caster.bounds->m_Center;
        // Every cascade and face uses this same matrix, so the depth serves for ordering alone and
        // need not match what is rasterised. A w of 0 gives depth 0 rather than a division by
        // zero.
        const Matrix4x4f& m = cullParams.shadowWorldToClip;
        const float z = m.Get(2, 0) * centre.x + m.Get(2, 1) * centre.y + m.Get(2, 2) * centre.z + m.Get(2, 3);
        const float w = m.Get(3, 0) * centre.x + m.Get(3, 1) * centre.y + m.Get(3, 2) * centre.z + m.Get(3, 3);
        const float depth = w != 0.0f ? z / w : 0.0f;
        const bool twoSided = (node.flags & kRenderNodeTwoSidedShadows) != 0;
        // The buffer has room for at least items.size() records; the test on count keeps casters
        // with overlapping item ranges from writing past it.
        for (int64_t i = caster.firstItem; i < caster.endItem && count < items.size(); ++i)
        {
            const ShadowCasterDrawItem& item = items[size_t(i)];
            const uint32_t materialID = item.material != nullptr ? item.material->shadowCasterHash : 0u;
            records[count++] =
                Record{ComputeShadowCasterSortKey(twoSided, materialID, 0, depth), uint32_t(c), uint64_t(i)};
        }
    }
    SortShadowCasterRecords(records, count, GetShadowCasterSortJobLimit(count));

    // Counts records, so a caster with three draw items adds 3, and adds them again in each
    // cascade or face it is drawn into.
    device.GetFrameStats().shadowCasters += int32_t(count);
    if (count != 0)
    {
        device.SetGlobalDepthBias(1.0f, 1.0f);
        SetLODFadeState(device, context, 0.0f);
        DrawBatcher batcher;
        batcher.Init(&context);
        batcher.SetRenderNodes(&nodes);
        const int32_t biasSlot = Slots().shadowBias;
        int32_t cullOverride = -1;
        bool havePrevious = false;
        uint32_t previousPassKey = 0;
        int32_t previousCustom = 0;
        float previousFade = 0.0f;
        const Shader* previousShader = nullptr;
        int32_t previousPass = -1;
        const ShaderChannelBindings* bindings = nullptr;
        for (size_t r = 0; r < count; ++r)
        {
            const Record& record = records[r];
            const ShadowCasterData& caster = casters[record.casterIndex];
            const ShadowCasterDrawItem& item = items[size_t(record.itemIndex)];
            const RenderNode& node = nodes.nodes[caster.nodeIndex];
            // The upper half of the key holds the two-sided bit and the material ID; depth and
            // priority are left out, so they never break a batch.
            const uint32_t passKey = uint32_t(record.key >> 32);
            const float fade = caster.lodFade;
            // A record continues the run only if the state applied for the run's first record also
            // fits it. The custom properties hash is not part of the sort key, so records that
            // differ in it can alternate and split a material into several runs.
            bool continues = havePrevious && passKey == previousPassKey &&
                             node.customPropertiesHash == previousCustom && item.shader == previousShader &&
                             item.passIndex == previousPass && (fade < 0.0f) == (previousFade < 0.0f);
            if (continues)
            {
                // Negative fades must match almost exactly, while others need only share a
                // sixteenth: 0.50 and 0.55 both give 8 and batch together, 0.57 gives 9 and starts
                // a new run. previousFade is the fade of the run's first record, so small steps
                // cannot add up unnoticed.
                if (fade < 0.0f)
                    continues = std::fabs(fade - previousFade) <= 1e-6f;
                else
                {
                    const auto sixteenth = [](float f) {
                        const float product = 16.0f * f;
                        return int32_t(product < 0.0f ? product - 0.99999994f : product);
                    };
                    continues = sixteenth(fade) == sixteenth(previousFade);
                }
            }
            // Without bindings there is no applied pass to continue, so the set-up below is tried
            // again for the next record.
            if (continues && bindings != nullptr)
            {
                const int32_t mode = item.shader != nullptr ? item.shader->GetBatchingMode() : 0;
                // Mode 1 puts each record in a batch of its own; mode 2 does so only while a fade
                // is in effect. The applied pass stays valid either way.
                if (mode == 1 || (mode == 2 && fade != 0.0f))
                    batcher.Flush();
            }
            else
            {
                // Must come before any state changes, because the nodes collected so far belong to
                // the previous run's state.
                batcher.Flush();
                havePrevious = true;
                previousPassKey = passKey;
                previousCustom = node.customPropertiesHash;
                previousFade = fade;
                previousShader = item.shader;
                previousPass = item.passIndex;
                SetLODFadeState(device, context, fade);
                // Two-sided is the top key bit, so one-sided casters sort first and the override
                // changes at most once per call.
                const int32_t wanted = (node.flags & kRenderNodeTwoSidedShadows) != 0 ? 0 : -1;
                if (wanted != cullOverride)
                {
                    device.SetForceCullMode(wanted);
                    cullOverride = wanted;
                }
                const uint8_t type = node.renderer != nullptr ? node.renderer->GetRendererType() : 0;
                const bool unbiased = type >= kFirstUnbiasedRendererType && type <= kLastUnbiasedRendererType;
                BuiltinShaderParamValues::Vector4 savedBias{};
                // Zeroes the normal-bias term just for the Apply call below and then restores it,
                // so the next run starts from the light's own value.
                if (unbiased && biasSlot >= 0)
                {
                    savedBias = device.GetBuiltinParamValues().Vector(biasSlot);
                    device.GetBuiltinParamValues().Vector(biasSlot).z = 0.0f;
                }
                bindings = nullptr;
                int32_t passIndex = item.passIndex;
                Corvan::RuntimeShader* tree = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
                Corvan::Pass* pass = nullptr;
                // The shader's cached caster pass is used only if its index is the one the item
                // asks for; otherwise the sub-shaders are searched in order and the first match
                // wins.
                if (tree != nullptr)
                    pass = item.shader->GetShadowCasterPass() != nullptr &&
                                   item.shader->GetShadowCasterPassIndex() == passIndex
                               ? item.shader->GetShadowCasterPass()
                               : nullptr;
                if (pass == nullptr && item.shader != nullptr)
                {
                    // A replacement's caster pass: the sub-shader's own.
                    for (int32_t s = 0; tree != nullptr && s < tree->GetSubShaderCount() && pass == nullptr; ++s)
                    {
                        int32_t index = 0;
                        Corvan::Pass* candidate = item.shader->GetShadowCasterPassOfSubShader(s, index);
                        if (candidate != nullptr && index == passIndex)
                            pass = candidate;
                    }
                }
                if (pass != nullptr)
                {
                    const SharedMaterialData* material = item.material;
                    // Material keywords are added for this Apply alone. Without the reset they
                    // would leak into the passes of later materials.
                    const ShaderKeywordSet requested = context.keywords;
                    if (material != nullptr)
                        context.keywords |= material->keywords;
                    device.AddSetPassCall();
                    bindings = pass->Apply(material != nullptr ? int32_t(material->stateKey) : 0,
                                           material != nullptr ? &material->properties : nullptr, context, item.shader);
                    context.keywords = requested;
                }
                if (unbiased && biasSlot >= 0)
                    device.GetBuiltinParamValues().Vector(biasSlot) = savedBias;
            }
            // Records with no usable pass are skipped here, although they are already in the frame
            // statistics.
            if (bindings != nullptr)
                batcher.AddNode(caster.nodeIndex, item.subsetIndex, *bindings);
        }
        // The last run is still pending at this point and needs the matrices and depth bias that
        // are reset below.
        batcher.Flush();
    }

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
}

// Runs once per job, when the device executes the queued command; it reads the fitted projections,
// so the fence must have been waited on before.
void RenderShadowMapCommand(ShadowMapJobHeader& job)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = *job.passContext;
    const BuiltinSlots& slots = Slots();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    SavedBillboardState billboards(context.keywords, device.GetBuiltinParamValues());
    const bool invertedBefore = device.GetInvertCulling();
    // Culling is forced to inverted for cube faces, not toggled, so the earlier value is saved
    // above and restored after drawing.
    const bool point = job.lightType == kLightPoint;
    if (point)
        device.SetInvertCulling(true);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    const float bias = job.shadowBias;
    // OpenGL clip depth spans -1 to 1, twice the length of 0 to 1, so the same offset needs twice
    // the number: 0.05 becomes 0.1. Point and spot lights use this value; cascades scale the bias
    // by their projection instead.
    const float localBias = caps.usesOpenGLConventions ? 2.0f * bias : bias;
    const bool anyCasters = !job.casters.empty();

    if (point)
    {
        // A range of 0 gives 0 here, not infinity. In the light position below, w is 1 for a
        // position and 0 for a directional light's direction.
        const float inverseRange = job.lightRange != 0.0f ? 1.0f / job.lightRange : 0.0f;
        SetBuiltin(device, slots.positionRange, job.lightPosition.x, job.lightPosition.y, job.lightPosition.z,
                   inverseRange);
        SetBuiltin(device, slots.lightPosition, job.lightPosition.x, job.lightPosition.y, job.lightPosition.z, 1.0f);
        SetBuiltin(device, slots.shadowBias, localBias, 0.0f, 0.0f, 0.0f);
        billboards.Set(true, Matrix4x4f::Identity(), job.lightPosition);
        dynamic_array<ShadowCasterData>& casters = job.casters;
        for (int32_t face = 0; face < 6; ++face)
        {
            RenderTexture::BindAsRenderTarget(job.shadowTexture, 0, face, kShadowTargetFlags);
            device.Clear(kGfxClearAll, white, 1.0f, 0);
            // The light's buffers run once per map, not once per face, and after the clear, which
            // would otherwise wipe what they draw into this face.
            if (face == 0)
                RunLightCommandBuffers(job, Light::kEventBeforeShadowMap);
            device.SetProjectionMatrix(job.cubeFaceProjections[face]);
            device.SetViewMatrix(job.cubeFaceViews[face]);
            Plane planes[6];
            // Projection times view yields planes in world space, the space of the casters'
            // bounds.
            ExtractFrustumPlanes(job.cubeFaceProjections[face] * job.cubeFaceViews[face], planes);
            device.SetFrustumPlanes(planes);
            // The cascade mask is reused as a per-face flag: bit 0 says whether the caster touches
            // this face, which is why index 0 is passed below. The fitting job's mask is
            // overwritten.
            for (ShadowCasterData& caster : casters)
                caster.cascadeMask = IntersectAABBPlanes(*caster.bounds, planes, 4) ? 1 : 0;
            if (anyCasters)
                RenderShadowCasters(0, job.cullParams, context, job.casters, job.items, job.nodeQueue);
        }
    }
    else if (job.lightType == kLightDirectional)
    {
        SetBuiltin(device, slots.lightPosition, job.lightForward.x, job.lightForward.y, job.lightForward.z, 0.0f);
        RenderTexture::BindAsRenderTarget(job.shadowTexture, 0, -1, kShadowTargetFlags);
        device.Clear(kGfxClearAll, white, 1.0f, 0);
        RunLightCommandBuffers(job, Light::kEventBeforeShadowMap);
        // Soft filtering samples a wider area, so the normal bias grows with it, for example from
        // 0.4 to 1.0. All four conditions must hold, or the light's own value is used.
        const bool soft =
            job.shadowType == 2 && caps.graphicsShaderLevel >= 30 && UsesScreenSpaceShadows() && SoftShadowsEnabled();
        const float normalBias = soft ? job.shadowNormalBias * 2.5f : job.shadowNormalBias;
        int32_t index = 0;
        for (int32_t row = 0; row < job.rows; ++row)
            for (int32_t column = 0; column < job.columns; ++column, ++index)
            {
                if (index >= kMaxShadowCascades)
                    break;
                const ShadowCascadeInfo& cascade = job.cascades[index];
                // An invalid cascade keeps its cell, which stays at the cleared depth of 1, and
                // the index still advances, so later cascades land in their proper cells.
                if (!cascade.valid)
                    continue;
                device.SetProjectionMatrix(cascade.projection);
                device.SetViewMatrix(cascade.worldToView);
                UpdateDeviceFrustumPlanes(device);
                billboards.Set(false, cascade.worldToView, Vector3f(0.0f, 0.0f, 0.0f));
                // Read back from the device, not taken from the cascade, so the bias follows the
                // matrix the device holds. With a p22 of -0.02 and a bias of 0.05 the x value is
                // 0.001.
                const float p22 = device.GetProjectionMatrix().Get(2, 2);
                // The normal bias is scaled by the larger texel side, so it grows with a cascade's
                // coverage and is the same number of texels in each.
                SetBuiltin(device, slots.shadowBias, -bias * p22, 1.0f,
                           normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY), 0.0f);
                RectInt viewport;
                // A single cascade leaves a one-texel border at the cleared depth: a 1024 cell
                // draws texels 1 to 1022. With several, cells fill the atlas without a gap; in a 2
                // by 2 layout index 3 is column 1, row 1.
                if (job.cascadeCount == 1)
                    viewport = RectInt{1, 1, job.cellWidth - 2, job.cellHeight - 2};
                else
                    viewport = RectInt{column * job.cellWidth, row * job.cellHeight, job.cellWidth, job.cellHeight};
                device.SetViewport(viewport);
                if (anyCasters)
                    RenderShadowCasters(index, job.cullParams, context, job.casters, job.items, job.nodeQueue);
            }
    }
    else
    {
        // Reached by every type that is neither point nor directional; the one view and projection
        // fill the whole map.
        SetBuiltin(device, slots.lightPosition, job.lightPosition.x, job.lightPosition.y, job.lightPosition.z, 1.0f);
        RenderTexture::BindAsRenderTarget(job.shadowTexture, 0, -1, kShadowTargetFlags);
        device.Clear(kGfxClearAll, white, 1.0f, 0);
        RunLightCommandBuffers(job, Light::kEventBeforeShadowMap);
        device.SetProjectionMatrix(job.spotProjection);
        device.SetViewMatrix(job.spotView);
        UpdateDeviceFrustumPlanes(device);
        billboards.Set(false, job.spotView, Vector3f(0.0f, 0.0f, 0.0f));
        SetBuiltin(device, slots.shadowBias, localBias, 0.0f, 0.0f, 0.0f);
        if (anyCasters)
            RenderShadowCasters(0, job.cullParams, context, job.casters, job.items, job.nodeQueue);
    }

    // Restored before the after-map buffers run, so they do not inherit a point light's inverted
    // culling.
    device.SetInvertCulling(invertedBefore);
    RunLightCommandBuffers(job, Light::kEventAfterShadowMap);
    billboards.Restore();
    // The caster draws index into this queue, so it may be cleaned up only after the last of them,
    // and the job cannot be drawn a second time.
    job.nodeQueue.Cleanup();
}

namespace
{
void RenderShadowMapCommandBody(void* argument)
{
    RenderShadowMapCommand(*static_cast<ShadowMapJobHeader*>(argument));
}
} // namespace

// Returns null if no buffer is available or it cannot be created; in both cases nothing has been
// queued. The size, format and cube flag are set on the main thread, so they can be read before
// the fence.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& job, ShaderPassContext& context)
{
    TempBufferPool& pool = GetTempBufferPool();
    RenderTexture* texture =
        pool.GetTempBuffer(job.width, job.height, 1, job.format, job.isCube ? TempBufferPool::kCubeMap : 0u, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Only this format can be filtered. It is when the device always does so, or when screen-space
    // or soft shadows want it and the device does not rule it out.
    const bool filtered = job.format == kFormatShadowMap &&
                          (caps.filtersNativeShadowMapsAlways ||
                           ((UsesScreenSpaceShadows() || job.shadowType == 2) && !caps.noNativeShadowMapFiltering));
    texture->SetFilterMode(filtered ? 1 : 0);
    texture->ApplySettings();
    if (!texture->IsCreated() && !texture->Create())
    {
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }

    // The command reads these through the job when it runs, so they are set before it is queued.
    // The context is held by pointer and must live until then.
    job.shadowTexture = texture;
    job.passContext = &context;
    job.keywords = context.keywords;
    if (job.activeLight != nullptr && job.activeLight->sharedData != nullptr)
        job.lightCommandBuffers = Light::FindCommandBuffers(*job.activeLight->sharedData);
    // The fitting job writes the casters, items and projections the command reads, so it has to
    // finish before the command is queued.
    if (job.fence.group != nullptr)
        SyncJobGroup(job.fence);
    // The extra reference belongs to the queued command and is given back through
    // ReleaseAsyncCommandArgs, so the job outlasts a caller that releases its own early.
    job.AddRef();
    GfxDevice& device = GetGfxDevice();
    device.ExecuteAsync(&RenderShadowMapCommandBody, &job, nullptr);
    device.ReleaseAsyncCommandArgs(&job);
    return texture;
}

// On false the request's output fields are left untouched. On true the request takes over the
// texture and the job reference obtained here.
bool RenderLightShadowMap(ForwardShadowMapRequest& request)
{
    if (request.light == nullptr || request.cullResults == nullptr || request.context == nullptr)
        return false;
    ShadowMapJobHeader* job = PrepareShadowMapJob(*request.cullResults, *request.light, request.receiverBounds);
    if (job == nullptr)
        return false;
    RenderTexture* texture = RenderShadowMap(*job, *request.context);
    if (texture == nullptr)
    {
        job->Release();
        return false;
    }
    request.texture = texture;
    // May be read only now: RenderShadowMap has waited on the fence, and before that the fitting
    // job could still be writing the matrix.
    request.worldToShadow = job->cascadeShadowMatrices[0];
    request.job = job;
    return true;
}
