/*
 * Renders a reflection probe into its pooled target with the manager's hidden camera; a separate
 * call then blurs the target's mips. CaptureReflectionProbe chooses by probe type between a cube
 * capture of the masked faces and one orthographic view. Both use the same camera and leave their
 * settings on it, so settings carry over from one capture to the next. The capture counter and the
 * quality level's shadow distance are shared as well, and scope objects put them back on every
 * return.
 */
#include "Runtime/Camera/ReflectionProbeCapture.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kAllFaces = 63;
// Raises zero and negative scales to 0.01, so the aspect sx / sy stays finite;
// ReflectionProbes.cpp uses the same floor for the planar axes.
constexpr float kMinimumPlanarScale = 0.01f;

// A count instead of a flag, so an inner capture that ends leaves the outer one reported.
int32_t s_CaptureCount = 0;

// The capture counter raised for the scope and lowered on every way out.
class CaptureScope
{
public:
    CaptureScope() { ++s_CaptureCount; }
    ~CaptureScope() { --s_CaptureCount; }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
};

// The quality level's shadow distance replaced by the probe's for the scope (a negative one
// becomes 0), and put back on every way out.
class ShadowDistanceScope
{
public:
    explicit ShadowDistanceScope(float distance) : m_Quality(GetQualitySettingsIfLoaded())
    {
        if (m_Quality == nullptr)
            return;
        m_Saved = m_Quality->GetShadowDistance();
        m_Quality->SetShadowDistance(distance);
    }
    ~ShadowDistanceScope()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_Saved);
    }
    ShadowDistanceScope(const ShadowDistanceScope&) = delete;
    ShadowDistanceScope& operator=(const ShadowDistanceScope&) = delete;

private:
    QualitySettings* m_Quality;
    float m_Saved = 0.0f;
};

// Opaque and quantised to 8 bits a channel, as a stored colour would be.
ColorRGBAf OpaqueByteColor(const ColorRGBAf& color)
{
    const auto quantise = [](float c) {
        // A NaN fails the first test and becomes 0. For example 0.5 gives 128 / 255, about 0.502,
        // and an HDR value of 3 becomes 1.
        const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
        return float(int32_t(clamped * 255.0f + 0.5f)) / 255.0f;
    };
    return ColorRGBAf(quantise(color.r), quantise(color.g), quantise(color.b), 1.0f);
}

Camera* ProbeCamera()
{
    ReflectionProbeManager* probes = GetReflectionProbeManager();
    return probes != nullptr ? probes->CreateReflectionProbeCamera() : nullptr;
}

Transform* CameraTransform(Camera& camera)
{
    GameObject* holder = camera.GetGameObjectPtr();
    return holder != nullptr ? holder->GetTransformPtr() : nullptr;
}

void TakeProbeSettings(Camera& camera, const ReflectionProbe& probe)
{
    // The camera is reused between captures, so these are set again for each probe; projection,
    // aspect and occlusion culling are left to the callers.
    camera.SetBackgroundColor(OpaqueByteColor(probe.backgroundColor));
    camera.SetNearClipPlane(probe.nearClip);
    camera.SetFarClipPlane(probe.farClip);
    camera.SetClearFlags(uint32_t(probe.clearFlags));
    camera.SetCullingMask(probe.cullingMask);
}
} // namespace

void ProbeRenderTarget::Init(ProbeRenderTarget& target)
{
    // The struct has no member initialisers, so a new record holds no defined values until this
    // runs.
    target.key[0] = 0;
    target.key[1] = 0;
    target.free = 1;
    target.cubemap = nullptr;
    target.workCubemap = nullptr;
    target.ownsTextures = 0;
}

int32_t GetReflectionProbeCaptureCount()
{
    return s_CaptureCount;
}

void CaptureReflectionProbe(ProbeRenderTarget& target, const ReflectionProbe* probe, int32_t faceMask,
                            bool occlusionCulling)
{
    if (probe == nullptr || probe->type == 0)
        CaptureReflectionProbeCube(probe, target.cubemap, faceMask, occlusionCulling);
    else if (probe->type == 1)
        CaptureReflectionProbePlanar(*probe, target.cubemap, occlusionCulling);
}

void CaptureReflectionProbeCube(const ReflectionProbe* probe, RenderTexture* cubemap, int32_t faceMask,
                                bool occlusionCulling)
{
    // The colour may be dropped just when all six faces are drawn again; a single-face capture
    // must keep the faces drawn before it.
    if (cubemap != nullptr && cubemap->IsCreated())
        RenderTexture::DiscardContents(cubemap, faceMask == kAllFaces, true);
    Camera* camera = ProbeCamera();
    if (camera == nullptr)
        return;
    Transform* transform = CameraTransform(*camera);
    // The faces follow the world axes, so a probe's own rotation has no effect on a cube capture.
    if (transform != nullptr)
        transform->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // A planar capture switches the same camera to orthographic.
    camera->SetOrthographic(false);

    // Lives to the end of the function, so it covers both the probe and the sky-only capture;
    // planar captures do not raise the counter.
    CaptureScope capturing;
    if (probe != nullptr)
    {
        if (transform != nullptr && probe->transform != nullptr)
            transform->SetPosition(probe->transform->GetPosition());
        ShadowDistanceScope shadows(probe->shadowDistance);
        TakeProbeSettings(*camera, *probe);
        camera->SetAspect(1.0f);
        camera->SetOcclusionCulling(occlusionCulling);
        camera->RenderToCubemap(cubemap, uint32_t(faceMask));
        return;
    }
    // The sky alone.
    if (transform != nullptr)
        transform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetAspect(1.0f);
    camera->RenderToCubemap(cubemap, uint32_t(faceMask));
}

void CaptureReflectionProbePlanar(const ReflectionProbe& probe, RenderTexture* texture, bool occlusionCulling)
{
    if (probe.transform == nullptr)
        return;
    const Matrix4x4f pose = probe.transform->GetLocalToWorldMatrixNoScale();
    const Vector3f position(pose[12], pose[13], pose[14]);
    const Vector3f y(pose[4], pose[5], pose[6]);
    const Vector3f z(pose[8], pose[9], pose[10]);
    const Vector3f scale = probe.transform->GetLossyScale();
    const float sx = std::max(scale.x, kMinimumPlanarScale);
    const float sy = std::max(scale.y, kMinimumPlanarScale);

    Camera* camera = ProbeCamera();
    if (camera == nullptr)
        return;
    if (Transform* transform = CameraTransform(*camera))
    {
        // The camera stands the near distance out along z and looks back along -z, so its near
        // plane falls on the probe's own plane: with the probe at the origin facing +z and near
        // 0.3, it stands at z = 0.3 and sees from z = 0 towards negative z.
        transform->SetPosition(position + z * probe.nearClip);
        Quaternionf rotation;
        if (LookRotationToQuaternion(-z, -y, &rotation))
            transform->SetRotation(rotation);
    }
    ShadowDistanceScope shadows(probe.shadowDistance);
    TakeProbeSettings(*camera, probe);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    // The size follows the y scale and the aspect widens it to the x scale: scale (3, 1.5) gives
    // size 1.5 and aspect 2.
    camera->SetOrthographicSize(sy);
    camera->SetAspect(sx / sy);
    camera->SetOcclusionCulling(occlusionCulling);
    camera->SetTargetTexture(texture != nullptr ? texture->GetInstanceID() : 0);
    camera->RenderFromScript(Camera::kRenderBindTarget, nullptr, "");
}

int32_t ConvolveReflectionProbeTarget(ProbeRenderTarget& target, bool skipSeed, uint32_t faceMask, int32_t firstMip,
                                      int32_t lastMip, bool finish)
{
    // CreateProbeTexture leaves mips out where the device cannot render to them, and the capture
    // then stays unblurred.
    if (target.cubemap == nullptr || !target.cubemap->HasMipMaps())
        return -1;
    return ConvolveCubemap(target.cubemap, target.workCubemap, skipSeed, faceMask, firstMip, lastMip, finish);
}
