/*
 * Works out where a light's shadow map is drawn from and how a receiver's position maps into it,
 * writing the results back into the job. ComputeShadowProjections picks the path by light type. A
 * directional light takes three steps that must keep their order: the cascades are fitted one by
 * one, the casters are masked against the fitted spheres and slices, and the shadow matrices are
 * then moved into their atlas cells. A cascade that cannot be fitted is marked invalid instead of
 * stopping the job, and the later steps check that mark.
 */
#include "Runtime/Camera/Lights/ShadowProjection.h"

#include "Runtime/Graphics/FrustumGeometry.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Lights/ShadowMapJob.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Written as a negated test so that a NaN bound counts as empty too. A flat box, its minimum equal
// to its maximum, is not empty; one with its minimum above its maximum on one axis is.
bool IsEmpty(const BoundsMinMax& bounds)
{
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}

// Leaves a plain camera behind, so that these three matrices hold finite numbers even for a reader
// that does not check valid. The cascade's view-projection and shadow matrices are not touched
// here.
void SetInvalidProjection(ShadowCascadeInfo& cascade)
{
    cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    cascade.lightToWorld.SetIdentity();
    cascade.worldToView.SetIdentity();
    cascade.valid = false;
}

// Widens before multiplying, so the products keep the digits float would round off: around 100000
// units, neighbouring floats are already about 0.008 apart.
double DotDouble(const Vector3f& a, const Vector3f& b)
{
    return double(a.x) * double(b.x) + double(a.y) * double(b.y) + double(a.z) * double(b.z);
}

// The x and y ranges of points in the light's frame relative to the eye.
struct Extents
{
    // The ranges start inverted, so the first point added sets both ends of each.
    float xMin = std::numeric_limits<float>::infinity();
    float xMax = -std::numeric_limits<float>::infinity();
    float yMin = std::numeric_limits<float>::infinity();
    float yMax = -std::numeric_limits<float>::infinity();

    void Add(const Vector3f& point, const Vector3f& eye, const Vector3f& x, const Vector3f& y)
    {
        const Vector3f offset = point - eye;
        const float px = Dot(x, offset);
        const float py = Dot(y, offset);
        xMin = std::min(xMin, px);
        xMax = std::max(xMax, px);
        yMin = std::min(yMin, py);
        yMax = std::max(yMax, py);
    }
};

// One cascade's light camera; false leaves it invalid.
bool FitCascade(ShadowMapJobHeader& job, int32_t index, dynamic_array<Vector3f>& points)
{
    // The return value repeats cascade.valid, which is what the caller and
    // ComputeCasterCascadeMasks go by.
    ShadowCascadeInfo& cascade = job.cascades[index];
    const ShadowCullParams& cull = job.cullParams;
    const float nearPlane = cull.cameraNear;
    const float farPlane = cull.cameraFar;
    const int32_t mode = job.shadowProjection;
    const Vector3f& axisX = job.lightRight;
    const Vector3f& axisY = job.lightUp;
    const Vector3f& forward = job.lightForward;

    // Without a visible caster there is nothing to draw, and the eye and depth range below are
    // built on the caster box.
    if (IsEmpty(job.visibleCasterBounds))
    {
        SetInvalidProjection(cascade);
        return false;
    }

    // How far the stable-fit sphere reaches: the depth, as a fraction of the shadow distance, at
    // which the frustum's far corners leave it.
    float reach = 1.0f;
    // The frustum's corners are taken in world space unless the stable fit manages to invert the
    // camera's projection. They are then in camera space, and cameraSpace tells the sphere code to
    // bring its centre back to the world.
    Matrix4x4f cornerSource = cull.shadowClipToWorld;
    bool cameraSpace = false;
    if (mode == 1)
    {
        Matrix4x4f inverse;
        if (Matrix4x4f::Invert(job.cameraProjection, inverse))
        {
            // Applies the inverse projection to the clip point (1, 1, 1, 1): each row's sum is one
            // component, and the division by w gives a far corner in camera space. A w close to
            // zero keeps the world-space corners and a reach of 1.
            const float w = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
            if (std::fabs(w) > 1e-7f)
            {
                const Vector3f corner{
                    (inverse.Get(0, 0) + inverse.Get(0, 1) + inverse.Get(0, 2) + inverse.Get(0, 3)) / w,
                    (inverse.Get(1, 0) + inverse.Get(1, 1) + inverse.Get(1, 2) + inverse.Get(1, 3)) / w,
                    (inverse.Get(2, 0) + inverse.Get(2, 1) + inverse.Get(2, 2) + inverse.Get(2, 3)) / w};
                // The length of the corner ray per unit of depth: 1 would be the view axis itself,
                // and a wider view gives more.
                const float ratio = Magnitude(corner) / farPlane;
                const float k2 = ratio * ratio;
                const float b = job.sphereShiftFactor;
                if (k2 > 0.0f)
                {
                    // In units of the shadow distance the sphere has its centre at depth b and a
                    // radius of 1 - b. The corner ray at depth t is at squared distance t*t*k2 -
                    // 2*t*b + b*b from that centre; setting this equal to (1 - b) squared and
                    // taking the larger root gives reach. With b = 0.5 and k2 = 2 that is (0.5 +
                    // sqrt(0.25 + 0.5 - 0.5)) / 2 = 0.5, so the corners leave the sphere halfway.
                    reach = (b + std::sqrt(b * b + (1.0f - b) * (1.0f - b) * k2 - b * b * k2)) / k2;
                    cornerSource = inverse;
                    cameraSpace = true;
                }
            }
        }
    }
    // Turns a distance from the camera into a fraction of the near-to-far range. With near 1, far
    // 101, a shadow distance of 51 and a reach of 1 it is 50 / 100 = 0.5.
    const float depthFraction = (cull.shadowDistance * reach - nearPlane) / (farPlane - nearPlane);
    // The negated test also rejects NaN. A shadowed range that ends at or before the near plane
    // stops here.
    if (!(depthFraction > 1e-5f))
    {
        SetInvalidProjection(cascade);
        return false;
    }

    Vector3f corners[8];
    Vector3f slice[8];
    ExtractFrustumCorners(cornerSource, corners);
    // The splits divide the shadowed part, not the whole frustum: with a depth fraction of 0.5,
    // splits of 0.2 and 0.6 cut at 0.1 and 0.3, which for near 1 and far 101 are depths 11 and 31.
    const float f0 = depthFraction * job.splitFractions[index];
    const float f1 = depthFraction * job.splitFractions[index + 1];
    SliceFrustumCorners(corners, f0, f1, slice);
    cascade.sliceNear = nearPlane + (farPlane - nearPlane) * f0;
    cascade.sliceFar = nearPlane + (farPlane - nearPlane) * f1;

    if (mode == 0)
    {
        // Close fit: only what the receivers in the slice can be shadowed from.
        points.clear();
        // One buffer is passed from cascade to cascade, hence the clear before it is filled. No
        // points means the slice has no receivers to cover.
        ClipAndExtrudeFrustumToBox(slice, forward, job.receiverBounds, points);
        if (points.empty())
        {
            SetInvalidProjection(cascade);
            return false;
        }
    }

    const BoundsMinMax& casters = job.visibleCasterBounds;
    const Vector3f casterCentre = (casters.m_Min + casters.m_Max) * 0.5f;
    const float rho = Magnitude(casters.m_Max - casters.m_Min) * 0.5f;
    // A provisional eye, 1.2 bounding radii behind the casters' centre. It is the origin of the
    // extents and depths measured below and cancels out when centre is formed from them.
    Vector3f eye = casterCentre - forward * (rho * 1.2f);
    // The depth range has to hold the receivers as well as the casters, or a receiver beyond the
    // last caster would fall past the far plane.
    BoundsMinMax depthBox = casters;
    depthBox.m_Min = {std::min(depthBox.m_Min.x, job.receiverBounds.m_Min.x),
                      std::min(depthBox.m_Min.y, job.receiverBounds.m_Min.y),
                      std::min(depthBox.m_Min.z, job.receiverBounds.m_Min.z)};
    depthBox.m_Max = {std::max(depthBox.m_Max.x, job.receiverBounds.m_Max.x),
                      std::max(depthBox.m_Max.y, job.receiverBounds.m_Max.y),
                      std::max(depthBox.m_Max.z, job.receiverBounds.m_Max.z)};
    Vector3f boxCorners[8];
    depthBox.Corners(boxCorners);
    float zMin = std::numeric_limits<float>::infinity();
    float zMax = -std::numeric_limits<float>::infinity();
    for (const Vector3f& corner : boxCorners)
    {
        const float z = Dot(forward, corner - eye);
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    const float midDepth = (zMin + zMax) * 0.5f;
    const float halfDepth = (zMax - zMin) * 0.5f;

    Extents extents;
    float width = 0.0f;
    float height = 0.0f;
    if (mode == 1)
    {
        Vector3f centre;
        float radius = 0.0f;
        BoundingSphereOfFrustumSlice(slice, centre, radius);
        // The sphere bulges past the slice, so its far side becomes sliceFar, up to the shadow
        // distance. ComputeCasterCascadeMasks places its far plane by this value and would
        // otherwise drop casters that the sphere still needs. Camera space has negative z in
        // front, hence the fabs.
        cascade.sliceFar = std::min(cull.shadowDistance, std::fabs(centre.z) + radius);
        const Vector3f worldCentre = cameraSpace ? job.cameraToWorld.MultiplyPoint3(centre) : centre;
        cascade.sphereCentre = worldCentre;
        cascade.sphereRadius = radius;
        const Vector3f offset = worldCentre - eye;
        const float cx = Dot(axisX, offset);
        const float cy = Dot(axisY, offset);
        // A sphere is equally wide from every side, so the view's size depends on the radius alone
        // and does not change as the camera turns. The snapping below relies on such a steady
        // texel size to hold the shadow edges still.
        extents.xMin = cx - radius;
        extents.xMax = cx + radius;
        extents.yMin = cy - radius;
        extents.yMax = cy + radius;
        width = height = 2.0f * radius;
    }
    else
    {
        if (mode == 0)
            for (const Vector3f& point : points)
                extents.Add(point, eye, axisX, axisY);
        else
            for (const Vector3f& corner : slice)
                extents.Add(corner, eye, axisX, axisY);
        width = extents.xMax - extents.xMin;
        height = extents.yMax - extents.yMin;
    }

    // Cascades sit side by side in the atlas: a border of ten texels keeps filtering inside.
    if (job.cascadeCount > 1)
    {
        height += height / float(job.cellHeight) * 10.0f;
        width += width / float(job.cellWidth) * 10.0f;
    }
    // Taken after the border is added, so that the snapping uses the texel really drawn: a width
    // of 100 over a cell of 1000 grows to 101, and the texel to 0.101.
    cascade.texelSizeX = width / float(job.cellWidth);
    cascade.texelSizeY = height / float(job.cellHeight);

    const Vector3f centre = eye + axisX * ((extents.xMin + extents.xMax) * 0.5f) +
                            axisY * ((extents.yMin + extents.yMax) * 0.5f) + forward * midDepth;
    // Whole texels across the light's view, so that a moving camera does not make the shadow's
    // edges crawl; in double precision, since world positions far from the origin lose the texel
    // in float.
    const double ox = std::fmod(DotDouble(axisX, centre), double(cascade.texelSizeX));
    const double oy = std::fmod(DotDouble(axisY, centre), double(cascade.texelSizeY));
    // Takes the remainder off along each light axis: a centre at 10.37 with a texel of 0.25 leaves
    // 0.12 and moves to 10.25. fmod keeps the sign, so -10.37 moves to -10.25, also a whole number
    // of texels.
    eye = {float(double(centre.x) - double(axisX.x) * ox - double(axisY.x) * oy),
           float(double(centre.y) - double(axisX.y) * ox - double(axisY.y) * oy),
           float(double(centre.z) - double(axisX.z) * ox - double(axisY.z) * oy)};
    eye = eye - forward * (1.1f * halfDepth);

    // The eye is 1.1 half depths before the middle, so the box spans 0.1 to 2.1 half depths in
    // front of it. With a half depth of 50 that is 5 to 105, between a near plane of 5 and a far
    // plane of 110. A positive offset pulls the near plane towards the light, even behind the eye,
    // which an orthographic view allows; a negative one is ignored.
    cascade.projectionNear = 0.1f * halfDepth - std::max(job.shadowNearPlaneOffset, 0.0f);
    cascade.projectionFar = 2.2f * halfDepth;
    cascade.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.projectionNear,
                                cascade.projectionFar);
    cascade.lightToWorld.SetPositionAndAxes(eye, axisX, axisY, forward);
    Matrix4x4f viewToWorld = cascade.lightToWorld;
    // The view looks down negative z, so the third axis is reversed before inverting. lightToWorld
    // itself keeps the light's forward.
    viewToWorld.Get(0, 2) = -forward.x;
    viewToWorld.Get(1, 2) = -forward.y;
    viewToWorld.Get(2, 2) = -forward.z;
    Matrix4x4f::Invert(viewToWorld, cascade.worldToView);
    cascade.viewProjection = cascade.projection * cascade.worldToView;
    cascade.shadowMatrix = GetShadowTextureScaleBias() * cascade.viewProjection;
    cascade.valid = true;

    // This matrix still spans the whole texture; ComputeDirectionalShadowCascades replaces it with
    // the one for the cascade's atlas cell.
    job.cascadeShadowMatrices[index] = cascade.shadowMatrix;
    job.cascadeSpheres[index][0] = cascade.sphereCentre.x;
    job.cascadeSpheres[index][1] = cascade.sphereCentre.y;
    job.cascadeSpheres[index][2] = cascade.sphereCentre.z;
    // Kept squared, the form SetCascadeShadowConstants hands on. Outside the stable fit the radius
    // is still the caller's -1e9, so the value here is about 1e18.
    job.cascadeSpheres[index][3] = cascade.sphereRadius * cascade.sphereRadius;
    return true;
}
} // namespace

// The halves in the last column are multiplied by w, so the mapping also holds before a
// perspective divide: 0.5x + 0.5w over w is 0.5(x/w) + 0.5, and a clip x of 0.2 lands at 0.6.
Matrix4x4f GetShadowTextureScaleBias()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.5f;
    m.Get(1, 1) = 0.5f;
    m.Get(2, 2) = 0.5f;
    m.Get(0, 3) = 0.5f;
    m.Get(1, 3) = 0.5f;
    m.Get(2, 3) = 0.5f;
    return m;
}

void ComputeDirectionalShadowCascades(ShadowMapJobHeader& job)
{
    const int32_t count = job.cascadeCount;
    // Four cascades make a grid of two by two and two sit side by side: a 2048 by 2048 map gives
    // cells of 1024 by 1024 or 1024 by 2048.
    job.columns = (count == 4 || count == 2) ? 2 : 1;
    job.rows = count == 4 ? 2 : 1;
    job.cellWidth = job.width / job.columns;
    job.cellHeight = job.height / job.rows;
    dynamic_array<Vector3f> points(kMemTempJobAlloc);
    for (int32_t row = 0; row < job.rows; ++row)
    {
        for (int32_t column = 0; column < job.columns; ++column)
        {
            const int32_t index = row * job.columns + column;
            ShadowCascadeInfo& cascade = job.cascades[index];
            // The job's cascade is reset first, so that a failed fit leaves nothing from an
            // earlier use.
            cascade = ShadowCascadeInfo{};
            cascade.lightToWorld.SetIdentity();
            cascade.worldToView.SetIdentity();
            cascade.sphereRadius = -1e9f;
            FitCascade(job, index, points);
        }
    }

    // Needs the spheres and slice depths just fitted, so it cannot run before the loop above.
    ComputeCasterCascadeMasks(job);

    int32_t lowestValid = -1;
    for (int32_t row = 0; row < job.rows; ++row)
    {
        for (int32_t column = 0; column < job.columns; ++column)
        {
            const int32_t index = row * job.columns + column;
            if (!job.cascades[index].valid)
            {
                job.cascadeShadowMatrices[index].SetZero();
                continue;
            }
            if (lowestValid < 0 || index < lowestValid)
                lowestValid = index;
            Matrix4x4f atlas;
            atlas.SetIdentity();
            // Shrinks the 0 to 1 range to one cell and moves it there. In a two by two atlas,
            // cascade 3 is column 1, row 1, so a coordinate of 0.5 becomes 0.5 * 0.5 + 0.5 = 0.75.
            atlas.Get(0, 0) = 1.0f / float(job.columns);
            atlas.Get(1, 1) = 1.0f / float(job.rows);
            atlas.Get(0, 3) = float(column) / float(job.columns);
            atlas.Get(1, 3) = float(row) / float(job.rows);
            job.cascadeShadowMatrices[index] = atlas * job.cascades[index].shadowMatrix;
        }
    }
    // A receiver that picks an unusable cascade (or one past the count) samples a usable one.
    const int32_t source = lowestValid >= 0 ? lowestValid : kMaxShadowCascades - 1;
    for (int32_t slot = 0; slot < kMaxShadowCascades; ++slot)
        if (slot >= count || !job.cascades[slot].valid)
            job.cascadeShadowMatrices[slot] = job.cascadeShadowMatrices[source];
}

void ComputeCasterCascadeMasks(ShadowMapJobHeader& job)
{
    const int32_t count = job.cascadeCount;
    // One bit per cascade, so four cascades give 15. The tests below only clear bits, and an
    // invalid cascade is skipped with its bits left set.
    const int32_t all = (1 << count) - 1;
    for (ShadowCasterData& caster : job.casters)
        caster.cascadeMask = all;

    if (job.shadowProjection == 1)
    {
        for (int32_t k = 0; k < count; ++k)
        {
            const ShadowCascadeInfo& cascade = job.cascades[k];
            if (!cascade.valid)
                continue;
            const float sx = Dot(job.lightRight, cascade.sphereCentre);
            const float sy = Dot(job.lightUp, cascade.sphereCentre);
            for (ShadowCasterData& caster : job.casters)
            {
                const float dx = Dot(job.lightRight, caster.bounds->m_Center) - sx;
                const float dy = Dot(job.lightUp, caster.bounds->m_Center) - sy;
                // Distance is measured across the light's view and not along it, since a caster
                // far up towards the light can still shade the sphere. With a sphere of radius 10
                // and a caster whose extent has length 2, the bit goes beyond a distance of 12.
                if (std::sqrt(dx * dx + dy * dy) > Magnitude(caster.bounds->m_Extent) + cascade.sphereRadius)
                    caster.cascadeMask &= ~(1 << k);
            }
        }
    }

    if (count <= 1)
        return;
    const ShadowCullParams& cull = job.cullParams;
    for (int32_t k = 0; k < count; ++k)
    {
        const ShadowCascadeInfo& cascade = job.cascades[k];
        if (!cascade.valid)
            continue;
        // The shadow frustum cut to the slice: near moved out to the slice's start, far in to its
        // end.
        Plane planes[6];
        std::copy(cull.shadowCullPlanes, cull.shadowCullPlanes + 6, planes);
        // Plane distances grow towards the inside. For a camera near of 0.3 and a slice from 20 to
        // 40 out of 150, the near plane loses 19.7 and the far plane 110.
        planes[4].distance -= cascade.sliceNear - cull.cameraNear;
        planes[5].distance += cascade.sliceFar - cull.shadowDistance;
        // The side planes are shared by the cascades, and the first near and last far plane border
        // no neighbour. Of four cascades, cascade 0 leaves just its far plane unflagged, and
        // cascade 1 both near and far.
        const bool skip[6] = {true, true, true, true, k == 0, k == count - 1};
        Plane casterPlanes[kMaxShadowCasterCullPlanes];
        int32_t planeCount = 0;
        CalculateShadowCasterCullPlanes(job.cameraOrthographic, planes, cull.shadowClipToWorld, cull.cameraPosition,
                                        kLightDirectional, job.lightForward, casterPlanes, planeCount, skip,
                                        cascade.sliceNear / cull.cameraNear, cascade.sliceFar / cull.cameraFar);
        for (ShadowCasterData& caster : job.casters)
            if (!IntersectAABBPlanes(*caster.bounds, casterPlanes, planeCount))
                caster.cascadeMask &= ~(1 << k);
    }
}

void ComputeSpotShadowProjection(ShadowMapJobHeader& job)
{
    // The light's own near plane, but at least a hundredth of the range, that floor being capped
    // at 0.1: a range of 5 gives a floor of 0.05, and a range of 50 gives 0.1.
    const float nearPlane = std::max(job.shadowNearPlane, std::min(job.lightRange * 0.01f, 0.1f));
    Matrix4x4f flip;
    // The light shines along its local positive z, while the projection expects negative z in
    // front.
    flip.SetScale({1.0f, 1.0f, -1.0f});
    job.spotView = flip * job.lightWorldToLocal;
    job.spotProjection.SetPerspectiveCotan(job.spotCotangent, nearPlane, job.lightRange);
    job.cascadeShadowMatrices[0] = GetShadowTextureScaleBias() * (job.spotProjection * job.spotView);
}

void ComputeCubeShadowProjections(ShadowMapJobHeader& job)
{
    // Right, up and back of each face.
    static const Vector3f kFaces[6][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    const float nearPlane = std::max(job.shadowNearPlane, std::min(job.lightRange * 0.01f, 0.1f));
    Matrix4x4f translation;
    translation.SetTranslate(-job.lightPosition);
    for (int32_t face = 0; face < 6; ++face)
    {
        Matrix4x4f rotation;
        // Axes at right angles and of unit length, set as rows, turn world directions into the
        // face's own. The light is moved to the origin first, hence the order of the product
        // below.
        rotation.SetRows(kFaces[face][0], kFaces[face][1], kFaces[face][2]);
        job.cubeFaceViews[face] = rotation * translation;
        // The view looks against its back vector, so the faces run +x, -x, +y, -y, +z, -z.
        job.cubeFaceDirections[face] = -kFaces[face][2];
        // Six square views of 90 degrees meet edge to edge around the light. The far plane lies
        // one percent past the range, 10.1 for a range of 10, so a surface right at the range is
        // not clipped.
        job.cubeFaceProjections[face].SetPerspective(90.0f, 1.0f, nearPlane, job.lightRange * 1.01f);
    }
}

void ComputeShadowProjections(ShadowMapJobHeader& job)
{
    switch (job.lightType)
    {
    case kLightDirectional:
        ComputeDirectionalShadowCascades(job);
        break;
    case kLightSpot:
        ComputeSpotShadowProjection(job);
        break;
    case kLightPoint:
        ComputeCubeShadowProjections(job);
        break;
    default:
        break;
    }
}
