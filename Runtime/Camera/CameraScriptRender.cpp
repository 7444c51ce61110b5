/*
 * Borrows the device, the camera's own settings and the current-camera slot for an extra render,
 * then gives them back. Each path culls into CullResults, passes these to Render and calls
 * SyncJobs once the drawing is issued. The script and cubemap paths bracket this with
 * SaveRenderState and RestoreRenderState, which a script can opt out of by flag; the stereo path
 * saves the camera's matrices, viewport rectangle and aspect flag instead. Destruction is deferred
 * across cull and draw in all three, because callbacks run between the two.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/Drawing/DeviceFrameScope.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Lights/ShadowMapCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <iterator>
#include <memory>

// Cameras rendered outside the camera manager's turn: on request, into the six faces of a
// cubemap, and once per eye of a stereo display.

namespace
{
// Depth format of the temporary target when the destination is a Cubemap; a render texture
// supplies its own instead.
constexpr int32_t kDefaultDepthBuffer = 2;

// The rows of each face's rotation: +X, -X, +Y, -Y, +Z, -Z.
constexpr float kFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Passes the camera's instance id along, so the log entry is tied to the camera concerned.
void LogCameraError(const char* message, const Camera& camera)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, camera.GetInstanceID(), 0, 0);
}

// The face's world-to-camera matrix: its rotation times the translation by -position.
Matrix4x4f FaceWorldToCamera(int32_t face, const Vector3f& position)
{
    // Elements are stored by column, so row r, column c is at c * 4 + r and the translation is at
    // 12 to 14. For face 0 and position (1, 2, 3) the translation is (3, 2, 1); the rotation takes
    // the position to (-3, -2, -1), so the sum puts the camera at the origin. A point one unit
    // further along +X lands at z = -1.
    Matrix4x4f m;
    m.SetIdentity();
    const float(&rows)[3][3] = kFaceRows[face];
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 3; ++c)
            m[c * 4 + r] = rows[r][c];
        m[12 + r] = -(rows[r][0] * position.x + rows[r][1] * position.y + rows[r][2] * position.z);
    }
    return m;
}

// Returns false and leaves out untouched when the global sheet has no texture property of that
// name, so callers must keep the result beside the value, as RenderStateRecord does with its two
// has flags.
bool ReadGlobalTexture(const char* name, TexturePropertyValue& out)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderPassContext().properties;
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyTexture, GetPropertyID(name));
    if (index < 0)
        return false;
    out = sheet.GetTexture(index);
    return true;
}

// A plain function, so that its address can be handed to the shadow map cache's Clear at the end
// of StereoRender.
void ReleaseToPool(RenderTexture* texture)
{
    GetTempBufferPool().ReleaseTempBuffer(texture);
}

// Folds "no display" and "display not active" into one null, so callers need a single test.
IVRDisplay* ActiveStereoDisplay()
{
    IVRDisplay* display = GetVRDisplayInterface();
    return display != nullptr && display->IsActive() ? display : nullptr;
}
} // namespace

// Records the camera and the render texture by instance id rather than by pointer. Scripts may
// destroy either during the render, and the lookup in RestoreRenderState then finds nothing
// instead of following a dangling pointer. An id of 0 stands for none.
void Camera::SaveRenderState(RenderStateRecord& record) const
{
    GfxDevice& device = GetGfxDevice();
    record.viewport = device.GetViewport();
    const CameraManager* cameras = GetCameraManagerPtr();
    record.currentCamera = cameras != nullptr ? cameras->GetCurrentCameraID() : 0;
    const RenderTexture* active = RenderTexture::GetActive(0);
    record.activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    record.sRGBWrite = device.GetSRGBWrite();
    record.world = device.GetWorldMatrix();
    record.view = device.GetViewMatrix();
    record.projection = device.GetProjectionMatrix();
    record.hasDepthTexture = ReadGlobalTexture("_CameraDepthTexture", record.depthTexture);
    record.hasDepthNormalsTexture = ReadGlobalTexture("_CameraDepthNormalsTexture", record.depthNormalsTexture);
}

// Undoes a render in the order camera, target, device values, global textures. The order matters,
// because setting up the camera and binding a target can themselves change device state that the
// later writes must settle.
void Camera::RestoreRenderState(const RenderStateRecord& record)
{
    GfxDevice& device = GetGfxDevice();
    Object* previous = record.currentCamera != 0 ? FindObjectInInstanceIDMap(record.currentCamera) : nullptr;
    // The class is checked as well as the presence, since the cast below relies on it. When the
    // camera is gone, the current-camera slot is left alone and the rest is still restored.
    if (previous != nullptr && IsDerivedFrom(*previous, Camera::kClassID))
    {
        Camera& camera = static_cast<Camera&>(*previous);
        GetCameraManager().SetCurrentCameraID(camera.GetInstanceID());
        SetCurrentCameraView(&camera.m_CurrentView);
        camera.SetupCameraRender(GetGlobalShaderPassContext(), camera.GetCameraMatrices(), 0);
    }
    Object* texture = record.activeRenderTexture != 0 ? FindObjectInInstanceIDMap(record.activeRenderTexture) : nullptr;
    // A missing texture, or an id that now belongs to something else, binds null.
    RenderTexture::BindAsRenderTarget(texture != nullptr && IsDerivedFrom(*texture, RenderTexture::kClassID)
                                          ? static_cast<RenderTexture*>(texture)
                                          : nullptr,
                                      0, -1, 0);
    device.SetSRGBWrite(record.sRGBWrite);
    device.SetViewport(record.viewport);
    device.SetProjectionMatrix(record.projection);
    device.SetViewMatrix(record.view);
    device.SetWorldMatrix(record.world);
    // Follows the matrix writes so that the planes are updated with the restored matrices in
    // place.
    UpdateDeviceFrustumPlanes(device);
    ShaderPropertySheet& sheet = GetGlobalShaderPassContext().properties;
    // Written back only if the property existed when the state was saved; otherwise the sheet
    // keeps what the render left there.
    if (record.hasDepthTexture)
        sheet.SetTextureRecord(GetPropertyID("_CameraDepthTexture"), record.depthTexture);
    if (record.hasDepthNormalsTexture)
        sheet.SetTextureRecord(GetPropertyID("_CameraDepthNormalsTexture"), record.depthNormalsTexture);
}

// Renders this camera at once, outside the manager's turn. Without a device it returns before
// anything is touched. The callbacks run before the state is saved, so whatever they change on the
// device counts as the caller's state and is restored with it.
void Camera::RenderFromScript(uint32_t flags, Shader* replacement, const char* replacementTag)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return;
    // The cull's results are drawn after its callbacks ran: what they destroy waits for both.
    DestructionDeferralScope deferral;
    // No particle module and no canvas pre-render hooks exist here.
    Renderer::UpdateAllSceneMemberships(false);
    GetGlobalCallbacks().cameraRenderedFromScript.Invoke(*this);

    // Bit 3 opts out of saving and restoring. With flags 8 the render's target and matrices stay
    // in place for the caller; with flags 0 they are put back.
    const bool keepState = (flags & 8) == 0;
    RenderStateRecord saved{};
    if (keepState)
        SaveRenderState(saved);
    // Must follow SaveRenderState, which reads the previous camera's id from the same slot.
    GetCameraManager().SetCurrentCameraID(GetInstanceID());
    if (m_ImplicitAspect)
        ResetAspect();

    FrameScope frame(*devicePtr);
    if (!frame.Valid())
        return;
    CullResults results;
    CullWithReplacement(replacement, replacementTag, results);
    // The camera is drawn even when disabled, since the script asked for it explicitly. A
    // replacement shader adds kRenderQuiet to the flags.
    Render(results, GetGlobalShaderPassContext(), nullptr,
           flags | kRenderEvenWhenDisabled | (replacement != nullptr ? uint32_t(kRenderQuiet) : 0u));
    if (keepState)
        RestoreRenderState(saved);
    // Waits for the jobs while results still exists; it is destroyed when the function returns.
    results.SyncJobs();
}

// Renders the faces chosen by faceMask one at a time into a square temporary, then copies each
// into the destination. Arguments are checked before any state changes, and past those checks
// exactly one of cubemap and cubeTarget is non-null, which is what later branches rely on. Returns
// false if the render could not start.
bool Camera::RenderToCubemap(Texture* texture, uint32_t faceMask)
{
    Cubemap* cubemap =
        texture != nullptr && IsDerivedFrom(*texture, Cubemap::kClassID) ? static_cast<Cubemap*>(texture) : nullptr;
    RenderTexture* cubeTarget = texture != nullptr && IsDerivedFrom(*texture, RenderTexture::kClassID)
                                    ? static_cast<RenderTexture*>(texture)
                                    : nullptr;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            LogCameraError("Unable to render to cubemap, make sure it's marked as'Readable'", *this);
            return false;
        }
        if (cubemap->GetFormat() != kTexFormatARGB32 && cubemap->GetFormat() != kTexFormatRGB24)
        {
            LogCameraError("Unsupported cubemap format - needs to be ARGB32 or RGB24", *this);
            return false;
        }
    }
    else if (cubeTarget == nullptr)
    {
        LogCameraError("A valid Cubemap texture or render texture must be provided", *this);
        return false;
    }
    else if (cubeTarget->GetDimension() != kTexDimCube)
    {
        LogCameraError("Render texture must be a cubemap", *this);
        return false;
    }
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    GfxDevice* devicePtr = GetGfxDevicePtr();
    // Unlike the argument errors above, a device that cannot do this is reported by the return
    // value alone, without a log entry.
    if (!caps.supportsRenderTextures || !caps.hasRenderToCubemap || devicePtr == nullptr)
        return false;
    GfxDevice& device = *devicePtr;

    FrameScope frame(device);
    if (!frame.Valid())
        return false;
    // Each face's results are drawn after its cull's callbacks, and this camera is restored after
    // the last face: what the callbacks destroy waits for the end.
    DestructionDeferralScope deferral;
    Renderer::UpdateAllSceneMemberships(false);
    const int32_t size = texture->GetWidth();
    const int32_t format = cubemap != nullptr ? device.GetDefaultRTFormat() : cubeTarget->GetColorFormat();
    const int32_t depth = cubeTarget != nullptr ? cubeTarget->GetDepthFormat() : kDefaultDepthBuffer;
    // One temporary serves all faces. For a render texture it copies the colour and depth formats,
    // so the later blit goes between matching formats.
    RenderTexture* temp = GetTempBufferPool().GetTempBuffer(size, size, depth, format, 0, 0, 1);
    if (temp == nullptr)
    {
        LogCameraError("Error while rendering to cubemap - failed to get temporary render texture", *this);
        return false;
    }

    RenderStateRecord state{};
    SaveRenderState(state);
    GetCameraManager().SetCurrentCameraID(GetInstanceID());
    const InstanceID savedTarget = m_TargetTexture;
    // The target surfaces too: a camera drawing into surfaces of its own keeps them.
    const int32_t savedColorCount = m_TargetColorBufferCount;
    // The whole arrays are copied, not just the first savedColorCount entries, so SetTargetBuffers
    // gets back the complete previous contents.
    RenderSurfaceBase* savedColors[kMaxTargetColorBuffers];
    RenderTexture* savedOwners[kMaxTargetColorBuffers];
    std::copy(std::begin(m_TargetColorBuffers), std::end(m_TargetColorBuffers), savedColors);
    std::copy(std::begin(m_TargetBufferTextures), std::end(m_TargetBufferTextures), savedOwners);
    RenderSurfaceBase* const savedDepth = m_TargetDepthBuffer;
    const int32_t savedPath = m_RenderingPath;
    const float savedFieldOfView = m_FieldOfView;
    const float savedWidthOverHeight = m_Aspect;
    const uint8_t savedFieldOfViewFromDisplay = m_FieldOfViewFromDisplay;
    const uint8_t savedRatioFollowsView = m_ImplicitAspect;
    SetTargetTexture(temp->GetInstanceID());
    // Ninety degrees at aspect 1 makes each face's half-width tan(45°) = 1 at distance 1, so the
    // six views meet at their edges without gap or overlap.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    // Both flags are cleared so that neither the display nor the view's shape replaces the two
    // values just set.
    m_FieldOfViewFromDisplay = 0;
    m_ImplicitAspect = 0;
    MarkProjectionDirty();
    // A path above forward is lowered to forward for the faces; a lower one is kept. The camera's
    // own setting returns from savedPath.
    if (GetActualRenderingPath() > kRenderPathForward)
        m_RenderingPath = kRenderPathForward;
    // Stays on for the whole loop. There is no return between here and the matching call below,
    // and an added one would leave the device inverted.
    device.SetInvertCulling(true);

    // Read once, before the loop replaces the camera's view matrix, so all faces share one centre.
    const Vector3f position = GetPosition();
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
    {
        // Bit n selects face n in the order of kFaceRows: mask 33 (bits 0 and 5) renders +X and -Z
        // and skips the rest.
        if ((faceMask & (1u << face)) == 0)
            continue;
        // Bound anew for each face, because the previous turn's render or copy may have left
        // another target active.
        RenderTexture::BindAsRenderTarget(temp, 0, -1, 0);
        SetWorldToCameraMatrix(FaceWorldToCamera(face, position));
        {
            // The inner scope ends the results before the copy and before the next face culls into
            // new ones.
            CullResults results;
            CullWithReplacement(nullptr, nullptr, results);
            Render(results, GetGlobalShaderPassContext(), nullptr, kRenderEvenWhenDisabled | kRenderBindTarget);
            results.SyncJobs();
        }
        if (cubemap != nullptr)
        {
            // ReadPixels takes its pixels from the active target, and Render may have ended with a
            // different one bound.
            RenderTexture::BindAsRenderTarget(temp, 0, -1, 0);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, false, false);
        }
        else if (Mirel::Material* copy = Graphics::GetBlitMaterial())
            Graphics::BlitMaterial(temp, cubeTarget, copy, -1, true, face, scale, offset);
    }

    // From here the camera's own fields come back before RestoreRenderState runs. That call may
    // set up this very camera again, if it was the current one, and would otherwise use the last
    // face's view.
    SetTargetBuffers(savedTarget, savedColorCount, savedColors, savedDepth, savedOwners);
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFieldOfView;
    m_Aspect = savedWidthOverHeight;
    m_FieldOfViewFromDisplay = savedFieldOfViewFromDisplay;
    m_ImplicitAspect = savedRatioFollowsView;
    m_ImplicitWorldToCamera = 1;
    m_ImplicitProjection = 1;
    m_ImplicitNonObliqueProjection = 1;
    MarkProjectionDirty();
    m_NonObliqueDirty = 1;
    RestoreRenderState(state);
    device.SetInvertCulling(false);
    // Released after the restore has bound the previous target, so the temporary is no longer the
    // active target when the pool may hand it out again.
    GetTempBufferPool().ReleaseTempBuffer(temp);
    // Applied once, after the last face has been read back, rather than per face.
    if (cubemap != nullptr)
        cubemap->Apply();
    return true;
}

// A camera with a target texture counts as stereo only while m_IsStereoRendering is set, which is
// during StereoRender. It also takes an active display and a nonzero eye mask.
bool Camera::GetStereoEnabled() const
{
    if (m_TargetTexture != 0 && !m_IsStereoRendering)
        return false;
    return ActiveStereoDisplay() != nullptr && m_TargetEye != 0;
}

// An eye mask of 3 means both eyes, which can share one cull. Mirror mode takes this route whether
// or not stereo is enabled.
bool Camera::UseSinglePassStereoCulling() const
{
    return (GetStereoEnabled() && m_TargetEye == 3) || m_StereoMirrorMode;
}

// Puts the eye's matrices on the camera and returns them with the eye's position. When the display
// gives no matrix, the camera keeps the one it has, which may be the previous eye's. The camera's
// matrices are overwritten, so the caller must have saved them.
CameraMatrices Camera::SetupStereoEye(int32_t eye)
{
    if (const IVRDisplay* display = GetVRDisplayInterface())
    {
        Matrix4x4f matrix;
        if (display->GetEyeViewMatrix(eye, matrix))
            SetWorldToCameraMatrix(matrix);
        if (display->GetEyeProjectionMatrix(eye, matrix))
            SetProjectionMatrix(matrix);
    }
    CameraMatrices matrices{GetWorldToCameraMatrix(), GetProjectionMatrix(), {}};
    Matrix4x4f inverse;
    Matrix4x4f::Invert(matrices.worldToCamera, inverse);
    // The translation column of the inverse view is the eye's position in the world: a view that
    // only translates by (0, 0, -5) gives (0, 0, 5).
    matrices.position = Vector3f(inverse[12], inverse[13], inverse[14]);
    return matrices;
}

// Culls for all eyes first, then draws eye by eye between BeginStereoFrame and EndStereoFrame.
// Matrices, viewport rectangle and aspect flag are saved on entry, because both phases overwrite
// the camera's own. Without an active display it clears the flag and draws nothing.
void Camera::StereoRender(uint32_t flags)
{
    // The eyes' results are drawn after all culls ran: what their callbacks destroy waits.
    DestructionDeferralScope deferral;
    m_IsStereoRendering = true;
    MatrixState savedMatrices;
    SaveMatrixState(savedMatrices);
    const Rectf savedViewport = m_NormalizedViewPortRect;
    const uint8_t savedRatioFollowsView = m_ImplicitAspect;
    IVRDisplay* display = ActiveStereoDisplay();
    if (display == nullptr)
    {
        m_IsStereoRendering = false;
        return;
    }
    display->BeginStereoFrame();
    // The mask becomes a half-open range: 1 gives eye 0, 2 gives eye 1, 3 gives both, and 0 gives
    // the empty range 1 to 1. Mirror mode overrides it with eye 0 alone.
    int32_t first = (m_TargetEye & 1) != 0 ? 0 : 1;
    int32_t end = (m_TargetEye & 2) != 0 ? 2 : 1;
    if (m_StereoMirrorMode)
    {
        first = 0;
        end = 1;
    }

    // One set of results for both eyes, or one per eye.
    std::unique_ptr<CullResults> results[2];
    if (UseSinglePassStereoCulling())
    {
        Matrix4x4f view;
        Matrix4x4f projection;
        // The display supplies one view and projection for culling, used here for the shared set
        // in slot 0.
        display->GetCullingMatrices(view, projection);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        results[0] = std::make_unique<CullResults>();
        CullWithDefaults(*results[0]);
    }
    else
    {
        // Cleared during these culls, so GetStereoEnabled answers false for a camera with a target
        // texture, and set again before drawing.
        m_IsStereoRendering = false;
        for (int32_t eye = first; eye < end; ++eye)
        {
            SetupStereoEye(eye);
            results[eye] = std::make_unique<CullResults>();
            CullWithDefaults(*results[eye]);
        }
        m_IsStereoRendering = true;
    }

    for (int32_t eye = first; eye < end; ++eye)
    {
        display->SelectEye(eye);
        // Set again even after a per-eye cull, since the camera may still hold the shared culling
        // matrices or another eye's.
        const CameraMatrices matrices = SetupStereoEye(eye);
        // After a shared cull slot 1 is empty, so eye 1 falls back to slot 0.
        CullResults& eyeResults = results[eye] != nullptr ? *results[eye] : *results[0];
        // Eyes before the last keep the intermediate renderers, which the next eye still has to
        // draw. For the range 0 to 2, eye 0 passes the flag and eye 1 does not.
        Render(eyeResults, GetGlobalShaderPassContext(), &matrices,
               flags | (eye + 1 < end ? uint32_t(kRenderKeepIntermediateRenderers) : 0u));
        display->EyeDone(eye);
        // The next eye must start from the camera's own rectangle, and an implicit aspect is
        // recomputed from it.
        m_NormalizedViewPortRect = savedViewport;
        if (m_ImplicitAspect)
            ResetAspect();
    }
    // Synced after the last eye, because both eyes may have drawn from one set.
    for (std::unique_ptr<CullResults>& eyeResults : results)
        if (eyeResults != nullptr)
            eyeResults->SyncJobs();

    display->SelectEye(0);
    SetTargetTexture(0);
    display->EndStereoFrame();
    m_CurrentTarget = GetTargetTexture();
    RenderTexture::BindAsRenderTarget(m_CurrentTarget, 0, -1, 0);
    m_ShadowMapCache->Clear(&ReleaseToPool);
    m_NormalizedViewPortRect = savedViewport;
    // Drops the eye matrices that SetupStereoEye left on the camera.
    RestoreMatrixState(savedMatrices);
    m_ImplicitAspect = savedRatioFollowsView;
    m_IsStereoRendering = false;
}
