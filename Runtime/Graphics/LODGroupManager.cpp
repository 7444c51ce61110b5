/*
 * Keeps a record of switch distances per group and, per camera, a mask byte and a fade value for
 * each record. UpdateCamera finds or makes the camera's data, then SelectLOD picks the level of
 * every record but the placeholder; ComputeLODFade turns the result into a renderer's fade.
 * Records, masks and fades share one index, so whatever adds or drops records must resize each
 * camera's arrays too. The stored mask and fade are also the next evaluation's input: they hold
 * the state of an animated cross-fade.
 */
#include "Runtime/Graphics/LODGroupManager.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Utilities/HandleAllocator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
LODGroupManager* s_Manager = nullptr;

constexpr int32_t kBillboardRendererClassID = 227;
constexpr float kMinimumGroupSize = 1e-6f;
constexpr float kMinimumFadeWidth = 1e-5f;
constexpr double kReevaluationInterval = 0.001;

// The registry of level-of-detail data sources: index 0 is the global manager's, further managers
// take handles. Sources are collected into arrays as large as the highest index handed out.
HandleAllocator& GetDataSourceRegistry()
{
    static HandleAllocator registry(kMemRenderer);
    return registry;
}
// The highest index handed out plus one. It never shrinks, and it starts at 1 so that the global
// manager's entry exists before any handle is taken.
uint32_t s_DataSourceSlots = 1;

// Out of memory is fatal; the memory manager has already reported it.
[[noreturn]] void FailOutOfMemory()
{
    std::abort();
}

inline uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

inline float BitsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

inline bool IsAnimatedMarker(uint32_t bits)
{
    // The markers are negative floats next to zero, so they are told apart by their bits;
    // kLODFadeContinuous is -0.0f, which compares equal to the 0.0f of no fade.
    return bits == kLODFadeAnimatedFirst || bits == kLODFadeAnimatedLater;
}

bool IsBillboardRenderer(InstanceID id)
{
    const Object* object = id != 0 ? FindObjectInInstanceIDMap(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, kBillboardRendererClassID);
}

// One step of an animated cross-fade into the level of bit a. When the previous state starts or
// continues no change into it, mask and fade are left as they are (the level alone).
__attribute__((always_inline)) inline void StepLODCrossFade(uint32_t a, uint32_t marker, uint32_t previousMask,
                                                            float previousFade, float step, uint32_t& mask, float& fade)
{
    if (step <= 0.0f)
        return;
    // Fading from a >> 1 needs an animated finer level. For level 0, a >> 1 is 0, the mask a new
    // group starts with, which would otherwise start a fade from nothing.
    if ((marker & 2u) != 0)
    {
        // From the finer level alone, falling.
        if (previousMask == a >> 1)
        {
            mask = a | a >> 1;
            fade = 1.0f;
            return;
        }
        if (previousMask == (a | a >> 1))
        {
            // The fade is the finer level's share. From level 0 to level 1 (a = 2) with a step of
            // 0.2, the mask goes 1, 3, then 2, while the fade runs 1, 0.8, 0.6 and on down to 0.
            fade = previousFade - step;
            mask = a | a >> 1;
            if (fade <= 0.0f)
            {
                mask = a;
                fade = 0.0f;
            }
            return;
        }
    }
    // From the coarser level alone (or from nothing, past the last level), rising.
    if (previousMask == a << 1)
    {
        mask = a | a << 1;
        fade = 0.0f;
        return;
    }
    if (previousMask == (a | a << 1))
    {
        // Also taken when the camera turns back during a fall: mask 3 at fade 0.6 with level 0
        // chosen again (a = 1) goes on upwards from 0.6, without a jump.
        fade = previousFade + step;
        mask = a | a << 1;
        if (fade >= 1.0f)
        {
            mask = a;
            fade = 0.0f;
        }
    }
}

// The level (or two levels and their fade) of one record at relative distance d. The mask and fade
// hold the previous result on entry.
__attribute__((always_inline)) inline void SelectLOD(const LODGroupRecord& record, float d, int startLOD,
                                                     uint32_t startBit, float step, uint8_t& maskByte, float& fadeValue)
{
    if (record.forceLODMask != 0)
    {
        maskByte = uint8_t(record.forceLODMask);
        fadeValue = 0.0f;
        return;
    }
    const int count = record.lodCount;
    if (startLOD >= count || d >= record.maxDistance)
    {
        uint32_t mask = 0;
        float fade = 0.0f;
        if (count > 0 && IsAnimatedMarker(FloatBits(record.fadeParameters[count - 1])))
        {
            // The last level fades out into nothing: C, the bit past it, marks the fading state.
            const uint32_t lastBit = 1u << (count - 1);
            const uint32_t beyond = 1u << count;
            // With 3 levels the culled state is 8, not 0. When the group comes near again,
            // StepLODCrossFade sees 8 as the coarser neighbour of level 2 (a = 4) and fades that
            // level in.
            mask = beyond;
            if (step > 0.0f)
            {
                const uint32_t previousMask = maskByte;
                if (previousMask == lastBit)
                {
                    mask = beyond | lastBit;
                    fade = 1.0f;
                }
                else if (previousMask == (beyond | lastBit))
                {
                    fade = fadeValue - step;
                    if (fade > 0.0f)
                        mask = beyond | lastBit;
                    else
                        fade = 0.0f;
                }
            }
        }
        maskByte = uint8_t(mask);
        fadeValue = fade;
        return;
    }

    uint32_t bit = startBit;
    for (int i = startLOD; i < count; ++i, bit <<= 1)
    {
        // The first level whose distance lies beyond d is chosen; at exactly its distance a level
        // has already given way.
        const float distance = record.distances[i];
        if (distance <= d)
            continue;
        const float parameter = record.fadeParameters[i];
        uint32_t mask = bit;
        float fade = 0.0f;
        if (parameter > 0.0f)
        {
            // In the last stretch before the switch both levels show. With a distance of 20, a
            // band of 4 and d = 19, the finer level's share is 1 / 4 = 0.25; at d = 16 it stands
            // alone.
            const float intoBand = distance - d;
            if (intoBand < parameter)
            {
                mask = bit | bit << 1;
                fade = intoBand / parameter;
            }
        }
        else
        {
            const uint32_t bits = FloatBits(parameter);
            if (bits == kLODFadeContinuous)
            {
                // Level 0 starts where the group fills the screen height, at size / 1. From 10 to
                // 20, d = 15 gives 0.5; nearer than the start the value is negative, which
                // ComputeLODFade turns into 0.
                const float start = i > 0 ? record.distances[i - 1] : record.worldSpaceSize;
                fade = (d - start) / (distance - start);
            }
            else if (IsAnimatedMarker(bits))
                StepLODCrossFade(bit, bits, maskByte, fadeValue, step, mask, fade);
        }
        maskByte = uint8_t(mask);
        fadeValue = fade;
        return;
    }
    // Reached when maxDistance comes from a finer level that startLOD skips: the levels left all
    // end before d.
    maskByte = 0;
    fadeValue = 0.0f;
}

// One pass over the records from index 1; an orthographic camera gives every group the same
// relative distance, so the two kinds of camera get a loop each.
template <bool kOrthographic>
void EvaluateRecords(const LODGroupRecord* records, size_t count, const Vector3f& eye, float scale, int startLOD,
                     uint32_t startBit, float step, LODCameraData& data)
{
    uint8_t* const masks = data.masks.data();
    float* const fades = data.fades.data();
    for (size_t i = 1; i < count; ++i)
    {
        const LODGroupRecord& record = records[i];
        const float d = kOrthographic ? scale : scale * Magnitude(record.worldReferencePoint - eye);
        SelectLOD(record, d, startLOD, startBit, step, masks[i], fades[i]);
    }
}
} // namespace

LODGroupManager::LODGroupManager() : m_Records(kMemRenderer), m_Cameras(kMemRenderer)
{
    m_DataSourceHandle = GetDataSourceRegistry().Allocate();
    m_DataSourceIndex = HandleAllocator::GetIndex(m_DataSourceHandle);
    s_DataSourceSlots = std::max(s_DataSourceSlots, m_DataSourceIndex + 1);
    m_Records.push_back(LODGroupRecord{});
}

LODGroupManager::~LODGroupManager()
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
        MIREL_DELETE(m_Cameras[i], kMemRenderer);
    if (m_DataSourceHandle != 0)
        GetDataSourceRegistry().Free(m_DataSourceHandle);
}

void LODGroupManager::TakeGlobalDataSourceIndex()
{
    if (m_DataSourceHandle != 0)
        GetDataSourceRegistry().Free(m_DataSourceHandle);
    m_DataSourceHandle = 0;
    m_DataSourceIndex = 0;
}

// The group is const here, so storing the index in it is left to the caller. The record keeps a
// pointer to the group, not a copy.
uint32_t LODGroupManager::AddLODGroup(const LODGroup& group, const Vector3f& position, float size)
{
    const uint32_t index = uint32_t(m_Records.size());
    m_Records.push_back(LODGroupRecord{});
    UpdateLODGroupRecord(index, group, position, size);
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        // A mask of 0 matches no neighbouring level, so an animated group first appears without a
        // fade.
        m_Cameras[i]->masks.push_back(0);
        m_Cameras[i]->fades.push_back(0.0f);
    }
    m_Records[index].forceLODMask = 0;
    return index;
}

void LODGroupManager::UpdateLODGroupRecord(uint32_t index, const LODGroup& group, const Vector3f& position, float size)
{
    LODGroupRecord& record = m_Records[index];
    // Everything but the forced mask is rebuilt. The cameras' masks and fades stay too, so a fade
    // under way goes on with the new distances.
    const int32_t forced = record.forceLODMask;
    record = LODGroupRecord{};
    record.forceLODMask = forced;
    record.group = &group;
    record.worldReferencePoint = position;
    record.worldSpaceSize = size;

    int count = int(group.m_LODs.size());
    if (count > LODGroupRecord::kMaxLODs)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "LODGroup %d has %d LODs; only the first %d are used.",
                      int(group.m_InstanceID), count, LODGroupRecord::kMaxLODs);
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, group.m_InstanceID, 0, 0);
        count = LODGroupRecord::kMaxLODs;
    }
    record.lodCount = count;

    int continuous = 0;
    if (group.m_FadeMode == LODGroup::kFadeModeSpeedTree && count > 0)
    {
        const std::vector<InstanceID>& last = group.m_LODs[size_t(count - 1)].renderers;
        // The result is the first level that does not fade continuously. Four levels give 3, or 2
        // when the last is a lone billboard; a single billboard level gives 0.
        continuous = last.size() == 1 && IsBillboardRenderer(last[0]) ? std::max(count - 2, 0) : count - 1;
    }

    bool animated = group.m_AnimateCrossFading;
    // The state past the last level needs the bit above it, which a mask byte lacks for 8 levels.
    if (animated && count == LODGroupRecord::kMaxLODs)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Animated Cross-fading is disabled for LODGroups with %d LODs.", count);
        LogMessage(message, 0, __FILE__, __LINE__, kLogScriptingWarning, group.m_InstanceID, 0, 0);
        animated = false;
    }

    float furthest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const LODGroup::LOD& lod = group.m_LODs[size_t(i)];
        const float height = lod.screenRelativeHeight;
        record.distances[i] = size / height;
        record.fadeParameters[i] = 0.0f;
        if (std::fabs(size) > kMinimumGroupSize)
        {
            if (i >= continuous && group.m_FadeMode != LODGroup::kFadeModeNone)
            {
                // With continuous = 2, level 2 gets the first marker and level 3 the later one,
                // because level 1 before them is not animated.
                if (animated)
                    record.fadeParameters[i] =
                        BitsFloat(i > continuous ? kLODFadeAnimatedLater : kLODFadeAnimatedFirst);
                // The eighth level gets no band: fading it out shows it with the bit past it, which
                // a mask byte lacks, and the fade would read as a continuous one.
                else if (lod.fadeTransitionWidth > kMinimumFadeWidth && i + 1 < LODGroupRecord::kMaxLODs)
                {
                    // The width is a share of the height span between this level and the one
                    // before. Size 10, heights 0.45 then 0.2 and width 0.2 give 0.2 + 0.2 * 0.25 =
                    // 0.25, so the band runs from 10 / 0.25 = 40 to 50 and is 10 wide.
                    const float previousHeight = i == 0 ? 1.0f : group.m_LODs[size_t(i - 1)].screenRelativeHeight;
                    record.fadeParameters[i] =
                        record.distances[i] - size / (height + lod.fadeTransitionWidth * (previousHeight - height));
                }
            }
            else if (i < continuous && group.m_FadeMode == LODGroup::kFadeModeSpeedTree)
                record.fadeParameters[i] = BitsFloat(kLODFadeContinuous);
        }
        furthest = i == 0 ? record.distances[0] : std::max(furthest, record.distances[i]);
    }
    record.maxDistance = furthest;
}

LODCameraData& LODGroupManager::FindOrCreateCameraData(const Camera* camera)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (m_Cameras[i]->camera == camera)
            return *m_Cameras[i];
    }
    LODCameraData* data = MIREL_NEW(LODCameraData, kMemRenderer);
    data->camera = camera;
    data->lastEvaluation = -std::numeric_limits<double>::infinity();
    if (!data->masks.resize(m_Records.size(), 0) || !data->fades.resize(m_Records.size(), 0.0f))
        FailOutOfMemory();
    m_Cameras.push_back(data);
    return *data;
}

void LODGroupManager::UpdateCamera(const LODCameraParameters& parameters, const Camera* camera, float deltaTime)
{
    LODCameraData& data = FindOrCreateCameraData(camera);
    const double now = Mirel::Host::GetTimeSinceStartup();
    // A second call for the camera within the interval must not step an animated fade twice.
    if (!(now - data.lastEvaluation > kReevaluationInterval))
        return;
    data.lastEvaluation = now;
    EvaluateCamera(parameters, data, deltaTime);
}

void LODGroupManager::EvaluateCamera(const LODCameraParameters& parameters, LODCameraData& data, float deltaTime) const
{
    constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
    const bool orthographic = parameters.isOrthographic;
    // In perspective, d is the view's height at the group's distance, divided by the bias. A 90
    // degree view gives a scale of 2: 10 units away d = 20, where a level of size 5 and height
    // 0.25 ends. A bias of 2 halves d, so levels hold twice as far.
    const float scale = orthographic ? 2.0f * parameters.orthoSize / m_LODBias
                                     : 2.0f * std::tan(parameters.fieldOfView * kDegreesToRadians * 0.5f) / m_LODBias;
    // Below 0 would index before the first level.
    const int startLOD = std::max(m_MaximumLOD, 0);
    // Keeps the shift in range. From 8 up the bit goes unused, as SelectLOD returns before reading
    // it.
    const uint32_t startBit = startLOD >= 8 ? 128u : 1u << startLOD;
    const float step = deltaTime / kCrossFadeAnimationDuration;
    const Vector3f eye = parameters.position;

    if (orthographic)
        EvaluateRecords<true>(m_Records.data(), m_Records.size(), eye, scale, startLOD, startBit, step, data);
    else
        EvaluateRecords<false>(m_Records.data(), m_Records.size(), eye, scale, startLOD, startBit, step, data);
}

void LODGroupManager::DestroyCameraData(size_t index)
{
    MIREL_DELETE(m_Cameras[index], kMemRenderer);
    m_Cameras[index] = m_Cameras.back();
    m_Cameras.pop_back();
}

void LODGroupManager::RemoveCamera(const Camera* camera)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (m_Cameras[i]->camera == camera)
        {
            DestroyCameraData(i);
            return;
        }
    }
}

void LODGroupManager::ExpireCameras()
{
    const double now = Mirel::Host::GetTimeSinceStartup();
    // Counting down is what makes removal during the loop work: the entry moved into the gap comes
    // from the end, which has been checked already.
    for (size_t i = m_Cameras.size(); i-- > 0;)
    {
        if (now - m_Cameras[i]->lastEvaluation > double(kCrossFadeAnimationDuration))
            DestroyCameraData(i);
    }
}

void LODGroupManager::Clear()
{
    // Every group index handed out before is void from here on; the cameras themselves stay.
    m_Records.resize(1);
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        m_Cameras[i]->masks.resize(1);
        m_Cameras[i]->fades.resize(1);
    }
}

void LODGroupManager::Reserve(size_t count)
{
    if (!m_Records.reserve(count))
        FailOutOfMemory();
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (!m_Cameras[i]->masks.reserve(count) || !m_Cameras[i]->fades.reserve(count))
            FailOutOfMemory();
    }
}

const LODCameraData* LODGroupManager::FindCameraData(const Camera* camera) const
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (m_Cameras[i]->camera == camera)
            return m_Cameras[i];
    }
    return nullptr;
}

float ComputeLODFade(uint32_t groupIndex, uint8_t rendererMask, const uint8_t* masks, const float* fades)
{
    if (rendererMask == 0)
        return 0.0f;
    const uint32_t mask = masks[groupIndex];
    const float fade = fades[groupIndex];
    const int bits = std::popcount(mask);
    // A single level: its continuous fade, given as a negative value.
    if (bits == 1)
        return fade >= 0.0f ? -fade : 0.0f;
    // With no bit set this test holds too, so a culled group ends here with 0. A renderer in both
    // visible levels gets no fade, as it shows throughout.
    if (bits >= 3 || (rendererMask & mask) == mask)
        return 0.0f;
    // Isolates the lowest set bit: mask 6 gives 2. At fade 0.25 a renderer of level 1 gets 0.25
    // and one of level 2 gets 0.75.
    const uint32_t finer = mask & (0u - mask);
    const float side = (rendererMask & finer) != 0 ? fade : 1.0f - fade;
    // Exactly 0.5 would leave both levels half drawn; each side keeps to its half.
    if (side <= 0.5f)
        return std::min(std::max(side, 1e-4f), 0.4999f);
    // The outer ends are kept off 0 and 1 as well, since 0 stands for no fade.
    return std::min(std::max(side, 0.5001f), 0.9999f);
}

void CollectLODDataSources(const Camera* /*camera*/, dynamic_array<const LODGroupManager*>& sources, uint32_t flags)
{
    if (!sources.resize(s_DataSourceSlots, nullptr))
        FailOutOfMemory();
    // An array passed in again may keep its old pointers through the resize.
    std::fill(sources.begin(), sources.end(), nullptr);
    sources[0] = s_Manager;
    // The terrains' tree managers would fill their own entries for the camera here, unless the
    // flags leave them out; no terrain registers one.
    (void)flags;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_Manager;
}

void CreateLODGroupManager()
{
    if (s_Manager == nullptr)
    {
        s_Manager = MIREL_NEW(LODGroupManager, kMemRenderer);
        s_Manager->TakeGlobalDataSourceIndex();
    }
}

void DestroyLODGroupManager()
{
    if (s_Manager != nullptr)
        MIREL_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}
