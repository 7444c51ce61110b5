/*
 * Turns a camera's settings, transform pose and render target into view, projection and clip
 * matrices, and uses those to convert points between world, screen and viewport space. Setters
 * store a value and raise dirty flags; the const getters rebuild the mutable cached matrices on
 * demand, as long as the matching implicit flag says the matrix comes from the settings and not
 * from a caller. The aspect follows the camera rect in the same way until it is set explicitly, so
 * target and viewport changes end in UpdateImplicitAspect. Changes of depth or target also take a
 * registered camera out of the camera manager and add it again, because its place in the lists
 * depends on them.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/Lights/ShadowMapCache.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// The render-texture format of depth textures, which the deferred paths need.
constexpr int kDepthRenderTextureFormat = 1;

// The stored forms of the camera's compound settings.
struct StoredBitField
{
    // The type name and version 2 are part of the stored layout of a mask: one 32-bit value named
    // m_Bits.
    static const char* GetTypeString() { return "BitField"; }
    [[maybe_unused]] static constexpr size_t kMinimumStoredSize = 4;
    // Points at the camera's own field, so reading writes straight into the camera and no copy
    // back is needed.
    uint32_t* bits;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(*bits, "m_Bits");
    }
};

// The target texture is stored under the render texture's class name.
struct RenderTextureClassName
{
    // Gives PPtr the class name to store, without the real RenderTexture type taking part in the
    // transfer.
    static const char* GetClassStringStatic() { return "RenderTexture"; }
};

// Perspective and orthographic projections as the camera builds them.
Matrix4x4f Projection(bool orthographic, float size, float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    // The orthographic size is half the view height, and the aspect widens it: size 5 with aspect
    // 2 spans -10 to 10 across and -5 to 5 up. The field of view is ignored in that case, and the
    // size is ignored in the perspective one.
    Matrix4x4f m;
    if (orthographic)
        m.SetOrtho(-size * aspect, size * aspect, -size, size, nearPlane, farPlane);
    else
        m.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
    return m;
}

} // namespace

// The base class is built first, then the matrices get defined values, although the dirty flags
// start at 1 and the first read rebuilds the implicit ones. The render loop and the shadow map
// cache are owned by the camera through raw pointers and are given back in the destructor.
Camera::Camera(MemoryLabel label) : Behaviour(label)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonObliqueProjectionMatrix.SetIdentity();
    m_RenderLoop = CreateCameraRenderLoop(*this);
    m_ShadowMapCache = ShadowMapCache::Create();
    // One list per camera event, so an event value can index the lists directly.
    m_CommandBuffers.Create(kCameraEventCount);
}

Camera::~Camera()
{
    // The current view is a global pointer that may refer to this camera's m_CurrentView member.
    // It has to be cleared before the member's memory goes, or later readers would follow a
    // dangling pointer.
    if (GetCurrentCameraView() == &m_CurrentView)
        SetCurrentCameraView(nullptr);
    DeleteCameraRenderLoop(m_RenderLoop);
    ShadowMapCache::Destroy(m_ShadowMapCache);
    m_CommandBuffers.Clear();
    m_CommandBuffers.Destroy();
}

void Camera::CleanupBeforeDestroy()
{
    // There are no cull results at this point, hence the null. This runs while the render loop
    // still exists; the destructor deletes it later.
    ReleaseTemporaryBuffers(nullptr);
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
        lod->RemoveCamera(this);
    Super::CleanupBeforeDestroy();
}

void Camera::ResetToDefaults()
{
    // Repeats the member initializers of the header for these settings, so a changed default has
    // to be changed in both places.
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = ColorRGBAf{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_NearClipPlane = 0.3f;
    m_FarClipPlane = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    MarkProjectionDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored path outside -1 to 3 is pulled to the nearer end: 7 becomes 3, the deferred path.
    m_RenderingPath = std::clamp<int32_t>(m_RenderingPath, kRenderPathUsePlayerSettings, kRenderPathDeferred);
    // The near plane is corrected before the far plane, since the far limit is measured from the
    // corrected value. A perspective camera stored with both planes at 0 ends with near 0.01 and
    // far 0.02. An orthographic camera may keep a zero or negative near plane.
    if (!m_Orthographic && m_NearClipPlane < 0.01f)
        m_NearClipPlane = 0.01f;
    if (m_FarClipPlane < m_NearClipPlane + 0.01f)
        m_FarClipPlane = m_NearClipPlane + 0.01f;
}

void Camera::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // A changed depth or target takes its place in the camera lists.
    if ((awakeMode & 1) == 0 && IsAddedToManager())
        ReAddToManager();
    // Loading writes the fields without going through the setters, so the caches are marked here.
    // The aspect is not part of the stored form and is worked out again from the loaded viewport
    // and target.
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
    m_NonObliqueDirty = 1;
    UpdateImplicitAspect();
}

void Camera::RegisterWithManager()
{
    GetCameraManager().AddCamera(*this);
    UpdateImplicitAspect();
    // The velocity starts again from rest at the present position; otherwise the position from
    // before the camera was disabled would remain as the last one.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f{0.0f, 0.0f, 0.0f};
}

void Camera::UnregisterFromManager()
{
    // Renderers queued for this camera must not survive into a later enable. The managers are
    // fetched through the pointer forms and tested, as either may be absent when the camera goes.
    m_IntermediateRenderers.Clear(0);
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->RemoveCamera(*this);
    // A camera that stops rendering keeps no level-of-detail state: it would come back with
    // cross-fades of the frame it left.
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
        lod->RemoveCamera(this);
}

void Camera::ReAddToManager()
{
    // Callers check IsAddedToManager first: adding here without that check would register a camera
    // that is disabled.
    if (CameraManager* manager = GetCameraManagerPtr())
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
}

void Camera::MarkProjectionDirty()
{
    // The clip matrix is a product that contains the projection, so it goes stale together with
    // it. An explicit projection is not overwritten by this, because GetProjectionMatrix rebuilds
    // only while the implicit flag is set too.
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
}

// --- Matrices ---

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Rebuilt on every read while implicit: it follows the transform without a change message.
    if (m_ImplicitWorldToCamera)
    {
        // Without a game object the camera stands at the origin, unrotated.
        Vector3f position{0.0f, 0.0f, 0.0f};
        Quaternionf rotation = Quaternionf::identity();
        if (GetGameObjectPtr() != nullptr)
            GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
        // The pose is inverted without its scale, so a scaled transform does not stretch the view.
        // The flip then turns the forward axis to -z: for an unrotated camera at (0, 0, -10), the
        // world origin becomes (0, 0, 10) and, after the flip, (0, 0, -10), which is in front of
        // it.
        Matrix4x4f inverse;
        inverse.SetTRInverse(position, rotation);
        Matrix4x4f flip;
        flip.SetScale(Vector3f{1.0f, 1.0f, -1.0f});
        MultiplyMatrices4x4(flip, inverse, m_WorldToCameraMatrix);
    }
    // A reference to the cache, not a snapshot: a later call rewrites it when the transform has
    // moved. Copy it to keep a matrix across such changes.
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // For an explicit projection the dirty flag may stay set; it has no effect until the
    // projection is implicit again.
    if (m_ProjectionDirty && m_ImplicitProjection)
    {
        m_ProjectionMatrix = Projection(m_Orthographic, m_OrthographicSize, GetFieldOfView(), GetAspect(),
                                        m_NearClipPlane, m_FarClipPlane);
        m_ProjectionDirty = 0;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // While the view follows the transform nothing reports a move, so the dirty flag alone is not
    // enough and the product is formed on each call. With an explicit view the cached product is
    // reused until a setter marks it.
    if (m_WorldToClipDirty || m_ImplicitWorldToCamera)
    {
        MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClipMatrix);
        m_WorldToClipDirty = 0;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Vector3f Camera::GetPosition() const
{
    if (GetGameObjectPtr() == nullptr)
        return Vector3f{0.0f, 0.0f, 0.0f};
    return GetGameObject().GetTransform().GetPosition();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    // From here on the transform no longer moves the view matrix, though GetPosition still reads
    // the transform.
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = 0;
    m_WorldToClipDirty = 1;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = 0;
    m_WorldToClipDirty = 1;
    // In the column-major layout, elements 2 and 6 are the x and y terms of the depth row, which
    // are non-zero when the near plane is tilted. A matrix without them also serves as the
    // non-oblique projection. For a tilted one the previous non-oblique matrix and its flag stay
    // in force, so GetProjectionWithNear keeps working from an untilted frustum.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        m_ImplicitNonObliqueProjection = 0;
        m_NonObliqueProjectionMatrix = matrix;
    }
}

void Camera::ResetProjectionMatrix()
{
    // Both projections return to the settings together, and both caches are marked, since they may
    // still hold the caller's matrix.
    m_ImplicitProjection = 1;
    m_ImplicitNonObliqueProjection = 1;
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
    m_NonObliqueDirty = 1;
}

void Camera::CalculateProjection(Matrix4x4f& out, float nearPlane, float farPlane) const
{
    // Goes around the cache and the implicit flag: the result follows the settings even while an
    // explicit projection is set.
    out = Projection(m_Orthographic, m_OrthographicSize, GetFieldOfView(), GetAspect(), nearPlane, farPlane);
}

void Camera::GetProjectionWithNear(Matrix4x4f& out, float nearPlane) const
{
    // Decided by the non-oblique flag and not by m_ImplicitProjection, so a camera whose explicit
    // matrix is tilted can still take this branch.
    if (m_ImplicitNonObliqueProjection)
    {
        if (m_NonObliqueDirty)
        {
            m_NonObliqueProjectionMatrix = Projection(m_Orthographic, m_OrthographicSize, GetFieldOfView(), GetAspect(),
                                                      m_NearClipPlane, m_FarClipPlane);
            m_NonObliqueDirty = 0;
        }
        out = Projection(m_Orthographic, m_OrthographicSize, GetFieldOfView(), GetAspect(), nearPlane, m_FarClipPlane);
        return;
    }
    // The frustum the explicit projection spans at the camera's near plane, scaled to the new one.
    const Matrix4x4f& m = m_NonObliqueProjectionMatrix;
    // For a perspective matrix, m[0] and m[5] are the near distance over the half extents, and
    // m[8] and m[9] the off-centre shift in half extents. With near 1, m[0] = 2 and m[8] = 0 the
    // half width is 0.5; for a new near plane of 2 the scale is 2 and the edges become -1 and 1,
    // which keeps the view angle.
    const float c = m_NearClipPlane;
    const float halfWidth = c / m[0];
    const float halfHeight = c / m[5];
    const float scale = nearPlane / c;
    const float left = (m[8] - 1.0f) * halfWidth * scale;
    const float right = (m[8] + 1.0f) * halfWidth * scale;
    const float bottom = (m[9] - 1.0f) * halfHeight * scale;
    const float top = (m[9] + 1.0f) * halfHeight * scale;
    out.SetFrustum(left, right, top, bottom, nearPlane, m_FarClipPlane);
}

float Camera::GetNearPlaneDistance() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // An implicit projection, or one with skew, tilt or an off-centre shift, is answered with the
    // stored plane; the extraction below is for plain explicit matrices.
    if (m_ImplicitProjection || m[1] != 0.0f || m[2] != 0.0f || m[4] != 0.0f || m[6] != 0.0f || m[8] != 0.0f ||
        m[9] != 0.0f)
        return m_NearClipPlane;
    // Adding the depth row to the w row gives the near clip plane, and dividing by its normal's
    // length gives a distance. With m[10] = -2, m[14] = -3, m[11] = -1 and m[15] = 0 this is 3 / 3
    // = 1.
    return -(m[14] + m[15]) / Magnitude(Vector3f{m[2] + m[3], m[6] + m[7], m[10] + m[11]});
}

float Camera::GetFarPlaneDistance() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || m[1] != 0.0f || m[2] != 0.0f || m[4] != 0.0f || m[6] != 0.0f || m[8] != 0.0f ||
        m[9] != 0.0f)
        return m_FarClipPlane;
    // The far plane is the w row minus the depth row. The same numbers as for the near plane,
    // m[10] = -2, m[14] = -3, m[11] = -1 and m[15] = 0, give 3 / 1 = 3.
    return (m[15] - m[14]) / Magnitude(Vector3f{m[3] - m[2], m[7] - m[6], m[11] - m[10]});
}

void Camera::SaveMatrixState(MatrixState& state) const
{
    // Read through the getters so that the saved copies are up to date, not whatever the caches
    // last held.
    state.worldToCamera = GetWorldToCameraMatrix();
    state.projection = GetProjectionMatrix();
    state.nonObliqueProjection = m_NonObliqueProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.implicitProjection = m_ImplicitProjection;
    state.implicitNonObliqueProjection = m_ImplicitNonObliqueProjection;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_NonObliqueProjectionMatrix = state.nonObliqueProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitNonObliqueProjection = state.implicitNonObliqueProjection;
    // Marking the caches is harmless to restored explicit matrices, as the getters rebuild only
    // what is implicit. Implicit ones are rebuilt because settings such as the aspect or the
    // planes may have changed since the save.
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
    m_NonObliqueDirty = 1;
}

// --- Settings ---

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    // Records that the angle now comes from a caller.
    m_FieldOfViewFromDisplay = 0;
    MarkProjectionDirty();
}

void Camera::SetNearClipPlane(float value)
{
    // Stored as given; the limits of CheckConsistency are not applied here. IsValidForRendering is
    // what turns down planes that cannot be drawn with.
    m_NearClipPlane = value;
    MarkProjectionDirty();
}

void Camera::SetFarClipPlane(float value)
{
    m_FarClipPlane = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // The manager orders cameras when they are added, so a new depth takes effect through removal
    // and adding. An unregistered camera gets its place when it is registered.
    if (IsAddedToManager())
        ReAddToManager();
}

void Camera::SetAspect(float value)
{
    m_Aspect = value;
    // Stops UpdateImplicitAspect from replacing the value on later viewport or target changes,
    // until ResetAspect is called.
    m_ImplicitAspect = 0;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    // Uses the rect after it is cut to the target, so a viewport that hangs over the edge gets the
    // aspect of its visible part. An 800 by 400 rect gives 2.
    const Rectf rect = GetCameraRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = 1;
    MarkProjectionDirty();
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

int32_t Camera::GetActualRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        const PlayerSettings* settings = GetPlayerSettings();
        // Without player settings the forward path is taken.
        path = settings != nullptr ? settings->GetRenderingPath() : kRenderPathForward;
    }
    if (path != kRenderPathPrePass && path != kRenderPathDeferred)
        return path;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const bool supported = path == kRenderPathPrePass ? caps.supportsLegacyDeferred : caps.supportsDeferred;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Tests the projection in use, so an explicit tilted matrix sends a camera set to a deferred
    // path to forward.
    const bool oblique = projection[2] != 0.0f || projection[6] != 0.0f;
    if (supported && !m_Orthographic && caps.renderTextureFormatSupport[kDepthRenderTextureFormat] && !oblique)
        return path;
    return kRenderPathForward;
}

bool Camera::IsValidForRendering() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    // Turns down a viewport that is empty or lies wholly outside the target. With x = -0.5 and
    // width 0.5 the right edge is at 0, so nothing is visible; width 0.6 would pass.
    if (r.width <= 1e-5f || r.height <= 1e-5f || r.x >= 1.0f || r.x + r.width <= 0.0f || r.y >= 1.0f ||
        r.y + r.height <= 0.0f)
        return false;
    if (m_FarClipPlane <= m_NearClipPlane)
        return false;
    // The absolute value lets a negative size through, which mirrors the image; a size near 0
    // would make the projection singular. The near plane must be positive only for perspective.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClipPlane > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// --- Viewport ---

Vector2f Camera::GetTargetSize() const
{
    // Only display 0 exists here, so the target display adds nothing.
    if (const RenderTexture* texture = GetTargetTexture())
        return Vector2f{float(texture->GetWidth()), float(texture->GetHeight())};
    // Only the first colour surface is asked for its size. A back-buffer surface is passed over in
    // favour of the screen.
    const RenderSurfaceBase* color = m_TargetColorBuffers[0];
    if (color != nullptr && !color->backBuffer)
        return Vector2f{float(color->width), float(color->height)};
    const ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f{0.0f, 0.0f};
    return Vector2f{float(screen->GetWidth()), float(screen->GetHeight())};
}

// --- Targets ---

void Camera::SetTargetTexture(InstanceID texture)
{
    // No surfaces stand for the back buffer: the device's own back-buffer records are replaced
    // whenever the screen's surfaces are rebuilt, and a camera holding one would hold a freed
    // record.
    RenderSurfaceBase* color = nullptr;
    // One colour slot holding null is the form in which the back buffer is recorded, matching the
    // initial count of 1.
    RenderTexture* owner = nullptr;
    SetTargetBuffers(texture, 1, &color, nullptr, &owner);
}

bool Camera::SetTargetBuffers(InstanceID texture, int32_t count, RenderSurfaceBase* const* colorBuffers,
                              RenderSurfaceBase* depthBuffer, RenderTexture* const* owningTextures)
{
    if (count < 0 || count > kMaxTargetColorBuffers)
    {
        char message[128];
        std::snprintf(message, sizeof message, "Camera can render into at most %d color buffers (%d given)",
                      int(kMaxTargetColorBuffers), int(count));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    // With the same non-zero texture the surfaces passed in are not compared and not stored.
    if (texture == m_TargetTexture && texture != 0)
        return true;
    // Reached with an equal texture only when it is 0, where the surfaces alone identify the
    // target. The owning textures take no part in the comparison.
    if (texture == m_TargetTexture && count == m_TargetColorBufferCount && depthBuffer == m_TargetDepthBuffer &&
        std::equal(colorBuffers, colorBuffers + count, m_TargetColorBuffers))
        return true;
    CameraManager* manager = GetCameraManagerPtr();
    // Must be worked out before the fields below change, since IsOffscreen reads them.
    const bool wasCurrentOffscreen =
        manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID() && IsOffscreen();
    m_TargetTexture = texture;
    m_TargetColorBufferCount = count;
    // Runs over all slots, not just count, so that surfaces of a former, larger set do not linger.
    for (int32_t i = 0; i < kMaxTargetColorBuffers; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colorBuffers[i] : nullptr;
        m_TargetBufferTextures[i] = i < count && owningTextures != nullptr ? owningTextures[i] : nullptr;
    }
    m_TargetDepthBuffer = depthBuffer;
    // Comes after the target is stored, because the aspect is taken from the new target's size.
    UpdateImplicitAspect();
    // Moves the camera between the on-screen and off-screen lists.
    if (IsAddedToManager())
        ReAddToManager();
    // The camera was taken out of the manager and added again above, so its place as the current
    // camera is set anew. The manager is not null here: wasCurrentOffscreen is true only when it
    // was found.
    if (wasCurrentOffscreen && IsOffscreen())
        manager->SetCurrentCameraID(GetInstanceID());
    return true;
}

bool Camera::IsOffscreen() const
{
    if (m_TargetTexture != 0)
        return true;
    const RenderSurfaceBase* color = m_TargetColorBuffers[0];
    return color != nullptr && !color->backBuffer;
}

void Camera::OnRenderTextureReleased(RenderSurfaceBase* colorSurface, InstanceID texture)
{
    // The surface is compared with the depth target and with the colour slots in use. A null
    // surface matches nothing, as unused slots are null too.
    bool ownBuffer = colorSurface != nullptr && colorSurface == m_TargetDepthBuffer;
    for (int32_t i = 0; i < m_TargetColorBufferCount && colorSurface != nullptr; ++i)
        ownBuffer = ownBuffer || m_TargetColorBuffers[i] == colorSurface;
    // Ignores textures and surfaces this camera does not draw into, so the call may be made for
    // unrelated cameras.
    if (!(texture != 0 && texture == m_TargetTexture) && !ownBuffer)
        return;
    m_TargetColorBuffers[0] = nullptr;
    m_TargetDepthBuffer = nullptr;
    m_TargetColorBufferCount = 1;
    if (ownBuffer && m_TargetTexture == 0)
        LogMessage("Releasing render texture whose render buffer is set as Camera's target buffer with "
                   "Camera.SetTargetBuffers!",
                   0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
}

void Camera::OnTargetTextureReleased(InstanceID texture)
{
    // The zero test keeps a camera that draws to the back buffer from matching an id of 0.
    if (texture == 0 || texture != m_TargetTexture)
        return;
    SetTargetTexture(0);
    LogMessage("Releasing render texture that is set as Camera.targetTexture!", 0, __FILE__, __LINE__, kLogError,
               GetInstanceID(), 0, 0);
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Vector2f size = GetTargetSize();
    // Without a target size the division is impossible, so an empty rect is stored, which
    // IsValidForRendering turns down. On a 1600 by 1200 target, a rect of 800 by 600 pixels
    // becomes 0.5 by 0.5.
    if (size.x > 0.0f && size.y > 0.0f)
        SetNormalizedViewportRect(Rectf{rect.x / size.x, rect.y / size.y, rect.width / size.x, rect.height / size.y});
    else
        SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.0f, 0.0f});
}

Rectf Camera::GetCameraRect() const
{
    // Written so that a stored rect of NaN or huge values still gives edges inside the target.
    const auto inside = [](float value, float size) { return value > 0.0f ? (value < size ? value : size) : 0.0f; };
    const Vector2f size = GetTargetSize();
    const Rectf& n = m_NormalizedViewPortRect;
    // The edges are cut one by one and the size is derived afterwards. On a target 800 wide, x =
    // -0.25 and width 1 give edges 0 and 600, so the rect is 600 wide and not 800. A negative
    // width gives crossed edges, which the last line turns into 0.
    const float x0 = inside(n.x * size.x, size.x);
    const float y0 = inside(n.y * size.y, size.y);
    const float x1 = inside((n.x + n.width) * size.x, size.x);
    const float y1 = inside((n.y + n.height) * size.y, size.y);
    return Rectf{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

RectInt Camera::GetPixelRect() const
{
    return RoundRectToPixels(GetCameraRect());
}

// --- Conversions ---

Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* inFront) const
{
    Vector3f screen;
    // Projects into the rounded pixel rect, whereas the viewport conversions use the unrounded
    // camera rect.
    const bool projected =
        ProjectWorldToScreen(world, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetPixelRect(), screen);
    if (inFront != nullptr)
        *inFront = projected;
    return screen;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen) const
{
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(GetWorldToClipMatrix(), clipToWorld);
    Vector3f world;
    UnprojectScreenToWorld(screen, GetCameraToWorldMatrix(), clipToWorld, GetPixelRect(), world);
    return world;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const Rectf rect = GetCameraRect();
    // Needs a camera rect of non-zero width and height. In a rect starting at x = 100 and 400
    // wide, screen x 300 gives 0.5; z passes through as a distance.
    return Vector3f{(screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z};
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& viewport) const
{
    const Rectf rect = GetCameraRect();
    return Vector3f{rect.x + viewport.x * rect.width, rect.y + viewport.y * rect.height, viewport.z};
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

Ray Camera::ScreenPointToRay(const Vector2f& screen) const
{
    // Taken as a copy, and the clip inverse is computed once, so both points of the ray are
    // unprojected with the same matrices.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(GetWorldToClipMatrix(), clipToWorld);
    const RectInt viewport = GetPixelRect();
    Ray ray;
    if (!UnprojectScreenToWorld(Vector3f{screen.x, screen.y, m_NearClipPlane}, cameraToWorld, clipToWorld, viewport,
                                ray.origin))
    {
        ray.origin = GetPosition();
        ray.direction = Vector3f{0.0f, 0.0f, 1.0f};
        return ray;
    }
    if (m_Orthographic)
    {
        // Orthographic rays are parallel: the camera looks down its -z, so the negated z axis of
        // the camera is the direction for all screen points.
        ray.direction = Normalize(-cameraToWorld.GetAxisZ());
        return ray;
    }
    // Perspective rays spread, so the direction comes from a second point under the same pixel,
    // 1000 units deeper than the first. If that point fails, the origin already found is replaced
    // as well, so that origin and direction come from the same fallback.
    Vector3f far;
    if (!UnprojectScreenToWorld(Vector3f{screen.x, screen.y, m_NearClipPlane + 1000.0f}, cameraToWorld, clipToWorld,
                                viewport, far))
    {
        ray.origin = GetPosition();
        ray.direction = Vector3f{0.0f, 0.0f, 1.0f};
        return ray;
    }
    ray.direction = Normalize(far - ray.origin);
    return ray;
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& viewport) const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert(GetProjectionMatrix(), inverse);
    // Maps 0..1 to the clip range -1..1: 0.75 becomes 0.5.
    const float x = 2.0f * viewport.x - 1.0f;
    const float y = 2.0f * viewport.y - 1.0f;
    const float z = 2.0f * (viewport.z - m_NearClipPlane) / m_FarClipPlane - 1.0f;
    const float* m = inverse.GetPtr();
    // The fourth row of the column-major inverse gives w, by which x and y are divided. The test
    // below keeps a w close to 0 from producing huge or infinite coordinates.
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (std::fabs(w) <= 1e-7f)
        return Vector3f{0.0f, 0.0f, viewport.z};
    return Vector3f{(m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
                    viewport.z};
}

float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf rect = GetCameraRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f{rect.x, rect.y, m_FarClipPlane});
    const Vector3f right = ScreenToWorldPoint(Vector3f{rect.x + rect.width, rect.y, m_FarClipPlane});
    return Magnitude(right - left);
}

// --- Stored form ---

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    // The names, their order and the alignment points make up the stored layout; data already
    // saved depends on them.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    StoredColorRGBAf background{&m_BackGroundColor};
    transfer.Transfer(background, "m_BackGroundColor");
    StoredRectf viewport{&m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClipPlane, "near clip plane");
    transfer.Transfer(m_FarClipPlane, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool takes a single byte, so the stream is brought back to its alignment before the next
    // float. The two bools m_HDR and m_OcclusionCulling below share one such step.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    StoredBitField cullingMask{&m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    PPtr<RenderTextureClassName> targetTexture;
    // The reference is filled before the transfer and read back after it, so the same lines serve
    // writing and reading. Reading sets the id directly, without SetTargetBuffers;
    // InitializeAfterLoad then refreshes the aspect and the place in the camera lists.
    targetTexture.SetInstanceID(m_TargetTexture);
    transfer.Transfer(targetTexture, "m_TargetTexture");
    m_TargetTexture = targetTexture.GetInstanceID();
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    // Resolved at compile time: a transfer that does not read leaves the settings as they were,
    // and the caches stay valid.
    if constexpr (TransferFunction::IsReading())
        MarkProjectionDirty();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Camera)
