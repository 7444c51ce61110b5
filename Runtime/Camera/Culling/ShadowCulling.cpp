/*
 * Derives the parameters that one camera's shadow culling works from, answers whether shadows are
 * possible at all, and closes the gaps in index lists culled in blocks. ComputeShadowCullParams
 * inverts the camera's world-to-clip matrix, tests the frustum's shape, rebuilds a plain
 * projection if the shape is skewed, and takes the planes and the fit sphere from the result.
 * Without a usable inverse it falls back to a shadow distance of 0. The index-list combine step is
 * independent of this and has to run after the block jobs have written their survivor counts.
 */
#include "Runtime/Camera/Culling/ShadowCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/FrustumGeometry.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Null while the quality settings are not loaded; the callers then answer as if shadows or the
// stable fit were switched off.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

bool IsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The inverse counts only when it exists and holds no infinity or NaN: a projection whose near and
// far planes coincide has infinite depth terms, which the elimination turns into NaN without
// reporting a singular matrix.
bool InvertUsable(const Matrix4x4f& in, Matrix4x4f& out)
{
    return IsFinite(in) && Matrix4x4f::Invert(in, out) && IsFinite(out);
}

// A far corner lies where its near corner, pushed away from the camera by far / near, would lie.
bool FrustumIsRegular(const Matrix4x4f& clipToWorld, const Vector3f& position, float nearPlane, float farPlane)
{
    Vector3f corners[8];
    ExtractFrustumCorners(clipToWorld, corners);
    const float scale = farPlane / nearPlane;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        // The squared error may reach 0.01 of the squared edge length, so a far corner may be off
        // by a tenth of its edge. With near 1 and far 100, a near corner 0.5 to the side needs its
        // far corner 50 to the side. Parallel edges fail: 5 to the side at both ends is compared
        // with 500, so an orthographic frustum normally takes the rebuild too.
        const Vector3f e = position + (nearCorner - position) * scale - farCorner;
        // Written so that a NaN (near 0) counts as irregular.
        if (!(SqrMagnitude(e) <= 0.01f * SqrMagnitude(farCorner - nearCorner)))
            return false;
    }
    return true;
}
} // namespace

bool ShadowsWantedForLightType(int32_t lightType)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!caps.supportsRenderTextures || !caps.hasRenderToCubemap || !caps.hasShadowSamplers ||
        caps.maxRenderTextureSize <= 0)
        return false;
    const QualitySetting* quality = CurrentQuality();
    if (quality == nullptr || quality->shadows == 0)
        return false;
    // Other light types pass even at a shadow distance of 0.
    return lightType != kLightDirectional || quality->shadowDistance > 0.0f;
}

float GetShadowSphereShiftFactor(const Camera& camera, float fieldOfView)
{
    if (camera.GetOrthographic())
        return 0.4f;
    const float c = 1.0f - fieldOfView / 180.0f;
    if (c < 0.0f)
        return 0.0f;
    if (c > 1.0f)
        return 0.4f;
    // A field of view of 90 gives c = 0.5 and a factor of 0.2; a narrower view shifts the sphere
    // further forward.
    return 0.4f * c;
}

int32_t ComputeShadowFitSphere(const Camera& camera, Vector3f& centre, float& radius)
{
    const QualitySetting* quality = CurrentQuality();
    if (quality == nullptr || quality->shadowProjection == 0)
        return 0;
    const float b = GetShadowSphereShiftFactor(camera, camera.GetFieldOfView());
    Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(forward);
    forward = length >= 1e-5f ? forward / length : Vector3f{0.0f, 0.0f, 0.0f};
    // The shift uses the full radius, so it has to come before the shrink. With b = 0.2 and radius
    // 100 the centre moves 20 and the radius becomes 80, which still reaches exactly 100 ahead of
    // the old centre.
    centre = centre + forward * (b * radius);
    radius = (1.0f - b) * radius;
    return 1;
}

void ComputeShadowCullParams(const Camera& camera, const CullingParameters& cullParameters,
                             const CullResults& sceneCullData, ShadowCullParams& out)
{
    // The reset matters for a reused record: the valid path sets neither shadowFrustumValid nor,
    // without a stable fit, the sphere, and relies on their defaults.
    out = ShadowCullParams();
    out.camera = &camera;
    out.sceneCullData = &sceneCullData;

    const Vector2f shadowDistance = camera.GetShadowDistance();
    out.shadowDistance = shadowDistance.x;
    out.cameraPosition = camera.GetPosition();
    Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(forward);
    forward = length >= 1e-5f ? forward / length : Vector3f{0.0f, 0.0f, 0.0f};
    out.viewDirection = forward;
    const Vector2f target = camera.GetTargetSize();
    out.targetWidth = target.x;
    out.targetHeight = target.y;
    out.cameraNear = camera.GetNearPlaneDistance();
    out.cameraFar = camera.GetFarPlaneDistance();
    out.shadowDistanceRatio = out.cameraFar != 0.0f ? out.shadowDistance / out.cameraFar : 0.0f;

    out.cameraWorldToClip = camera.GetWorldToClipMatrix();
    bool valid = InvertUsable(out.cameraWorldToClip, out.shadowClipToWorld);
    if (valid)
    {
        out.shadowWorldToClip = out.cameraWorldToClip;
        if (!FrustumIsRegular(out.shadowClipToWorld, out.cameraPosition, out.cameraNear, out.cameraFar))
        {
            // An oblique or otherwise skewed projection: shadows are culled against the plain
            // frustum of the camera's settings.
            Matrix4x4f projection;
            camera.CalculateProjection(projection, out.cameraNear, out.cameraFar);
            MultiplyMatrices4x4(projection, camera.GetWorldToCameraMatrix(), out.shadowWorldToClip);
            // The rebuilt matrix can lack an inverse as well, for example with equal near and far
            // planes, and then takes the fallback below. cameraWorldToClip keeps the camera's own
            // projection either way.
            valid = InvertUsable(out.shadowWorldToClip, out.shadowClipToWorld);
        }
    }

    const float base = Dot(forward, out.cameraPosition);
    out.farPlaneBase = base;
    if (valid)
    {
        Plane planes[6];
        ExtractFrustumPlanes(out.shadowWorldToClip, planes);
        // The extracted near and far planes are replaced by planes square to the view direction. A
        // point is inside when dot(normal, point) + distance is not negative. For a camera at z =
        // 10 looking along +z with near 0.3 and shadow distance 50, base is 10, the near distance
        // is -10.3 and the shadow far distance is 60, so a point at z = 61 yields -1 and is
        // outside.
        planes[4].normal = forward;
        planes[4].distance = -base - out.cameraNear;
        planes[5].normal = -forward;
        planes[5].distance = base;
        std::copy(planes, planes + 6, out.shadowCullPlanes);
        std::copy(planes, planes + 6, out.cameraCullPlanes);
        out.shadowCullPlanes[5].distance = base + out.shadowDistance;
        out.cameraCullPlanes[5].distance = base + out.cameraFar;

        Vector3f centre = out.cameraPosition;
        float radius = out.shadowDistance;
        // The sphere starts at the camera with the shadow distance as radius. If the fit is off,
        // these locals are dropped and the huge default radius stays.
        out.fitSphereUsed = ComputeShadowFitSphere(camera, centre, radius);
        if (out.fitSphereUsed != 0)
        {
            out.fitSphereCentre = centre;
            out.fitSphereRadius = radius;
        }
    }
    else
    {
        // Nothing derived from a matrix without an inverse: no shadows for this camera, and what
        // reads the planes sees the camera's own culling planes.
        out.shadowFrustumValid = false;
        out.shadowDistance = 0.0f;
        out.shadowDistanceRatio = 0.0f;
        out.shadowClipToWorld = Matrix4x4f::Identity();
        out.shadowWorldToClip = Matrix4x4f::Identity();
        for (int i = 0; i < 16; ++i)
            if (!std::isfinite(out.cameraWorldToClip[i]))
                out.cameraWorldToClip[i] = 0.0f;
        // A plane the camera could not build from its matrix (non-finite) rejects nothing here.
        const int32_t count = std::min(cullParameters.cullingPlaneCount, 6);
        for (int32_t i = 0; i < count; ++i)
        {
            Plane plane = cullParameters.cullingPlanes[i];
            if (!std::isfinite(plane.normal.x) || !std::isfinite(plane.normal.y) || !std::isfinite(plane.normal.z) ||
                !std::isfinite(plane.distance))
                plane = Plane();
            out.cameraCullPlanes[i] = plane;
            out.shadowCullPlanes[i] = plane;
        }
    }
    out.fitSphereRadiusSquared = out.fitSphereRadius * out.fitSphereRadius;

    // The size comes from the destination, so the camera's array must hold at least 32 floats.
    std::memcpy(out.layerCullDistances, camera.GetLayerCullDistances(), sizeof(out.layerCullDistances));
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = sceneCullData.replacement.shader;
    out.replacementTag = sceneCullData.replacement.tagID;
}

void CombineIndexLists(void* userData)
{
    IndexListCombineJob* job = static_cast<IndexListCombineJob*>(userData);
    int32_t* indices = job->out->indices;
    int32_t total = job->blockCount > 0 ? job->blocks[0].survivors : 0;
    for (int32_t b = 1; b < job->blockCount; ++b)
    {
        const IndexListBlock& block = job->blocks[b];
        // With blocks starting at 0, 100 and 200 and survivors 30, 0 and 50, the third block moves
        // from 200 to 30 and the count becomes 80. Blocks must be in ascending order, or a move
        // could overwrite survivors not yet read. Source and target may overlap, hence memmove.
        if (block.first != total && block.survivors > 0)
            std::memmove(indices + total, indices + block.first, sizeof(int32_t) * size_t(block.survivors));
        total += block.survivors;
    }
    job->out->count = total;
    // The job is the head of this allocation, so nothing may read it or its blocks afterwards.
    MIREL_FREE(kMemTempJobAlloc, userData);
}

void PrepareShadowCulling(const Vector3f& cameraPosition, ShadowCullRange& block)
{
    block.cameraPosition = cameraPosition;
    block.shadowSphereCenter = cameraPosition;
}

bool CanUseScreenSpaceShadowsService()
{
    // The device and the quality level allow shadows at all; the light type plays no part here.
    return ShadowsWantedForLightType(kLightSpot);
}
