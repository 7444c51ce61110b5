#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// The component that describes one view (class id 20): where it looks from, how it projects, which
// layers it sees, what it clears and where it draws; the matrices derived from those settings with
// their caches, and the conversions between screen (pixels of the pixel rect, y up), viewport (0..1
// over the camera rect) and world space, where z is the distance in front of the camera along its
// forward axis. Main thread.
namespace Mirel
{
class Material;
}
class Camera;
class RenderTexture;
class CullResults;
class Shader;
class ShadowMapCache;
class Texture;
struct CameraRenderLoop;
struct CullingParameters;
struct ShaderPassContext;

// What the caller of Camera::Cull asks for.
struct CullingRequest
{
    enum Flags : int32_t
    {
        kCullEvenWhenDisabled = 1,
        kUseOcclusionCulling = 2,
        kCullLightsAndShadows = 4,
    };

    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = -1;
    int32_t flags = 0;
    // Handed on unchanged into the culling parameters and the results.
    int32_t passThrough[2] = {0, 0};
};

// The matrices one render draws with.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// What a render outside the camera manager's turn disturbs, saved before and put back after.
struct RenderStateRecord
{
    RectInt viewport;
    InstanceID currentCamera;
    // 0 for the back buffer.
    InstanceID activeRenderTexture;
    bool sRGBWrite;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    // Kept only when the global pass context holds them.
    bool hasDepthTexture;
    TexturePropertyValue depthTexture;
    bool hasDepthNormalsTexture;
    TexturePropertyValue depthNormalsTexture;
};

class Camera : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)

public:
    // Clear flags.
    enum ClearFlags : uint32_t
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    // Rendering paths: -1 the player settings' path, 0 and 1 forward, 2 light pre-pass, 3 deferred.
    enum RenderingPath : int32_t
    {
        kRenderPathUsePlayerSettings = -1,
        kRenderPathVertex = 0,
        kRenderPathForward = 1,
        kRenderPathPrePass = 2,
        kRenderPathDeferred = 3,
    };

    // The rendering events a camera runs its command buffers at.
    enum CameraEvent : int32_t
    {
        kEventBeforeDepthTexture = 0,
        kEventAfterDepthTexture = 1,
        kEventBeforeDepthNormalsTexture = 2,
        kEventAfterDepthNormalsTexture = 3,
        kEventBeforeGBuffer = 4,
        kEventAfterGBuffer = 5,
        kEventBeforeLighting = 6,
        kEventAfterLighting = 7,
        kEventBeforeFinalPass = 8,
        kEventAfterFinalPass = 9,
        kEventBeforeForwardOpaque = 10,
        kEventAfterForwardOpaque = 11,
        kEventBeforeImageEffectsOpaque = 12,
        kEventAfterImageEffectsOpaque = 13,
        kEventBeforeSkybox = 14,
        kEventAfterSkybox = 15,
        kEventBeforeForwardAlpha = 16,
        kEventAfterForwardAlpha = 17,
        kEventBeforeImageEffects = 18,
        kEventAfterImageEffects = 19,
        kEventAfterEverything = 20,
        kEventBeforeReflections = 21,
        kEventAfterReflections = 22,
        kCameraEventCount = 23,
    };

    // The most colour surfaces a camera draws into at once.
    static constexpr int32_t kMaxTargetColorBuffers = 8;

    // Camera::Render flags.
    enum RenderFlags : uint32_t
    {
        kRenderEvenWhenDisabled = 1,
        kRenderBindTarget = 2,
        // No pre- and post-render messages or hooks, no GUI layer.
        kRenderQuiet = 0x20,
        kRenderKeepIntermediateRenderers = 0x40,
    };
    // Camera::SetupCameraRender flags.
    enum SetupFlags : uint32_t
    {
        kSetupBindTarget = 2,
        kSetupPrepareImageFilters = 4,
        kSetupIntoLastFilterOutput = 16,
        kSetupNoCopyIntoFirstTemp = 128,
    };

    explicit Camera(MemoryLabel label);
    ~Camera() override;
    // Installs the behaviours' image-effect registration on the cameras; clean-up removes it and
    // forgets the blit material.
    static void InitializeClass();
    static void CleanupClass();
    void CleanupBeforeDestroy() override;

    void ResetToDefaults() override;
    // Rendering path into -1..3; a perspective near plane of at least 0.01; far at least near + 0.01.
    void CheckConsistency() override;
    void InitializeAfterLoad(int awakeMode) override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // --- Matrices (column-major; built from the settings while implicit) ---

    // Scale(1, 1, -1) x inverse(TR of the transform's world pose): the camera looks down its -z.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    // The transform's world position (the origin without a game object).
    Vector3f GetPosition() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    // Ortho or Perspective from the settings with the given planes.
    void CalculateProjection(Matrix4x4f& out, float nearPlane, float farPlane) const;
    // The projection with another near plane (the far plane stays): from the settings while the
    // projection is implicit, else a frustum derived from the explicit non-oblique projection.
    void GetProjectionWithNear(Matrix4x4f& out, float nearPlane) const;
    // The stored planes, or for an explicit projection without skew the planes it encodes.
    float GetNearPlaneDistance() const;
    float GetFarPlaneDistance() const;

    // The matrices and their implicit flags, copied out and back (restoring marks every cache
    // dirty); render passes that set their own matrices bracket themselves with these.
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f nonObliqueProjection;
        uint8_t implicitWorldToCamera;
        uint8_t implicitProjection;
        uint8_t implicitNonObliqueProjection;
    };
    void SaveMatrixState(MatrixState& state) const;
    void RestoreMatrixState(const MatrixState& state);
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    // Renderers queued for this camera only; emptied once a frame and when the camera is disabled.
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    bool IsImplicitProjection() const { return m_ImplicitProjection != 0; }
    bool IsImplicitNonObliqueProjection() const { return m_ImplicitNonObliqueProjection != 0; }

    // --- Settings ---

    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value);
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float value);
    // Aspect = width / height of the camera rect (1 for a zero height); the aspect follows it again.
    void ResetAspect();
    // ResetAspect when the aspect follows the viewport (the screen size changed).
    void UpdateImplicitAspect();

    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    float GetDepth() const { return m_Depth; }
    // The drawing order among cameras (a registered camera takes its new place at once).
    void SetDepth(float depth);
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    // The deferred paths clear the stencil after their lighting when set.
    bool GetClearStencilAfterLighting() const { return m_ClearStencilAfterLighting; }
    void SetClearStencilAfterLighting(bool clear) { m_ClearStencilAfterLighting = clear; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    InstanceID GetTargetTextureInstanceID() const { return m_TargetTexture; }

    // The path the render loops take: -1 becomes the player settings' path; 2 and 3 stay only on a
    // perspective camera without oblique projection on a device that supports the path and has
    // depth render textures, else 1. Other values as they are.
    int32_t GetActualRenderingPath() const;
    bool IsValidForRendering() const;

    // --- Viewport ---

    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The normalized rect in pixels of the target, given in pixels.
    void SetPixelRect(const Rectf& rect);
    // The normalized rect times the target size, intersected with the target.
    Rectf GetCameraRect() const;
    // The camera rect rounded to whole pixels.
    RectInt GetPixelRect() const;
    // Width and height of the target: the first target colour surface's when the camera draws
    // into one; else the target display's when it is not 0 and exists; else the screen's.
    Vector2f GetTargetSize() const;

    // --- Targets ---

    // No texture: no surfaces, which stand for the back buffer. A texture: its surfaces, which
    // render textures do not hand out yet, so only the reference is kept. Then as
    // SetTargetBuffers with one buffer.
    void SetTargetTexture(InstanceID texture);
    // Stores the target (colour slots past count and their owning textures are zeroed) unless
    // nothing changed or the texture is unchanged and set; the aspect follows when implicit. A
    // count outside 0..8 is refused with an error and changes nothing (false).
    bool SetTargetBuffers(InstanceID texture, int32_t count, RenderSurfaceBase* const* colorBuffers,
                          RenderSurfaceBase* depthBuffer, RenderTexture* const* owningTextures);
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferTexture(int32_t index) const { return m_TargetBufferTextures[index]; }
    // True while the camera draws into a texture or surfaces other than the back buffer: such
    // cameras are drawn before the displays.
    bool IsOffscreen() const;
    // A render texture's surfaces go: a target surface among them leaves the target (the first
    // colour and the depth surface cleared, count 1); set with SetTargetBuffers and without a
    // target texture, that is logged.
    void OnRenderTextureReleased(RenderSurfaceBase* colorSurface, InstanceID texture);
    // The target texture goes: logged, and the camera draws to the back buffer again.
    void OnTargetTextureReleased(InstanceID texture);

    // --- Conversions ---

    // Through the world-to-clip matrix into the pixel rect; z the distance in front of the camera.
    // (0, 0, 0) and "not in front" when the point lies in the camera's plane.
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* inFront = nullptr) const;
    // The inverse; the zero vector when the point cannot be unprojected.
    Vector3f ScreenToWorldPoint(const Vector3f& screen) const;
    // The screen point relative to the unrounded camera rect.
    Vector3f WorldToViewportPoint(const Vector3f& world) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport) const;
    // From the near plane through the screen point (its z is not used); an unprojection failure
    // gives the camera position and direction (0, 0, 1).
    Ray ScreenPointToRay(const Vector2f& screen) const;
    // A viewport point at distance z through the inverse projection into camera space (z kept);
    // x and y are 0 when the point cannot be unprojected.
    Vector3f ViewportToCameraPoint(const Vector3f& viewport) const;
    // The world distance between the camera rect's bottom corners on the far plane.
    float GetFarPlaneWorldWidth() const;

    // --- Culling and rendering ---

    // Culls the scene into results: "OnPreCull" first; a camera disabled or inactive by then is
    // culled only with kCullEvenWhenDisabled. Culling inside its own cull is refused with an
    // error.
    void Cull(const CullingRequest& request, CullResults& results);
    // Lights and shadows, occlusion when the camera uses it.
    void CullWithDefaults(CullResults& results);
    // As CullWithDefaults, also when disabled, with the shader and the id of the tag (-1 for an
    // empty name).
    void CullWithReplacement(Shader* replacement, const char* tagName, CullResults& results);
    // The frustum planes, the near and far planes along the view axis while the view is implicit,
    // and the per-layer far distances.
    void SetupCullingPlanes(CullingParameters& parameters) const;
    // Draws culled results (matrices null: the camera's own). Rendering inside its own render is
    // refused with a message and draws nothing.
    void Render(CullResults& results, ShaderPassContext& context, const CameraMatrices* matrices, uint32_t flags);
    static void RenderWithContext(Camera& camera, CullResults& results, ShaderPassContext& context, uint32_t flags);
    // Target, viewport, matrices and the per-camera shader values and keywords.
    void SetupCameraRender(ShaderPassContext& context, const CameraMatrices& matrices, uint32_t flags);
    void SetupCameraRenderDefault(ShaderPassContext& context, uint32_t flags);
    // Makes the camera current and sets it up with flags 3.
    void SetupForExternalPass(ShaderPassContext& context);

    // --- Rendering on request, into cubemaps and per eye ---

    // Culls and renders now, also when disabled (flags | 1; with a replacement shader | 0x21), the
    // render state saved before and put back after unless flags bit 3 is set. Scripts pass 2.
    void RenderFromScript(uint32_t flags, Shader* replacement, const char* replacementTag);
    // Renders the faces of faceMask (bit i is face i: +X, -X, +Y, -Y, +Z, -Z) from the camera's
    // position into a readable ARGB32 or RGB24 Cubemap or a cube render texture, through a square
    // temporary, with a 90-degree square view; the camera's target, path, field of view and
    // aspect are back afterwards. False (with the reason logged) for any other texture or when the
    // device cannot render cubemaps.
    bool RenderToCubemap(Texture* texture, uint32_t faceMask);
    // Once per eye of targetEye (bit 0 left, bit 1 right; the left only in mirror mode) through
    // the stereo display, with the display's per-eye matrices; nothing without a display. The
    // camera's matrices and viewport are back afterwards.
    void StereoRender(uint32_t flags);
    void SaveRenderState(RenderStateRecord& record) const;
    void RestoreRenderState(const RenderStateRecord& record);
    bool IsStereoRendering() const { return m_IsStereoRendering; }
    // A stereo display is active and the camera renders for an eye (a target texture only counts
    // while a stereo frame renders).
    bool GetStereoEnabled() const;
    bool UseSinglePassStereoCulling() const;
    // The eye's view and projection from the display made the camera's explicit matrices.
    CameraMatrices SetupStereoEye(int32_t eye);
    void SetTargetEye(int32_t eye) { m_TargetEye = eye; }
    void SetStereoMirrorMode(bool mirror) { m_StereoMirrorMode = mirror; }
    void SetOcclusionCulling(bool enabled) { m_OcclusionCulling = enabled; }
    CameraMatrices GetCameraMatrices() const;
    // The clear of the clear flags inside the render rect (colour only when asked).
    void ClearTarget(bool colorOnly);
    // With clear flags 1: the camera's own enabled sky, else the render settings' sky.
    void DrawSkybox();
    // The material DrawSkybox draws; null when it draws nothing.
    Mirel::Material* GetSkyboxMaterial() const;
    void UpdateDepthTextures(CullResults& results);
    void RenderDepthTexture(CullResults& results);
    void RenderDepthNormalsTexture(CullResults& results);
    void ReleaseDepthTextures();
    // Index 2 is the current target; the others the render loop's slots.
    RenderTexture* GetTempBuffer(int32_t index) const;
    // The render loop's slots, the depth textures and the shadow maps of this render go back.
    void ReleaseTemporaryBuffers(CullResults* results);
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    const ImageFilters& GetImageFilters() const { return m_ImageFilters; }
    // The image filters of one stage: the opaque stage, which the render loop asks for after the
    // opaque objects and the sky, or the final one at the end of the render.
    void RenderImageFilters(RenderTexture* targetTexture, bool opaqueStage);
    // (smaller of the far plane and the quality level's shadow distance, far plane).
    Vector2f GetShadowDistance() const;
    bool CanUseScreenSpaceShadows() const;
    // The needs-intermediate decision of this render's path: whether the camera draws into a
    // temporary.
    bool NeedsIntermediateTarget() const;
    // Whether the camera draws straight into its target for that decision.
    bool RendersDirectly(bool needsIntermediate) const;

    Shader* GetReplacementShader() const;
    void SetReplacementShader(Shader* shader, const char* tag);
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int32_t GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetHDRActive() const { return m_HDRActive; }
    Vector3f GetVelocity() const { return m_Velocity; }
    RenderTexture* GetCurrentTarget() const { return m_CurrentTarget; }
    void SetCurrentTarget(RenderTexture* target) { m_CurrentTarget = target; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The target texture when it resolves to a render texture.
    RenderTexture* GetTargetTexture() const;
    CameraRenderLoop& GetRenderLoop() const { return *m_RenderLoop; }
    // The command buffers of each camera event; their temporaries go back when the camera
    // finishes rendering.
    RenderingEventLists& GetCommandBuffers() { return m_CommandBuffers; }
    const RenderingEventLists& GetCommandBuffers() const { return m_CommandBuffers; }
    // Runs the buffers of the event's list in order; nothing for an empty list.
    static void ExecuteCommandBuffers(const RenderingEventLists& lists, int32_t event, ShaderPassContext& context);
    void ExecuteCommandBuffers(int32_t event, ShaderPassContext& context) const
    {
        ExecuteCommandBuffers(m_CommandBuffers, event, context);
    }
    ShadowMapCache& GetShadowMapCache() const { return *m_ShadowMapCache; }

private:
    void MarkProjectionDirty();
    // Removed from the camera manager and added again: the camera takes its place in the lists.
    void ReAddToManager();

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    float m_FieldOfView = 60.0f;
    InstanceID m_TargetTexture = 0;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_OrthographicSize = 5.0f;
    float m_NearClipPlane = 0.3f;
    float m_FarClipPlane = 1000.0f;
    int32_t m_RenderingPath = kRenderPathUsePlayerSettings;
    float m_Aspect = 1.0f;
    int32_t m_DepthTextureMode = 0;
    mutable uint8_t m_ProjectionDirty = 1;
    mutable uint8_t m_WorldToClipDirty = 1;
    mutable uint8_t m_NonObliqueDirty = 1;
    uint8_t m_ImplicitWorldToCamera = 1;
    uint8_t m_ImplicitProjection = 1;
    uint8_t m_ImplicitNonObliqueProjection = 1;
    uint8_t m_ImplicitAspect = 1;
    uint8_t m_FieldOfViewFromDisplay = 1;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_HDR = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    bool m_StereoMirrorMode = false;
    bool m_IsRendering = false;
    bool m_IsStereoRendering = false;
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetColorBuffers] = {};
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetBufferTextures[kMaxTargetColorBuffers] = {};
    IntermediateRendererList m_IntermediateRenderers;
    // The terrains' mesh trees this camera's last cull listed (culling's terrain node list).
    std::vector<SceneNode> m_TerrainTreeNodes;
    std::vector<AABB> m_TerrainTreeBounds;
    CameraRenderLoop* m_RenderLoop = nullptr;
    ImageFilters m_ImageFilters;
    RenderingEventLists m_CommandBuffers;
    ShadowMapCache* m_ShadowMapCache = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_CurrentTarget = nullptr;
    InstanceID m_ReplacementShader = 0;
    core::string m_ReplacementTag;
    float m_LayerCullDistances[32] = {};
    int32_t m_OpaqueSortMode = 0;
    int32_t m_TransparencySortMode = 0;
    int32_t m_CullingOption = 1;
    bool m_LayerCullSpherical = false;
    bool m_HDRActive = false;
    bool m_IsCulling = false;
    bool m_ClearStencilAfterLighting = false;
    // What the texture and shader code see of this camera while it is the current one.
    CurrentCameraView m_CurrentView;
};
