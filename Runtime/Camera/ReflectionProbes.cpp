/*
 * Keeps the shader data of the registered reflection probes, runs their realtime renders and picks
 * the probes each renderer blends. Update queues the probes with refresh mode 1, rebuilds the data
 * arrays and then processes requests. A request takes a target from the pool, renders faces into
 * it, convolves the mips, copies the result to a lasting texture and frees the target.
 * GetRendererReflections reads the arrays through the indices that Rebuild hands out. Scripts run
 * by a capture can remove probes, so removals made during processing are remembered until it ends.
 */
#include "Runtime/Camera/ReflectionProbes.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr uint32_t kHiddenObjectFlags = 61;
constexpr int32_t kAllFaces = 63;
constexpr ClassID kReflectionProbeClassID = 215;
constexpr ClassID kTerrainClassID = 218;
constexpr float kMinimumPlanarScale = 0.01f;
constexpr int32_t kFilterTrilinear = 2;
// Floor for the weights and for the renderer's volume, so flat bounds and boxes that just touch
// still give finite, positive weights.
constexpr float kMinimumVolume = 1e-5f;
// Compared with a squared difference, so weights closer than about 0.0032 count as equal.
constexpr float kWeightTolerance = 1e-5f;

ReflectionProbeManager* s_Manager = nullptr;

// Ids are resolved at each use because the object may have been destroyed since; an id of 0, of
// nothing or of another class gives null.
template <class T>
T* Resolve(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(id);
    return object != nullptr && IsDerivedFrom(*object, T::kClassID) ? static_cast<T*>(object) : nullptr;
}

int32_t FrameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

TextureDecodeValues NeutralDecodeValues()
{
    return GetTextureDecodeValues(0, false);
}

TextureDecodeValues DecodeValuesOf(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return NeutralDecodeValues();
    return GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), GetActiveColorSpace() == 1, intensity);
}

InstanceID BlackCubeInstanceID()
{
    const Cubemap* cube = GetBlackCube();
    return cube != nullptr ? cube->GetInstanceID() : 0;
}

void FillSlot(ReflectionProbeBlendProbe& slot, const ProbeBox& box, const ProbeShaderData& data)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        slot.boxCenter[axis] = box.center[axis];
        slot.boxExtents[axis] = box.extents[axis];
        slot.position[axis] = data.position[axis];
    }
    slot.textureID = int32_t(data.textureID);
    slot.hdrDecode[0] = data.decodeValues.x;
    slot.hdrDecode[1] = data.decodeValues.y;
    slot.hdrDecode[2] = data.decodeValues.z;
    slot.hdrDecode[3] = data.decodeValues.w;
    // The fourth component carries the box projection flag, 1 or 0, which GetRendererReflections
    // reads back to decide whether to grow the box.
    slot.position[3] = data.boxProjection;
}

// One cube probe that reaches the renderer: its index into m_CubeBoxes and m_CubeData, the volume
// of the overlap as weight, and the squared distance between the box centres. A forced probe gets
// weight 1 and distance 0.
struct Candidate
{
    int32_t index;
    float weight;
    int32_t importance;
    float distance;
};

// Best first: the greater importance, then (beyond the tolerance) the greater weight, then the
// nearer box centre.
bool Better(const Candidate& a, const Candidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float difference = a.weight - b.weight;
    // Weights 0.500 and 0.502 have a squared difference of 4e-6 and fall through to the distance;
    // 0.50 and 0.51 have 1e-4, and the weight decides.
    if (difference * difference > kWeightTolerance)
        return a.weight > b.weight;
    return a.distance < b.distance;
}

// Inside on every axis, faces included.
bool BoxInside(const ProbeBox& inner, const ProbeBox& outer)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (inner.center[axis] - inner.extents[axis] < outer.center[axis] - outer.extents[axis] ||
            inner.center[axis] + inner.extents[axis] > outer.center[axis] + outer.extents[axis])
            return false;
    }
    return true;
}

// The slot's box grown to take in the point, centre and half size recomputed.
void EncapsulatePoint(ReflectionProbeBlendProbe& slot, const Vector3f& point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // A box from -1 to 1 that takes in 3 becomes -1 to 3, with centre 1 and half size 2; a
        // point inside changes nothing.
        const float low = std::min(slot.boxCenter[axis] - slot.boxExtents[axis], point[axis]);
        const float high = std::max(slot.boxCenter[axis] + slot.boxExtents[axis], point[axis]);
        slot.boxCenter[axis] = (low + high) * 0.5f;
        slot.boxExtents[axis] = (high - low) * 0.5f;
    }
}

const char* ProbeName(const ReflectionProbe& probe)
{
    const GameObject* holder = probe.transform != nullptr ? probe.transform->GetGameObjectPtr() : nullptr;
    return holder != nullptr ? holder->GetName() : "";
}

bool RealtimeProbesAllowed()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
}
} // namespace

ReflectionProbeManager::ReflectionProbeManager()
{
    Rebuild();
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    ReleaseRenderTargets(false);
}

void ReflectionProbeManager::SetDefaultReflection(InstanceID cubemap, float intensity)
{
    m_DefaultTexture = cubemap;
    m_DefaultIntensity = intensity;
    // The default block holds copies of the texture id and decode values, so it must be built
    // again.
    Rebuild();
}

InstanceID ReflectionProbeManager::GetDefaultTexture() const
{
    return Resolve<Texture>(m_DefaultTexture) != nullptr ? m_DefaultTexture : BlackCubeInstanceID();
}

TextureDecodeValues ReflectionProbeManager::GetDefaultDecodeValues() const
{
    return DecodeValuesOf(Resolve<Texture>(m_DefaultTexture), m_DefaultIntensity);
}

// Requests come first, then the arrays, then the renders, so a capture works with the probes'
// present positions and textures. A probe whose earlier render is still pending keeps it, as
// RequestRender turns the new request away.
void ReflectionProbeManager::Update()
{
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->refreshMode == 1 && probe->mode == kReflectionProbeRealtime)
            RequestRender(*probe, probe->timeSlicingMode, 0, 0);
    }
    Rebuild();
    ProcessRequests();
}

// Refills the arrays that renderers read and gives each probe its index in them. m_CubeBoxes and
// m_CubeData run parallel, and m_PlanarAxes holds six floats for each entry of m_PlanarData, so an
// index holds until the next call.
void ReflectionProbeManager::Rebuild()
{
    m_CubeBoxes.clear();
    m_CubeData.clear();
    m_PlanarAxes.clear();
    m_PlanarData.clear();
    m_CubeBoxes.reserve(m_Probes.size());
    m_CubeData.reserve(m_Probes.size());
    m_PlanarAxes.reserve(m_Probes.size() * 6);
    m_PlanarData.reserve(m_Probes.size());

    const Texture* defaultTexture = Resolve<Texture>(m_DefaultTexture);
    const TextureId defaultID = defaultTexture != nullptr ? defaultTexture->GetTextureID() : GetBlackCubeTextureId();
    const TextureDecodeValues decode = GetDefaultDecodeValues();
    const float infinity = std::numeric_limits<float>::infinity();
    std::memset(&m_DefaultBlock, 0, sizeof(m_DefaultBlock));
    // Each slot gets a box without limits centred on the origin, with box projection off through
    // the zero in position[3].
    for (ReflectionProbeBlendProbe& slot : m_DefaultBlock.probes)
    {
        for (int axis = 0; axis < 3; ++axis)
            slot.boxExtents[axis] = infinity;
        slot.textureID = int32_t(defaultID);
        slot.hdrDecode[0] = decode.x;
        slot.hdrDecode[1] = decode.y;
        slot.hdrDecode[2] = decode.z;
        slot.hdrDecode[3] = decode.w;
    }
    m_DefaultBlock.blendFactor = 0.0f;

    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->type == kReflectionProbeTypePlanar)
        {
            probe->index = int32_t(m_PlanarData.size());
            m_PlanarData.push_back(PlanarProbeData{});
            m_PlanarAxes.resize(m_PlanarAxes.size() + 6, 0.0f);
        }
        else
        {
            probe->index = int32_t(m_CubeData.size());
            m_CubeData.push_back(ProbeShaderData{});
            m_CubeBoxes.push_back(ProbeBox{});
        }
        UpdateProbeData(*probe);
    }
}

// Rewrites one probe's entry in place, so FinishRender can show a new texture without a full
// Rebuild. A probe that has no index or no transform is passed over.
void ReflectionProbeManager::UpdateProbeData(ReflectionProbe& probe)
{
    if (probe.index < 0 || probe.transform == nullptr)
        return;
    const size_t index = size_t(probe.index);
    const Texture* texture = GetProbeTexture(probe);
    const TextureDecodeValues decode = DecodeValuesOf(texture, probe.intensity);
    if (probe.type == kReflectionProbeTypePlanar)
    {
        if (index >= m_PlanarData.size())
            return;
        const Matrix4x4f matrix = probe.transform->GetLocalToWorldMatrixNoScale();
        const Vector3f scale = probe.transform->GetLossyScale();
        const float sx = std::max(scale.x, kMinimumPlanarScale);
        const float sy = std::max(scale.y, kMinimumPlanarScale);
        float* axes = m_PlanarAxes.data() + index * 6;
        PlanarProbeData& data = m_PlanarData[index];
        for (int i = 0; i < 3; ++i)
        {
            // The divided axes turn an offset from the probe into units of its scale: with x scale
            // 2, a point 2 along x gives 1. The copy in data.axes stays undivided.
            axes[i] = matrix[i] / sx;
            axes[3 + i] = matrix[4 + i] / sy;
            data.translation[i] = matrix[12 + i];
            data.axes[i] = matrix[i];
            data.axes[3 + i] = matrix[4 + i];
        }
        data.textureID = texture != nullptr ? texture->GetTextureID() : GetBlackTextureId();
        data.decodeValues = decode;
        return;
    }
    if (index >= m_CubeData.size())
        return;
    const Vector3f position = probe.transform->GetPosition();
    ProbeBox& box = m_CubeBoxes[index];
    ProbeShaderData& data = m_CubeData[index];
    for (int axis = 0; axis < 3; ++axis)
    {
        // The offset is added along world axes, without the probe's rotation. Negative sizes give
        // the same box as positive ones: -4 and 4 both mean a half size of 2.
        box.center[axis] = position[axis] + probe.boxOffset[axis];
        box.extents[axis] = std::fabs(probe.boxSize[axis]) * 0.5f;
        data.position[axis] = position[axis];
    }
    data.textureID = texture != nullptr ? texture->GetTextureID() : GetBlackCubeTextureId();
    data.decodeValues = decode;
    data.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
    data.importance = probe.importance;
}

// Queues a render and returns the frame of the request that stands. While one is pending a new
// request is turned away, unless bit 0 of flags is set. An immediate render is one entry for
// everything; a sliced one is a run of entries that ProcessRequests works through one a call.
int32_t ReflectionProbeManager::RequestRender(ReflectionProbe& probe, int32_t timeSlicingMode, InstanceID targetTexture,
                                              int32_t flags)
{
    if (probe.pending && (flags & 1) == 0)
        return probe.requestedFrame;
    probe.pending = false;
    // A target still held by an earlier render goes back to the pool, or it would stay taken.
    if (probe.renderTarget != nullptr)
        probe.renderTarget->free = 1;
    probe.renderTarget = nullptr;
    probe.targetTexture = targetTexture;

    const bool listed = std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
    if (timeSlicingMode == kReflectionProbeNoTimeSlicing)
    {
        probe.queued = true;
        if (listed && probe.mode == kReflectionProbeRealtime)
        {
            const bool present = std::any_of(m_ImmediateRequests.begin(), m_ImmediateRequests.end(),
                                             [&](const ProbeRenderRequest& r) { return r.probe == &probe; });
            if (!present)
                m_ImmediateRequests.push_back({&probe, kAllFaces, ProbeRenderRequest::kEverything});
            probe.pending = true;
        }
    }
    else if (listed)
    {
        // Six face entries and two convolutions take at least eight calls of ProcessRequests,
        // against three when the faces are drawn together. Face 3 has the mask 1 << 3 = 8.
        if (timeSlicingMode == kReflectionProbeIndividualFaces)
        {
            for (int32_t face = 0; face < 6; ++face)
                m_TimeSlicedRequests.push_back({&probe, 1 << face, ProbeRenderRequest::kRenderFaces});
        }
        else
        {
            m_TimeSlicedRequests.push_back({&probe, kAllFaces, ProbeRenderRequest::kRenderFaces});
        }
        m_TimeSlicedRequests.push_back({&probe, kAllFaces, ProbeRenderRequest::kFirstConvolution});
        m_TimeSlicedRequests.push_back({&probe, kAllFaces, ProbeRenderRequest::kSecondConvolutionAndFinish});
        probe.pending = true;
    }
    probe.requestedFrame = FrameCount();
    return probe.requestedFrame;
}

// Runs the waiting immediate requests and one time-sliced step. The result is true when the last
// step of a time-sliced render ran; an immediate render does not count. With realtime probes
// switched off the requests stay queued.
bool ReflectionProbeManager::ProcessRequests()
{
    const bool allowed = RealtimeProbesAllowed();
    m_RealtimeSettingCache = allowed ? 1 : 0;
    if (!allowed)
        return false;
    bool finished = false;
    // Requests made meanwhile wait for the next update; those of probes removed meanwhile are
    // passed over.
    ++m_ProcessDepth;
    // Worked on as a copy, since a capture can add to or remove from the member list while the
    // loop runs.
    dynamic_array<ProbeRenderRequest> immediate(m_ImmediateRequests);
    m_ImmediateRequests.clear();
    for (size_t i = 0; i < immediate.size(); ++i)
    {
        const ProbeRenderRequest request = immediate[i];
        if (WasRemovedWhileProcessing(request.probe))
            continue;
        finished |= request.kind == ProbeRenderRequest::kSecondConvolutionAndFinish;
        RunRequest(request);
    }
    if (!m_TimeSlicedRequests.empty())
    {
        // Copied out and removed before it runs, because the run may change the queue.
        const ProbeRenderRequest request = m_TimeSlicedRequests.front();
        m_TimeSlicedRequests.pop_front();
        finished |= request.kind == ProbeRenderRequest::kSecondConvolutionAndFinish;
        RunRequest(request);
    }
    // A nested call must leave the list to the outer one, which still checks its copied requests
    // against it.
    if (--m_ProcessDepth == 0)
        m_RemovedWhileProcessing.clear();
    return finished;
}

bool ReflectionProbeManager::WasRemovedWhileProcessing(const ReflectionProbe* probe) const
{
    return std::find(m_RemovedWhileProcessing.begin(), m_RemovedWhileProcessing.end(), probe) !=
           m_RemovedWhileProcessing.end();
}

// Runs one step of a render. The steps share probe.renderTarget, which the first takes from the
// pool and FinishRender gives back.
void ReflectionProbeManager::RunRequest(const ProbeRenderRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
    case ProbeRenderRequest::kRenderFaces:
        RenderFaces(probe, request.faceMask);
        break;
    case ProbeRenderRequest::kFirstConvolution:
        Convolve(probe, 1, 1, false);
        break;
    case ProbeRenderRequest::kSecondConvolutionAndFinish:
        Convolve(probe, 2, -1, true);
        FinishRender(probe);
        break;
    case ProbeRenderRequest::kEverything:
    {
        const RenderSettings* settings = GetRenderSettings();
        const int32_t bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
        // Each bounce stores its result before the next begins, so with two bounces the second
        // capture can show the reflections of the first. FinishRender also gives the target back,
        // and the next RenderFaces takes one again.
        for (int32_t bounce = 0; bounce < bounces; ++bounce)
        {
            RenderFaces(probe, kAllFaces);
            // The capture ran scripts.
            if (WasRemovedWhileProcessing(&probe))
                return;
            Convolve(probe, 1, 1, false);
            Convolve(probe, 2, -1, true);
            FinishRender(probe);
        }
        break;
    }
    default:
        break;
    }
}

void ReflectionProbeManager::RenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    // Kept until FinishRender, so faces drawn in separate steps land in one cubemap.
    if (probe.renderTarget == nullptr)
        probe.renderTarget = AcquireRenderTarget(probe);
    const RenderSettings* settings = GetRenderSettings();
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() == 1;
    if (oneBounce)
    {
        // With one bounce no probe sees another's reflection.
        for (ProbeShaderData& data : m_CubeData)
        {
            data.textureID = GetBlackCubeTextureId();
            data.decodeValues = NeutralDecodeValues();
        }
        for (PlanarProbeData& data : m_PlanarData)
        {
            data.textureID = GetBlackTextureId();
            data.decodeValues = NeutralDecodeValues();
        }
    }
    // Scripts run by the capture may remove the probe, so nothing below reads it; Rebuild puts
    // back the blanked textures from the probes still listed.
    CaptureReflectionProbe(*probe.renderTarget, &probe, faceMask, probe.occlusionCulling);
    if (oneBounce)
        Rebuild();
}

void ReflectionProbeManager::Convolve(ReflectionProbe& probe, int32_t firstMip, int32_t lastMip, bool finish)
{
    if (probe.renderTarget == nullptr)
        probe.renderTarget = AcquireRenderTarget(probe);
    ConvolveReflectionProbeTarget(*probe.renderTarget, true, kAllFaces, firstMip, lastMip, finish);
}

void ReflectionProbeManager::FinishRender(ReflectionProbe& probe)
{
    if (probe.renderTarget == nullptr)
        probe.renderTarget = AcquireRenderTarget(probe);
    RenderTexture* capture = probe.renderTarget->cubemap;
    // Resolved at the end of the render: a target texture destroyed in the meantime counts as
    // none, and the probe's own texture takes the result.
    if (RenderTexture* target = Resolve<RenderTexture>(probe.targetTexture))
    {
        // Blending the capture with itself is a plain copy.
        BlendCubemaps(capture, capture, target, 1.0f);
        if (RenderTexture* own = Resolve<RenderTexture>(probe.realtimeTexture))
            DestroySingleObject(own);
        probe.realtimeTexture = 0;
    }
    else
    {
        RenderTexture* own = Resolve<RenderTexture>(probe.realtimeTexture);
        if (own == nullptr)
        {
            own = CreateProbeTexture(probe);
            probe.realtimeTexture = own->GetInstanceID();
        }
        BlendCubemaps(capture, capture, own, 1.0f);
        // GetProbeTexture gives the black cube until this is set.
        probe.rendered = true;
        probe.pending = false;
        probe.lastRenderedFrame = FrameCount();
    }
    // Comes after the ids and flags above, because GetProbeTexture picks the texture from them.
    UpdateProbeData(probe);
    probe.queued = false;
    // From here another probe may take the target, so the copy has to be done by now.
    probe.renderTarget->free = 1;
    probe.renderTarget = nullptr;
}

// Makes a texture in the format a probe needs, both for the pool's pair and for the probe's own
// result. The key in AcquireRenderTarget must cover whatever the description depends on here, or a
// pooled texture could go to a probe it does not fit.
RenderTexture* ReflectionProbeManager::CreateProbeTexture(const ReflectionProbe& probe) const
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const bool cube = probe.type != kReflectionProbeTypePlanar;
    const bool linear = GetActiveColorSpace() == 1;
    const bool mipMapped = caps.hasMipMappedRenderTextures && !(cube && caps.noMipMappedCubeRenderTextures);

    auto* texture = MIREL_NEW(RenderTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*texture);
    texture->ResetToDefaults();
    texture->SetHideFlags(kHiddenObjectFlags);
    texture->SetName(ProbeName(probe));
    texture->SetWidth(probe.resolution);
    texture->SetHeight(probe.resolution);
    texture->SetColorFormat(probe.hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat());
    texture->SetDepthFormat(0);
    texture->SetDimension(cube ? kTexDimCube : kTexDim2D);
    texture->SetSRGBReadWrite(linear && !probe.hdr);
    texture->SetUseMipMap(mipMapped);
    // The convolution writes the mips, and generated ones would replace its blur.
    texture->SetGenerateMips(false);
    if (mipMapped)
        texture->SetFilterMode(kFilterTrilinear);
    texture->InitializeAfterLoad(4);
    texture->Create();
    return texture;
}

// Hands out a free target with the same key, or makes one. The pool therefore grows with the
// number of targets held at once, and empties when ReleaseRenderTargets runs. The target stays
// taken until its holder sets free back to 1.
ProbeRenderTarget* ReflectionProbeManager::AcquireRenderTarget(const ReflectionProbe& probe)
{
    const uint64_t deviceKey = GetGfxDevice().GetDeviceKey();
    const int32_t type = probe.type;
    const int32_t resolution = probe.resolution;
    const uint8_t hdr = probe.hdr ? 1 : 0;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t linearNotHDR = colorSpace == 1 && !probe.hdr ? 1 : 0;
    Hash128 key;
    key.u64[0] = 0;
    key.u64[1] = 0;
    HashInto(key, &deviceKey, sizeof(deviceKey));
    HashInto(key, &type, sizeof(type));
    HashInto(key, &resolution, sizeof(resolution));
    HashInto(key, &hdr, sizeof(hdr));
    HashInto(key, &colorSpace, sizeof(colorSpace));
    HashInto(key, &linearNotHDR, sizeof(linearNotHDR));

    for (ProbeRenderTarget* target : m_RenderTargets)
    {
        if (target->free != 0 && target->key[0] == key.u64[0] && target->key[1] == key.u64[1])
        {
            target->free = 0;
            return target;
        }
    }
    auto* target = MIREL_NEW(ProbeRenderTarget, kMemTexture);
    ProbeRenderTarget::Init(*target);
    target->key[0] = key.u64[0];
    target->key[1] = key.u64[1];
    target->free = 0;
    target->cubemap = CreateProbeTexture(probe);
    target->workCubemap = CreateProbeTexture(probe);
    target->ownsTextures = 1;
    m_RenderTargets.push_back(target);
    return target;
}

void ReflectionProbeManager::ReleaseRenderTargets(bool destroyTextures)
{
    for (ProbeRenderTarget* target : m_RenderTargets)
    {
        if (destroyTextures && target->ownsTextures != 0)
        {
            DestroySingleObject(target->cubemap);
            DestroySingleObject(target->workCubemap);
        }
        MIREL_DELETE(target, kMemTexture);
    }
    m_RenderTargets.clear();
    // The records are gone: no probe may keep one.
    for (ReflectionProbe* probe : m_Probes)
        probe->renderTarget = nullptr;
}

// Picks the texture by mode. A baked or custom texture that does not resolve gives null, and
// UpdateProbeData then puts a black one in its place.
Texture* ReflectionProbeManager::GetProbeTexture(const ReflectionProbe& probe) const
{
    switch (probe.mode)
    {
    case kReflectionProbeBaked:
        return Resolve<Texture>(probe.bakedTexture);
    case kReflectionProbeRealtime:
    {
        RenderTexture* own = Resolve<RenderTexture>(probe.realtimeTexture);
        if (own != nullptr && probe.rendered)
            return own;
        return GetBlackCube();
    }
    case kReflectionProbeCustom:
        return Resolve<Texture>(probe.customTexture);
    default:
        LogFormatted(kLogError, __FILE__, __LINE__, "Unknown probe mode: %d", probe.mode);
        return nullptr;
    }
}

// Finds the camera by id and makes another if it is gone. The camera is disabled, so it renders
// when a capture asks for it and not along with the scene's cameras.
Camera* ReflectionProbeManager::CreateReflectionProbeCamera()
{
    if (Camera* camera = Resolve<Camera>(m_Camera))
        return camera;
    m_Camera = 0;
    GameObject& holder = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kHiddenObjectFlags,
                                                       "Transform", "Camera", nullptr);
    Camera* camera = holder.QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    m_Camera = camera->GetInstanceID();
    camera->SetEnabled(false);
    return camera;
}

// Chooses the two probe slots for a renderer and the share of the first. Usage 0 or an empty probe
// array gives the default block. Otherwise the overlapping boxes are ranked with Better, the best
// two fill the slots, and the default fills a slot left over. Usage 3 gives the first slot the
// full share, usage 2 fades a lone probe towards the default, and the remaining usages give a lone
// probe the full share.
void ReflectionProbeManager::GetRendererReflections(const BaseRenderer& renderer, const AABB& rendererBounds,
                                                    const ReflectionProbeBlock& defaultBlock,
                                                    ReflectionProbeBlock& out) const
{
    int32_t mode = renderer.GetReflectionProbeUsage();
    if (mode <= 0 || m_CubeBoxes.empty())
    {
        out = defaultBlock;
        return;
    }

    AABB bounds = rendererBounds;
    int32_t forcedIndex = -1;
    int32_t forcedImportance = 0;
    if (const Transform* anchor = Resolve<Transform>(renderer.GetProbeAnchor().GetInstanceID()))
    {
        const GameObject* holder = anchor->GetGameObjectPtr();
        const Component* probeComponent =
            holder != nullptr ? holder->QueryComponentByClassId(kReflectionProbeClassID) : nullptr;
        // An anchor that is itself a listed cube probe is forced, whatever its box covers.
        if (probeComponent != nullptr)
        {
            for (const ReflectionProbe* probe : m_Probes)
            {
                if (probe->type == kReflectionProbeTypeCube && probe->index != -1 && probe->transform != nullptr &&
                    probe->transform->GetGameObjectPtr() == holder)
                {
                    forcedIndex = probe->index;
                    forcedImportance = probe->importance;
                    break;
                }
            }
        }
        const Component* terrain = holder != nullptr ? holder->QueryComponentByClassId(kTerrainClassID) : nullptr;
        // With a forced probe the bounds stay the renderer's own. A terrain anchor lends its world
        // bounds, and another anchor moves the renderer's box to its position at unchanged size.
        if (forcedIndex != -1)
            mode = 3;
        else if (terrain != nullptr && GetTerrainManager() != nullptr)
            GetTerrainManager()->GetTerrainWorldBounds(*terrain, bounds);
        else
            bounds.m_Center = anchor->GetPosition();
    }

    const Vector3f low = bounds.GetMin();
    const Vector3f high = bounds.GetMax();
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    const auto distanceTo = [&](const ProbeBox& box) {
        float sum = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float d = box.center[axis] - bounds.m_Center[axis];
            sum += d * d;
        }
        return sum;
    };
    if (forcedIndex != -1)
    {
        candidates.push_back({forcedIndex, 1.0f, forcedImportance, 0.0f});
    }
    else
    {
        candidates.reserve(m_CubeBoxes.size());
        for (size_t i = 0; i < m_CubeBoxes.size(); ++i)
        {
            const ProbeBox& box = m_CubeBoxes[i];
            float volume = 1.0f;
            bool overlaps = true;
            // On each axis the overlap runs from the greater low side to the smaller high side: -1
            // to 1 against 0 to 4 gives 1. Equal sides count as touching, with a volume of 0 that
            // is raised to the minimum below.
            for (int axis = 0; axis < 3 && overlaps; ++axis)
            {
                const float from = std::max(low[axis], box.center[axis] - box.extents[axis]);
                const float to = std::min(high[axis], box.center[axis] + box.extents[axis]);
                overlaps = from <= to;
                volume *= to - from;
            }
            if (!overlaps)
                continue;
            candidates.push_back(
                {int32_t(i), std::max(volume, kMinimumVolume), m_CubeData[i].importance, distanceTo(box)});
        }
        // An insertion sort: the weight tolerance makes the order intransitive, which std::sort
        // must not be given.
        for (size_t i = 1; i < candidates.size(); ++i)
        {
            const Candidate moving = candidates[i];
            size_t j = i;
            for (; j > 0 && Better(moving, candidates[j - 1]); --j)
                candidates[j] = candidates[j - 1];
            candidates[j] = moving;
        }
    }
    if (candidates.empty())
    {
        out = defaultBlock;
        return;
    }

    for (size_t slot = 0; slot < 2; ++slot)
    {
        if (slot < candidates.size())
        {
            const size_t index = size_t(candidates[slot].index);
            FillSlot(out.probes[slot], m_CubeBoxes[index], m_CubeData[index]);
        }
        else
        {
            out.probes[slot] = defaultBlock.probes[slot];
        }
    }

    if (mode == 3)
    {
        out.blendFactor = 1.0f;
    }
    else
    {
        const float volume = std::max(8.0f * bounds.m_Extent.x * bounds.m_Extent.y * bounds.m_Extent.z, kMinimumVolume);
        const Candidate& first = candidates[0];
        if (candidates.size() > 1 && candidates[1].weight > 0.0f)
        {
            const Candidate& second = candidates[1];
            const ProbeBox& b1 = m_CubeBoxes[size_t(first.index)];
            const ProbeBox& b2 = m_CubeBoxes[size_t(second.index)];
            // The ranking leaves the second probe less or equally important. A less important one,
            // or one whose box surrounds the first's, fills what the first leaves: an overlap of 2
            // in a volume of 8 gives the first 0.25. A second box nested in the first takes its
            // own part: 2 of 8 leaves the first 0.75. Otherwise the two overlaps share: 3 and 1
            // give 0.75.
            if (second.importance < first.importance || BoxInside(b1, b2))
                out.blendFactor = first.weight / volume;
            else if (!BoxInside(b2, b1))
                out.blendFactor = first.weight / (first.weight + second.weight);
            else
                out.blendFactor = 1.0f - second.weight / volume;
        }
        else if (mode == 2)
        {
            // The second slot holds the default here, which gets the part of the volume the probe
            // does not cover.
            out.blendFactor = std::clamp(first.weight / volume, 0.0f, 1.0f);
        }
        else
        {
            out.blendFactor = 1.0f;
        }
    }

    for (ReflectionProbeBlendProbe& slot : out.probes)
    {
        // Box projection expects the shaded points inside the box, so the box grows over both
        // corners of the bounds. The block built by Rebuild has 0 here, which keeps its infinite
        // boxes out: minus infinity plus infinity would make the centre NaN.
        if (slot.position[3] > 0.0f)
        {
            EncapsulatePoint(slot, low);
            EncapsulatePoint(slot, high);
        }
    }
}

// A probe listed twice would get two entries. A new one has no place in the arrays until the next
// Rebuild.
void ReflectionProbeManager::AddProbe(ReflectionProbe& probe)
{
    if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end())
        m_Probes.push_back(&probe);
}

// Drops the probe and its queued requests. The arrays keep its entry until the next Rebuild, so
// the other probes' indices stay valid.
void ReflectionProbeManager::RemoveProbe(ReflectionProbe& probe)
{
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (it == m_Probes.end())
        return;
    m_Probes.erase(it);
    // ProcessRequests may hold a copied request for this probe, which it checks against this list.
    if (m_ProcessDepth > 0)
        m_RemovedWhileProcessing.push_back(&probe);
    // Its requests would outlive it.
    const auto ofProbe = [&](const ProbeRenderRequest& r) { return r.probe == &probe; };
    const auto kept = std::remove_if(m_ImmediateRequests.begin(), m_ImmediateRequests.end(), ofProbe);
    m_ImmediateRequests.resize(size_t(kept - m_ImmediateRequests.begin()));
    m_TimeSlicedRequests.erase(std::remove_if(m_TimeSlicedRequests.begin(), m_TimeSlicedRequests.end(), ofProbe),
                               m_TimeSlicedRequests.end());
    if (probe.renderTarget != nullptr)
        probe.renderTarget->free = 1;
    probe.renderTarget = nullptr;
    probe.pending = false;
    probe.queued = false;
    probe.index = -1;
}

void ReflectionProbeManager::OnActiveSceneChanged(SceneRecord* /*previous*/, SceneRecord* /*current*/)
{
    // The targets' textures are destroyed with the records; the next render makes new ones.
    if (s_Manager != nullptr)
        s_Manager->ReleaseRenderTargets(true);
}

void CreateReflectionProbeManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new ReflectionProbeManager();
    GetGlobalCallbacks().activeSceneChanged.Register(&ReflectionProbeManager::OnActiveSceneChanged);
}

void DestroyReflectionProbeManager()
{
    if (s_Manager == nullptr)
        return;
    // Unregistered before the manager goes, matching the one registration at creation.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ReflectionProbeManager::OnActiveSceneChanged);
    delete s_Manager;
    s_Manager = nullptr;
}

ReflectionProbeManager* GetReflectionProbeManager()
{
    return s_Manager;
}
