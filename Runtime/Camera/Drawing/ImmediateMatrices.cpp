/*
 * Holds the arithmetic for drawing outside the render loops: rounding rectangles to pixels,
 * loading orthographic projections, saving and restoring device matrices, deriving frustum planes
 * and converting points between world and screen. The functions keep no state here; what lasts is
 * in the device or in the structs a caller holds. Save has to run before Restore, which uses the
 * device pointer that Save stored and rebuilds the frustum planes from the matrices it puts back.
 * The two load functions do not call UpdateDeviceFrustumPlanes themselves.
 */
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>

namespace
{
// Truncation toward zero into 32 bits, saturating; NaN gives 0.
int32_t TruncateToInt(float value)
{
    // NaN is the one value that differs from itself. It must be caught first, since converting it
    // to an integer is undefined.
    if (!(value == value))
        return 0;
    // This is the largest float below 2^31. The next float up is 2^31 itself, which no longer fits
    // in 32 bits.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The distance of a point in front of the camera along its view axis.
float ViewDistance(const Vector3f& point, const Matrix4x4f& cameraToWorld)
{
    // The camera looks along its negative z axis, hence the minus sign. With the camera at the
    // origin and z axis (0, 0, 1), the point (0, 0, -5) gives 5; points behind the camera give
    // negative values.
    return -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
}
} // namespace

RectInt RoundRectToPixels(const Rectf& r)
{
    const auto roundCorner = [](float v) {
        // 2.4 gives 2 and 2.5 gives 3. Below zero, -0.25 gives -1 and -1.25 gives -2.
        return v >= 0.0f ? TruncateToInt(std::floor(v + 0.5f)) : TruncateToInt(v - 0.9999999f);
    };
    // The far edges convert as unsigned values would: below zero is 0.
    const auto roundEdge = [](float v) {
        // 7.5 becomes 8 and -3 becomes 0. NaN fails the comparison and becomes 0 as well.
        const float edge = v + 0.5f;
        return edge > 0.0f ? TruncateToInt(edge) : int32_t(0);
    };
    const int32_t x0 = roundCorner(r.x);
    const int32_t y0 = roundCorner(r.y);
    // The edges are rounded, not the size, so that rectangles sharing an edge at positive
    // coordinates meet without a gap or overlap. With x 10.4 and width 100.2 the edges are 10 and
    // 111, which makes the width 101.
    const int32_t x1 = roundEdge(r.x + r.width);
    const int32_t y1 = roundEdge(r.y + r.height);
    // In 64 bits: saturated edges far apart must not wrap.
    const auto span = [](int32_t from, int32_t to) {
        // From INT32_MIN to INT32_MAX the distance is 4294967295, which is cut to 2147483647.
        const int64_t d = int64_t(to) - int64_t(from);
        return int32_t(d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : d));
    };
    return {x0, y0, span(x0, x1), span(y0, y1)};
}

void SetOrthoFromRect(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool resetView, bool /*flip*/)
{
    Matrix4x4f m;
    SetOrthoFromRect(rect, m);
    device.SetProjectionMatrix(m);
    if (resetView)
        device.SetViewMatrix(Identity());
}

void LoadOrthoMatrix(bool /*noOffset*/, GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f m;
    m.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(m);
    device.SetViewMatrix(Identity());
}

void SetViewportRounded(GfxDevice& device, const Rectf& rect)
{
    device.SetViewport(RoundRectToPixels(rect));
}

void GfxDeviceEmptySurfaceHook(GfxDevice& /*device*/, const RectInt& /*rect*/)
{
}

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane outPlanes[6])
{
    const auto row = [&m](int r, float out[4]) {
        for (int c = 0; c < 4; ++c)
            out[c] = m.Get(r, c);
    };
    float r0[4], r1[4], r2[4], r3[4];
    row(0, r0);
    row(1, r1);
    row(2, r2);
    row(3, r3);
    const float* rows[3] = {r0, r1, r2};
    for (int i = 0; i < 6; ++i)
    {
        // A point is inside when each of its clip x, y and z lies between -w and w, so a plane is
        // the last row plus or minus one of the others. Index 0 is row 0 with plus, index 5 is row
        // 2 with minus. For the identity matrix, index 0 gives normal (1, 0, 0) and distance 1,
        // that is x >= -1.
        const float* r = rows[i / 2];
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        Plane& plane = outPlanes[i];
        plane.normal = Vector3f{r3[0] + sign * r[0], r3[1] + sign * r[1], r3[2] + sign * r[2]};
        plane.distance = r3[3] + sign * r[3];
        const float length = Magnitude(plane.normal);
        if (length > 0.0f)
        {
            // Normal and distance are divided by the same length, which leaves the plane where it
            // is but makes plane distances true lengths.
            plane.normal = plane.normal / length;
            plane.distance /= length;
        }
    }
}

void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    // Takes the projection as sent to the device, not the one that GetProjectionMatrix returns and
    // Save keeps.
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractFrustumPlanes(viewProjection, planes);
    device.SetFrustumPlanes(planes);
}

void DeviceTransformState::Save(DeviceTransformState& state, GfxDevice& device)
{
    // The pointer is only borrowed: the device has to outlive the saved state.
    state.device = &device;
    state.view = device.GetViewMatrix();
    state.world = device.GetWorldMatrix();
    state.projection = device.GetProjectionMatrix();
}

void DeviceTransformState::Restore(const DeviceTransformState& state)
{
    GfxDevice& device = *state.device;
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    // The world matrix goes back after the view, because setting the view resets it.
    device.SetWorldMatrix(state.world);
    UpdateDeviceFrustumPlanes(device);
}

void DeviceViewProjState::Save(DeviceViewProjState& state, GfxDevice& device)
{
    state.device = &device;
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void DeviceViewProjState::Restore(const DeviceViewProjState& state)
{
    GfxDevice& device = *state.device;
    device.SetProjectionMatrix(state.projection);
    // Setting the view resets the world matrix, which this form does not save; a caller that needs
    // one has to set it again.
    device.SetViewMatrix(state.view);
    UpdateDeviceFrustumPlanes(device);
}

bool ProjectWorldToScreen(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                          const RectInt& viewport, Vector3f& out)
{
    const float* m = worldToClip.GetPtr();
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // Dividing by a w this small would blow up. A negative w passes, so a point behind the camera
    // still returns true, with a negative out.z.
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f{0.0f, 0.0f, 0.0f};
        return false;
    }
    const float clipX = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float clipY = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    // Maps -1..1 onto the viewport: at x 0 and width 800, a clip x over w of 0.5 gives 1.5 * 800 *
    // 0.5 = 600.
    out.x = float(viewport.x) + (clipX / w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (clipY / w + 1.0f) * float(viewport.height) * 0.5f;
    out.z = ViewDistance(p, cameraToWorld);
    return true;
}

bool UnprojectScreenToWorld(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                            const RectInt& viewport, Vector3f& out)
{
    out = Vector3f{0.0f, 0.0f, 0.0f};
    // The reverse of the mapping in ProjectWorldToScreen: 600 in an 800 wide viewport goes back to
    // 0.5. The viewport needs a non-zero width and height.
    const float x = (screen.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float y = (screen.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    // Only picks a probe point on the line through the pixel; the requested distance, screen.z, is
    // applied at the end.
    const float z = 0.95f;
    const float* m = clipToWorld.GetPtr();
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (std::fabs(w) <= 1e-7f)
        return false;
    const Vector3f point{(m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
                         (m[2] * x + m[6] * y + m[10] * z + m[14]) / w};
    const float distance = ViewDistance(point, cameraToWorld);
    if (std::fabs(distance) < 1e-6f)
        return false;
    const Vector3f position = cameraToWorld.GetPosition();
    // A last row of (0, 0, 0, 1) leaves w at 1 for every point, which is the orthographic case.
    const bool perspective = m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f;
    // In perspective the probe is scaled along the ray from the camera: a probe at distance 10
    // with screen.z 5 lands halfway. Orthographic rays are parallel, so the probe slides along the
    // view axis instead: from distance 10 with screen.z 4 it moves back by 6.
    if (perspective)
        out = position + (point - position) * (screen.z / distance);
    else
        out = point + Normalize(cameraToWorld.GetAxisZ()) * (distance - screen.z);
    return true;
}
