/*
 * Culls the scene for one camera, draws the result, and manages the textures and shader parameters
 * needed on the way. Cull fills a CullResults and marks it culled; Render refuses results without
 * that mark. Render then makes the depth textures, runs SetupCameraRender, the render loop and the
 * image filters, and hands the temporary buffers back to the pool. SetupCameraRender picks
 * m_CurrentTarget, which ClearTarget, GetTempBuffer and the filter stages share. Script callbacks
 * run in the middle of both phases and may destroy the camera, so its state is tested again after
 * them.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CommandBufferExecution.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/RenderLoop/DepthPass.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderers/BillboardRendering.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/RenderLoop/ReplacementPass.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Lights/ShadowMapCache.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cmath>

namespace
{
// Used both as the index into the device's table of supported formats and as the format asked of
// the pool, so the two uses have to agree.
constexpr int32_t kDepthRenderTextureFormat = 1;
constexpr int32_t kDepthBuffer24 = 2;
constexpr const char kDepthNormalsShaderName[] = "Hidden/Camera-DepthNormalTexture";

int32_t ColorSpaceGammaKeyword()
{
    // Looked up on the first call and kept in a static, so later camera setups don't repeat the
    // search by name.
    static const int32_t keyword = GetOrCreateShaderKeyword("MIREL_COLORSPACE_GAMMA");
    return keyword;
}

// Null while the quality settings aren't loaded; the callers each choose their own fallback, such
// as no antialiasing or the far plane as the shadow distance.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

int32_t QualityAntiAliasing()
{
    const QualitySetting* quality = CurrentQuality();
    // The fallback 0 fails the "> 1" tests for multisampling and passes the "== 0" test that lets
    // a forward camera use HDR.
    return quality != nullptr ? quality->antiAliasing : 0;
}

// Multisampled render targets without a restriction.
bool DeviceMultisamples()
{
    return GetGraphicsCaps().hasMSAA;
}

// Both of these paths force an intermediate target, a depth texture, and HDR regardless of the
// quality level's antialiasing.
bool IsDeferredPath(int32_t path)
{
    return path == Camera::kRenderPathPrePass || path == Camera::kRenderPathDeferred;
}

// Writes straight into the device's built-in values. A name without a built-in slot gives a
// negative index and is skipped, which also keeps that index away from the array.
void SetVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    const int32_t index = FindVectorParam(name);
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index) = {x, y, z, w};
}

void SetMatrix(GfxDevice& device, const char* name, const Matrix4x4f& matrix)
{
    const int32_t index = FindMatrixParam(name);
    if (index >= 0)
        device.GetBuiltinParamValues().Matrix(index) = matrix;
}

// A plain function around the pool's method, so that ReleaseTemporaryBuffers can pass its address
// to the shadow map cache.
void ReleaseToPool(RenderTexture* texture)
{
    GetTempBufferPool().ReleaseTempBuffer(texture);
}

// Takes the pointer by reference and nulls it, so releasing twice, or before anything was
// allocated, does nothing.
void ReleaseTemp(RenderTexture*& texture)
{
    if (texture != nullptr)
        GetTempBufferPool().ReleaseTempBuffer(texture);
    texture = nullptr;
}

// Writes to the global pass context, whichever context Render was given.
void PublishGlobalTexture(const char* name, const Texture* texture)
{
    GetGlobalShaderPassContext().properties.SetTexture(GetPropertyID(name), texture);
}
} // namespace

// --- Culling ---

void Camera::CullWithDefaults(CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    // Without kCullEvenWhenDisabled, Cull leaves early for a disabled or inactive camera. The
    // results are then not marked by this call.
    request.flags =
        CullingRequest::kCullLightsAndShadows | (m_OcclusionCulling ? CullingRequest::kUseOcclusionCulling : 0);
    Cull(request, results);
}

void Camera::CullWithReplacement(Shader* replacement, const char* tagName, CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.replacementShader = replacement;
    // A null or empty tag name becomes -1, the same value that Cull uses for a camera's own
    // replacement shader without a tag.
    request.replacementTagID = tagName != nullptr && tagName[0] != '\0' ? ShaderTagNameToID(tagName) : -1;
    // Unlike the default cull, this one also goes ahead for a camera that is disabled or on an
    // inactive object.
    request.flags = CullingRequest::kCullEvenWhenDisabled | CullingRequest::kCullLightsAndShadows |
                    (m_OcclusionCulling ? CullingRequest::kUseOcclusionCulling : 0);
    Cull(request, results);
}

// Fills the six frustum planes and the per-layer far distances. Planes 4 and 5 are near and far,
// with normals pointing into the view, so a point is inside when Dot(normal, point) + distance is
// not negative.
void Camera::SetupCullingPlanes(CullingParameters& parameters) const
{
    Plane planes[6];
    ExtractFrustumPlanes(GetWorldToClipMatrix(), planes);
    float baseFar = 0.0f;
    const float farPlane = GetFarPlaneDistance();
    if (m_ImplicitWorldToCamera)
    {
        // With an implicit view matrix, near and far are rebuilt from position and axis. The
        // camera looks along -z: at (0, 0, 10) with z = (0, 0, 1), near 1 and far 100, the
        // distances are 9 and 90, putting the planes at z = 9 and z = -90.
        Vector3f z = GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(z);
        // A degenerate matrix can give an axis of almost no length; the zero vector avoids
        // dividing by it.
        z = length > 1e-5f ? z / length : Vector3f{0.0f, 0.0f, 0.0f};
        const Vector3f p = GetPosition();
        planes[4].normal = -z;
        planes[4].distance = Dot(z, p) - GetNearPlaneDistance();
        planes[5].normal = z;
        planes[5].distance = farPlane - Dot(z, p);
        baseFar = -Dot(z, p);
    }
    else
        baseFar = planes[5].distance - farPlane;
    SetCullingPlanes(parameters, planes, 6);
    // The layer planes are parallel to the far plane, so they share its normal and differ in their
    // distance alone.
    parameters.layerCullPlaneNormal = planes[5].normal;
    if (m_LayerCullSpherical)
    {
        // Spherical mode hands over the raw distances, zeros included, and returns before the
        // conversion to plane offsets below.
        std::copy(std::begin(m_LayerCullDistances), std::end(m_LayerCullDistances), parameters.layerCullDistances);
        parameters.layerCullMode = kLayerCullSpherical;
        return;
    }
    for (int32_t i = 0; i < 32; ++i)
    {
        // A layer distance of 0 means the far plane. In the example above baseFar is -10, so a
        // layer distance of 20 gives 10: a plane at z = -10, 20 units in front of the camera.
        const float d = m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : farPlane;
        parameters.layerCullDistances[i] = baseFar + d;
    }
    parameters.layerCullMode = kLayerCullPlanar;
}

// Runs the callbacks, gathers the node lists, level-of-detail views and shadow data into the
// results, then runs the culling pass. An early return doesn't set results.culled, the flag Render
// tests before drawing.
void Camera::Cull(const CullingRequest& request, CullResults& results)
{
    if (m_IsCulling)
    {
        LogMessage("Recursive culling with the same camera is not possible.", 0, __FILE__, __LINE__, kLogError,
                   GetInstanceID(), 0, 0);
        return;
    }
    if (!IsValidForRendering())
        return;
    // Its callbacks may destroy this camera or what it sees: that waits for the scope's end.
    DestructionDeferralScope deferral;
    SendMessageToGameObject(kOnPreCull);
    InvokeCameraPreCullHook(*this);
    if (IsDestructionDeferred(*this))
        return;
    // Read after the callbacks, so a camera that is switched off in OnPreCull counts as inactive
    // here.
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled();
    if (!active && (request.flags & CullingRequest::kCullEvenWhenDisabled) == 0)
        return;
    // Set after the last early return, so no exit from this method leaves the flag on.
    m_IsCulling = true;

    results.InitOcclusion();
    // Occlusion culling needs the scene's occlusion data and a service to query it; no module of
    // this player installs one, so the switch stays off whatever the request.
    results.useOcclusion = (request.flags & CullingRequest::kUseOcclusionCulling) != 0 && m_OcclusionCulling &&
                           GetSceneSettingsPtr() != nullptr && GetCullingInterface() != nullptr;
    CullingParameters& parameters = results.parameters;
    SetupCullingPlanes(parameters);
    parameters.position = GetPosition();
    parameters.cullingMask = m_CullingMask;
    parameters.cullLights = (request.flags & CullingRequest::kCullLightsAndShadows) != 0;
    // Render and UpdateDepthTextures read the path back from here, so they follow the path the
    // scene was culled for.
    parameters.renderPath = GetActualRenderingPath();

    if (CullingGroups* groups = CullingGroups::Get())
        groups->Process(parameters, GetInstanceID(), results.preCullingJob);
    // Terrains queue their patches into this camera's intermediate renderers, taken just below.
    if (parameters.cullingMask != 0)
    {
        if (ITerrainManager* terrains = GetTerrainManager())
            terrains->CullAllTerrains(*this, parameters);
    }

    // Memberships and dirty bounds are brought up to date before the node lists are taken, because
    // parameters.sceneNodes describes those lists as they stand now.
    Renderer::UpdateAllSceneMemberships(false);
    RendererScene& scene = GetRendererScene();
    scene.UpdateDirtyBounds();
    // The five slots are static nodes, dynamic nodes, the scene's shared intermediate renderers,
    // this camera's own intermediate renderers and the terrain trees.
    parameters.sceneNodes[0] = scene.GetStaticNodes();
    parameters.sceneNodes[1] = scene.GetDynamicNodes();
    IntermediateRendererList& shared = scene.GetIntermediateRenderers();
    parameters.sceneNodes[2] = {shared.GetBounds(), shared.GetNodes(), int32_t(shared.GetCount())};
    parameters.sceneNodes[3] = {m_IntermediateRenderers.GetBounds(), m_IntermediateRenderers.GetNodes(),
                                int32_t(m_IntermediateRenderers.GetCount())};
    // The terrains' mesh trees live with their tree renderers; this camera keeps only the list.
    m_TerrainTreeNodes.clear();
    m_TerrainTreeBounds.clear();
    if (parameters.cullingMask != 0)
    {
        if (ITerrainManager* terrains = GetTerrainManager())
            terrains->CollectTreeRenderers(*this, m_TerrainTreeNodes, m_TerrainTreeBounds);
    }
    // The slot points into the two member arrays, so they must keep their contents and storage
    // until the culling pass is done.
    parameters.sceneNodes[4] = {m_TerrainTreeBounds.data(), m_TerrainTreeNodes.data(), int32_t(m_TerrainTreeNodes.size())};
    results.AllocateIndexLists(parameters);

    // This camera's view of every level-of-detail group.
    dynamic_array<const LODGroupManager*> sources(kMemTempAlloc);
    CollectLODDataSources(this, sources, 0);
    // There is one view for each source, empty at first. A source without a manager or without
    // data for this camera keeps its empty view, so the indices of the two arrays still match.
    results.lodViews.resize(sources.size(), LODDataView{});
    LODCameraParameters lodCamera;
    lodCamera.isOrthographic = m_Orthographic;
    lodCamera.position = parameters.position;
    lodCamera.fieldOfView = GetFieldOfView();
    lodCamera.orthoSize = m_OrthographicSize;
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        // The collected pointers are const but UpdateCamera changes the manager. Slot 0 is fetched
        // again through its accessor and the others are cast.
        LODGroupManager* manager = i == 0 ? GetLODGroupManagerPtr() : const_cast<LODGroupManager*>(sources[i]);
        if (manager == nullptr)
            continue;
        // The update has to precede the lookup below, whose masks and fades are what culling will
        // see for this camera.
        manager->UpdateCamera(lodCamera, this, deltaTime);
        if (const LODCameraData* data = manager->FindCameraData(this))
            results.lodViews[i] = LODDataView{data->masks.data(), data->fades.data(), uint32_t(data->masks.size())};
    }
    // Points into results.lodViews, which must not be resized while the parameters are in use.
    parameters.lodData = results.lodViews.data();
    parameters.lodDataCount = uint32_t(results.lodViews.size());

    // A shader in the request wins over the camera's own. With neither, the shader is null, and
    // Render then draws flares and the OnRenderObject behaviours too.
    if (request.replacementShader != nullptr)
        results.replacement = ReplacementShaderInfo{request.replacementShader, request.replacementTagID};
    else
    {
        Shader* own = GetReplacementShader();
        results.replacement = ReplacementShaderInfo{own, own != nullptr && !m_ReplacementTag.empty()
                                                             ? ShaderTagNameToID(m_ReplacementTag.c_str())
                                                             : -1};
    }

    // The shadow data is prepared ahead of the culling pass because that pass receives it through
    // the results.
    if (parameters.cullLights)
    {
        results.AllocateShadowCullData();
        PrepareShadowCulling(parameters.position, *results.shadowCullData);
        ComputeShadowCullParams(*this, parameters, results, results.shadowCullParams);
    }

    RunSceneCullingPass(parameters, *this, results);
    results.culled = true;
    m_IsCulling = false;
}

// --- Rendering ---

CameraMatrices Camera::GetCameraMatrices() const
{
    return CameraMatrices{GetWorldToCameraMatrix(), GetProjectionMatrix(), GetPosition()};
}

// Passes null matrices, which makes Render use the camera's own.
void Camera::RenderWithContext(Camera& camera, CullResults& results, ShaderPassContext& context, uint32_t flags)
{
    camera.Render(results, context, nullptr, flags);
}

// Draws one culled view from start to finish. The order matters: callbacks, depth textures, main
// setup, render loop, post-render callbacks, filters, GUI, then the release of temporaries. Once
// the camera is marked for destruction the remaining drawing steps are skipped, but the clean-up
// at the end still runs.
void Camera::Render(CullResults& results, ShaderPassContext& context, const CameraMatrices* matrices, uint32_t flags)
{
    // A camera destroyed by its own cull's callbacks waits for the end of the turn, undrawn.
    if (!IsValidForRendering() || !results.culled || IsDestructionDeferred(*this))
        return;
    if (m_IsRendering)
    {
        LogMessage("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                   "(Camera.CopyFrom) if you wish to do this.",
                   0, __FILE__, __LINE__, kLogLog, GetInstanceID(), 0, 0);
        return;
    }
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    // A render asked for outside a frame opens one itself.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // The render callbacks may destroy this camera, its filters or the culled renderers: that
    // waits for the scope's end, and a camera so marked stops drawing.
    DestructionDeferralScope deferral;
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    // Movement since this camera last rendered, over the frame's time: 0.5 units with an inverse
    // delta time of 50 gives 25 units per second. Without a time manager the velocity is zero.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;
    GetCameraManager().SetCurrentCameraID(GetInstanceID());
    const Vector2f targetSize = GetTargetSize();
    m_CurrentView.pixelRect = GetPixelRect();
    m_CurrentView.targetWidth = targetSize.x;
    m_CurrentView.targetHeight = targetSize.y;
    m_CurrentView.isRendering = true;
    // This is still the result of an earlier setup; SetupCameraRender decides HDR anew and stores
    // it here again.
    m_CurrentView.hdr = m_HDRActive;
    // The view is shared by address, so later changes to m_CurrentView, such as the HDR flag, are
    // seen through it.
    SetCurrentCameraView(&m_CurrentView);
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);

    // A quiet render skips the pre-render and post-render messages and hooks, the GUI layer and
    // the afterCameraRender callback.
    const bool quiet = (flags & kRenderQuiet) != 0;
    if (!quiet)
    {
        SendMessageToGameObject(kOnPreRender);
        InvokeCameraPreRenderHook(*this);
    }
    // Taken after the pre-render callbacks, so a camera moved in OnPreRender is drawn from its new
    // place.
    const CameraMatrices own = GetCameraMatrices();
    const CameraMatrices& used = matrices != nullptr ? *matrices : own;
    // Depth textures come first because their passes call SetupCameraRender themselves and
    // overwrite the device matrices and m_CurrentTarget. The main setup then sets these again, and
    // it is the one that prepares the image filters.
    UpdateDepthTextures(results);
    SetupCameraRender(context, used, flags | kSetupPrepareImageFilters);

    // Command buffers have run since the last test and may have changed the camera, so it is
    // tested once more before the main drawing.
    if (IsValidForRendering() && !IsDestructionDeferred(*this))
        DoRenderLoop(*m_RenderLoop, results.parameters.renderPath, results, m_ShadowMapCache);
    if (!quiet && !IsDestructionDeferred(*this))
    {
        SendMessageToGameObject(kOnPostRender);
        InvokeCameraPostRenderHook(*this);
    }
    // Clears the winding state that a mirrored object in the loop may have left on.
    device.SetOddNegativeScale(false);
    Shader::ProcessPendingShaderChanges();

    // A disabled camera rendered without kRenderEvenWhenDisabled still draws its scene, but gets
    // no flares, OnRenderObject calls, filters or GUI.
    const bool drawsExtras = ((flags & kRenderEvenWhenDisabled) != 0 || GetEnabled()) && !IsDestructionDeferred(*this);
    if (drawsExtras)
    {
        // Flares and OnRenderObject behaviours are left out when a replacement shader is in use.
        if (results.replacement.shader == nullptr)
        {
            const auto* flares =
                static_cast<const Behaviour*>(GetGameObject().QueryComponentDerivedFrom(FlareLayer::kClassID));
            if (flares != nullptr && flares->GetEnabled())
                GetFlareManager().RenderFlares();
            GetCameraManager().InvokeRenderObjectBehaviours();
        }
        ExecuteCommandBuffers(kEventBeforeImageEffects, context);
        RenderImageFilters(GetTargetTexture(), false);
        ExecuteCommandBuffers(kEventAfterImageEffects, context);
        if (!quiet)
        {
            // Drawn after the image filters, so the GUI layer isn't processed by them.
            auto* gui = static_cast<GUILayer*>(GetGameObject().QueryComponentDerivedFrom(GUILayer::kClassID));
            if (gui != nullptr && gui->GetEnabled())
                gui->RenderGUILayer();
            if (!IsDestructionDeferred(*this))
                GetGlobalCallbacks().afterCameraRender.Invoke(*this);
        }
    }
    if (!IsDestructionDeferred(*this))
        ExecuteCommandBuffers(kEventAfterEverything, context);
    // The setup may have left one of the filters' temporaries here. Going back to the real target
    // keeps GetTempBuffer(2) from handing that temporary out after the render.
    m_CurrentTarget = GetTargetTexture();
    m_IsRendering = false;
    m_CurrentView.isRendering = false;

    // The culled scene nodes point into this camera's intermediate renderers, so the jobs are
    // synced before that list is cleared.
    results.SyncJobs();
    if ((flags & kRenderKeepIntermediateRenderers) == 0)
        m_IntermediateRenderers.Clear(0);
    ReleaseTemporaryBuffers(&results);
}

// Tells whether the scene must be drawn into a texture first. Deferred paths need one whether or
// not there are filters. A multisampled forward camera doesn't: with antialiasing 4 and two
// filters the answer is false, and RenderImageFilters may copy the pixels over afterwards.
bool Camera::NeedsIntermediateTarget() const
{
    if (IsDeferredPath(GetActualRenderingPath()))
        return true;
    if (DeviceMultisamples() && QualityAntiAliasing() > 1)
        return false;
    return !m_ImageFilters.IsEmpty();
}

// True when the camera can draw straight to the back buffer. A target texture or a colour surface
// that isn't the back buffer rules it out.
bool Camera::RendersDirectly(bool needsIntermediate) const
{
    if (needsIntermediate || m_TargetTexture != 0)
        return false;
    const RenderSurfaceBase* color = m_TargetColorBuffers[0];
    if (color != nullptr && !color->backBuffer)
        return false;
    // Without multisampling, a camera that gets here has no filters. Its clear flags then decide:
    // one that keeps the existing colour draws directly on it, while a skybox or solid colour
    // clear gives false.
    return (DeviceMultisamples() && QualityAntiAliasing() > 1) ||
           (m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor);
}

// Chooses HDR and the target, optionally binds it, and uploads the camera's shader parameters. The
// matrices come from the caller and may differ from the camera's own. The depth passes call it
// with flags 0 to get the parameters without preparing filters or taking the binding step.
void Camera::SetupCameraRender(ShaderPassContext& context, const CameraMatrices& matrices, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int32_t path = GetActualRenderingPath();
    const int32_t antiAliasing = QualityAntiAliasing();
    const int32_t hdrFormat = device.GetDefaultHDRRTFormat();
    // The range test guards the array index that follows. Quality antialiasing blocks HDR on
    // forward paths: at level 4 a forward camera stays without HDR, while a deferred one may have
    // it.
    m_HDRActive = m_HDR && hdrFormat >= 0 && hdrFormat < kRenderTextureFormatCount &&
                  caps.renderTextureFormatSupport[hdrFormat] && (antiAliasing == 0 || IsDeferredPath(path));
    m_CurrentView.hdr = m_HDRActive;
    // Both branches are needed: the context carries its keywords from one camera to the next, so
    // an old setting has to be switched off explicitly.
    if (m_HDRActive)
        context.keywords.Enable(kShaderKeywordHdrOn);
    else
        context.keywords.Disable(kShaderKeywordHdrOn);
    if (GetActiveColorSpace() == 1)
        context.keywords.Disable(ColorSpaceGammaKeyword());
    else
        context.keywords.Enable(ColorSpaceGammaKeyword());

    const bool needsIntermediate = NeedsIntermediateTarget();
    RenderTexture* targetTexture = GetTargetTexture();
    const int32_t targetAntiAliasing = targetTexture != nullptr && DeviceMultisamples() && !IsDeferredPath(path)
                                           ? targetTexture->GetAntiAliasing()
                                           : 1;
    ImageFilters& filters = m_ImageFilters;
    // Comes before GetFirstTemp and GetLastOutput, which hand out the buffers the filters hold at
    // that point.
    if ((flags & kSetupPrepareImageFilters) != 0)
        filters.Prepare(needsIntermediate, m_HDRActive, targetAntiAliasing);

    m_CurrentTarget = nullptr;
    if (!RendersDirectly(needsIntermediate))
    {
        if ((flags & kSetupIntoLastFilterOutput) != 0)
            m_CurrentTarget = filters.GetLastOutput();
        else
        {
            m_CurrentTarget = filters.GetFirstTemp();
            // Only the clear modes that keep colour need the old picture; with the others the copy
            // would be cleared away at once.
            if (m_CurrentTarget != nullptr && targetTexture != nullptr && (flags & kSetupNoCopyIntoFirstTemp) == 0 &&
                (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
            {
                // The camera draws over what its target already holds.
                RenderTexture::BindAsRenderTarget(targetTexture, 0, -1, 0);
                // Reads from the active target, which is why the target texture is bound just
                // before.
                m_CurrentTarget->GrabPixelsFromActiveTarget(0, 0, targetTexture->GetWidth(),
                                                            targetTexture->GetHeight());
            }
        }
    }
    // Null after this means there is no usable target texture; the colour and depth buffers set on
    // the camera are bound instead.
    if (m_CurrentTarget == nullptr)
        m_CurrentTarget = targetTexture;

    if ((flags & kSetupBindTarget) != 0)
    {
        // Flag 1: the viewport is set below.
        if (m_CurrentTarget != nullptr)
            RenderTexture::BindAsRenderTarget(m_CurrentTarget, 0, -1, 1);
        else
        {
            RenderSurfaceHandle depth =
                m_TargetDepthBuffer != nullptr ? m_TargetDepthBuffer : device.GetBackBufferDepthSurface();
            // At least one colour slot is bound even when the count is 0.
            RenderTexture::SetActiveTargets(std::max(m_TargetColorBufferCount, 1), m_TargetColorBuffers, depth,
                                            m_TargetBufferTextures, 0, -1, 1);
        }
        // A filter temporary is filled from its origin to its full size. The camera's rect on
        // screen applies when drawing to the real target.
        if (m_CurrentTarget != nullptr && m_CurrentTarget != targetTexture)
            device.SetViewport(RectInt{0, 0, m_CurrentTarget->GetWidth(), m_CurrentTarget->GetHeight()});
        else
            device.SetViewport(GetPixelRect());
    }

    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);

    const Vector3f& p = matrices.position;
    SetVector(device, "_WorldSpaceCameraPos", p.x, p.y, p.z, 0.0f);
    // The billboards of this view face its camera (or its position, as the quality level says).
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const bool faceCameraPosition =
        quality != nullptr && !quality->GetLevels().empty() && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardCameraParams(context.keywords, device.GetBuiltinParamValues(), faceCameraPosition,
                             matrices.worldToCamera, p);
    Matrix4x4f flipZ;
    // The view matrix looks along -z; these shader matrices look along +z. A point 5 units ahead
    // has z = -5 in the view matrix and z = 5 in _WorldToCamera.
    flipZ.SetScale(Vector3f{1.0f, 1.0f, -1.0f});
    Matrix4x4f worldToCamera;
    MultiplyMatrices4x4(flipZ, matrices.worldToCamera, worldToCamera);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert(worldToCamera, cameraToWorld);
    SetMatrix(device, "_WorldToCamera", worldToCamera);
    SetMatrix(device, "_CameraToWorld", cameraToWorld);
    Matrix4x4f rotation = worldToCamera;
    // Elements 12 to 14 hold the translation. Clearing them leaves a pure direction transform, so
    // _Reflection doesn't depend on where the camera stands.
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f{1.0f, -1.0f, 1.0f});
    Matrix4x4f reflection;
    MultiplyMatrices4x4(rotation, flipY, reflection);
    context.properties.SetMatrix(GetPropertyID("_Reflection"), reflection);

    const float nearPlane = GetNearPlaneDistance();
    const float farPlane = GetFarPlaneDistance();
    // The first component is -1 when the device flips the projection, so shaders can undo the
    // flip; near, far and 1/far follow.
    SetVector(device, "_ProjectionParams", device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane,
              1.0f / farPlane);
    const Rectf rect = GetCameraRect();
    // The last two components are one plus the size of a pixel: a rect of 800 by 500 gives 1.00125
    // and 1.002.
    SetVector(device, "_ScreenParams", rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height);
    // Near 1 and far 100 give (-99, 100, -0.99, 1). Then 1 / (-99 * depth + 100) is 0.01 at depth
    // 0 and 1 at depth 1, the distance as a fraction of far. A zero near or far plane takes a
    // fallback instead of a division by zero.
    const float x = nearPlane != 0.0f ? farPlane / nearPlane : farPlane;
    const float y = farPlane != 0.0f ? 1.0f / farPlane : 1.0f;
    SetVector(device, "_ZBufferParams", 1.0f - x, x, (1.0f - x) * y, x * y);
    const Matrix4x4f& projection = matrices.projection;
    // Judged from the matrix in use and not from m_Orthographic, since a caller may pass its own
    // projection. A bottom row of 0, 0, 0, 1 means no perspective divide.
    const bool orthographicProjection =
        projection[3] == 0.0f && projection[7] == 0.0f && projection[11] == 0.0f && projection[15] == 1.0f;
    SetVector(device, "mirel_OrthoParams", m_OrthographicSize * GetAspect(), m_OrthographicSize, 0.0f,
              orthographicProjection ? 1.0f : 0.0f);
    SetMatrix(device, "mirel_CameraProjection", projection);
    Matrix4x4f inverseProjection;
    Matrix4x4f::Invert(projection, inverseProjection);
    SetMatrix(device, "mirel_CameraInvProjection", inverseProjection);
    UpdateDeviceFrustumPlanes(device);
}

void Camera::SetupCameraRenderDefault(ShaderPassContext& context, uint32_t flags)
{
    SetupCameraRender(context, GetCameraMatrices(), flags);
}

// Prepares the device for drawing from this camera outside Render: it makes the camera and its
// view current and binds the target, but sends no callbacks and doesn't prepare the image filters.
void Camera::SetupForExternalPass(ShaderPassContext& context)
{
    GetCameraManager().SetCurrentCameraID(GetInstanceID());
    m_CurrentView.pixelRect = GetPixelRect();
    SetCurrentCameraView(&m_CurrentView);
    SetupCameraRender(context, GetCameraMatrices(), kSetupBindTarget | 1);
}

// Clears what the clear flags ask for, within the camera's area. With colorOnly, a depth-only
// camera ends up with an empty mask and nothing is cleared.
void Camera::ClearTarget(bool colorOnly)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    uint32_t mask = kGfxClearAll;
    if (m_ClearFlags == kClearDepthOnly)
        mask = kGfxClearDepth | kGfxClearStencil;
    else if (m_ClearFlags == kClearNothing)
        mask = 0;
    if (colorOnly)
        mask &= kGfxClearColor;
    if (mask == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is stored in gamma space, so linear rendering converts it first; alpha
    // is not a colour value and stays as it is.
    if (GetActiveColorSpace() == 1)
    {
        color.r = GammaToLinear(color.r);
        color.g = GammaToLinear(color.g);
        color.b = GammaToLinear(color.b);
    }
    // An intermediate texture is cleared over its whole size, since the viewport covers all of it.
    // A real target is cleared inside the camera's rect, leaving other cameras' areas alone.
    const Rectf renderRect =
        m_CurrentTarget != nullptr && m_CurrentTarget != GetTargetTexture() &&
                m_CurrentTarget != m_TargetBufferTextures[0]
            ? Rectf{0.0f, 0.0f, float(m_CurrentTarget->GetWidth()), float(m_CurrentTarget->GetHeight())}
            : GetCameraRect();
    device->SetScissorRect(RoundRectToPixels(renderRect));
    device->Clear(mask, color, 1.0f, 0);
    // Switched off again so that the following draws aren't clipped to the cleared area.
    device->DisableScissor();
}

void Camera::DrawSkybox()
{
    if (Mirel::Material* material = GetSkyboxMaterial())
        RenderSkybox(material, *this);
}

// Null unless the camera clears with a skybox. An enabled Skybox component on its object comes
// first; if there is none, or it has no material, the scene's render settings supply one.
Mirel::Material* Camera::GetSkyboxMaterial() const
{
    if (m_ClearFlags != kClearSkybox)
        return nullptr;
    Mirel::Material* material = nullptr;
    if (GetGameObjectPtr() != nullptr)
    {
        const Skybox* own = GetGameObject().QueryComponent<Skybox>();
        if (own != nullptr && own->GetEnabled())
            material = own->GetMaterial();
    }
    if (material == nullptr)
    {
        if (const RenderSettings* settings = GetRenderSettings())
            material = settings->GetSkyboxMaterial();
    }
    return material;
}

void Camera::UpdateDepthTextures(CullResults& results)
{
    ShaderPassContext& context = GetGlobalShaderPassContext();
    // The keyword lives in the global context and may be left on by another camera. Switching it
    // off first makes the early return below correct.
    context.keywords.Disable(kShaderKeywordSoftParticlesOn);
    const QualitySetting* quality = CurrentQuality();
    const bool softParticles = !m_Orthographic && quality != nullptr && quality->softParticles;
    const int32_t path = results.parameters.renderPath;
    const bool deferred = IsDeferredPath(path);
    if (deferred && softParticles)
        context.keywords.Enable(kShaderKeywordSoftParticlesOn);
    int32_t mode = m_DepthTextureMode;
    // Deferred paths must have the depth texture and never make the depth-normals one here: a mode
    // of 0 becomes 1, and 2 becomes 3 and then 1.
    if (deferred)
        mode = (mode | 1) & ~2;
    // Screen-space shadows are never in use: the forward paths add no depth bit for them.
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (mode == 0 || !caps.supportsRenderTextures || !caps.renderTextureFormatSupport[kDepthRenderTextureFormat] ||
        !IsValidForRendering())
        return;
    // Soft particles read the depth texture, so a forward camera gets the keyword only when that
    // texture was asked for.
    if ((mode & 1) != 0 && softParticles)
        context.keywords.Enable(kShaderKeywordSoftParticlesOn);
    if ((mode & 1) != 0)
    {
        ExecuteCommandBuffers(kEventBeforeDepthTexture, context);
        RenderDepthTexture(results);
        ExecuteCommandBuffers(kEventAfterDepthTexture, context);
    }
    if ((mode & 2) != 0)
    {
        ExecuteCommandBuffers(kEventBeforeDepthNormalsTexture, context);
        RenderDepthNormalsTexture(results);
        ExecuteCommandBuffers(kEventAfterDepthNormalsTexture, context);
    }
    const int32_t renderer = GetGfxDevice().GetRenderer();
    // The depth passes bound their own textures; for these renderer values the current target is
    // bound again before drawing goes on.
    if (renderer == 8 || renderer == 11 || renderer == 17)
        RenderTexture::BindAsRenderTarget(m_CurrentTarget, 0, -1, 0);
}

void Camera::RenderDepthTexture(CullResults& results)
{
    // The previous texture goes back to the pool first; otherwise the assignment below would lose
    // the pointer to it.
    ReleaseTemp(m_DepthTexture);
    m_DepthTexture = GetTempBufferPool().GetTempBuffer(0, 0, kDepthBuffer24, kDepthRenderTextureFormat, 0, 0, 1);
    if (m_DepthTexture == nullptr)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::BindAsRenderTarget(m_DepthTexture, 0, -1, 0);
    device.SetViewport(RectInt{0, 0, m_DepthTexture->GetWidth(), m_DepthTexture->GetHeight()});
    // White and depth 1 stand for the farthest distance, so pixels that no object covers read as
    // far away.
    device.Clear(kGfxClearAll, ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    // Flags 0 skip the binding step, which would otherwise put the camera's own target and
    // viewport in place of the depth texture's.
    SetupCameraRender(context, GetCameraMatrices(), 0);
    // The caster passes draw the camera's depth unbiased, whatever a shadow map left set.
    SetVector(device, "mirel_LightShadowBias", 0.0f, 0.0f, 0.0f, 0.0f);
    RenderDepthPassFromNodes(results.visibleNodes, results.replacement, false, context);
    device.SetOddNegativeScale(false);
    PublishGlobalTexture("_CameraDepthTexture", m_DepthTexture);
    PublishGlobalTexture("_LastCameraDepthTexture", m_DepthTexture);
}

void Camera::RenderDepthNormalsTexture(CullResults& results)
{
    Shader* shader = ScriptMapper::FindShaderInGlobalMap(kDepthNormalsShaderName);
    // Tested before anything is released or bound, so an absent or unsupported shader leaves the
    // state as it was.
    if (shader == nullptr || !shader->IsSupported())
        return;
    ReleaseTemp(m_DepthNormalsTexture);
    GfxDevice& device = GetGfxDevice();
    m_DepthNormalsTexture =
        GetTempBufferPool().GetTempBuffer(0, 0, kDepthBuffer24, device.GetDefaultRTFormat(), 0, 0, 1);
    if (m_DepthNormalsTexture == nullptr)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    RenderTexture::BindAsRenderTarget(m_DepthNormalsTexture, 0, -1, 0);
    device.SetViewport(RectInt{0, 0, m_DepthNormalsTexture->GetWidth(), m_DepthNormalsTexture->GetHeight()});
    device.Clear(kGfxClearAll, ColorRGBAf{0.5f, 0.5f, 1.0f, 1.0f}, 1.0f, 0);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    SetupCameraRender(context, GetCameraMatrices(), 0);
    // Draws the visible nodes with this shader in place of their own, matched by their RenderType
    // tag.
    RenderReplacementPassFromNodes(results.visibleNodes, shader, "RenderType", context);
    device.SetOddNegativeScale(false);
    PublishGlobalTexture("_CameraDepthNormalsTexture", m_DepthNormalsTexture);
    PublishGlobalTexture("_LastCameraDepthNormalsTexture", m_DepthNormalsTexture);
}

void Camera::ReleaseDepthTextures()
{
    ReleaseTemp(m_DepthTexture);
    ReleaseTemp(m_DepthNormalsTexture);
}

// Index 2 is the target being drawn into, which only the camera knows; other indices are the
// render loop's buffers.
RenderTexture* Camera::GetTempBuffer(int32_t index) const
{
    if (index == 2)
        return m_CurrentTarget;
    return m_RenderLoop->GetTempBuffer(index);
}

// Called at the end of Render, after the last command buffer event, because those buffers may
// still use the temporaries. Lights own command buffers too, so theirs are released as well.
void Camera::ReleaseTemporaryBuffers(CullResults* /*results*/)
{
    m_CommandBuffers.ReleaseTemporaries();
    if (const LightManager* lights = GetLightManager())
        lights->ForEachLight([](Light& light) { light.GetCommandBuffers().ReleaseTemporaries(); });
    m_RenderLoop->ReleaseTempBuffers();
    ReleaseDepthTextures();
    m_ShadowMapCache->Clear(&ReleaseToPool);
}

// Runs one of the two filter stages: the opaque one, or the final one that Render asks for. When
// the scene went straight to the back buffer, its pixels are first copied into the texture the
// filters read from.
void Camera::RenderImageFilters(RenderTexture* targetTexture, bool opaqueStage)
{
    const bool needsTemp = NeedsIntermediateTarget();
    const bool direct = m_ImageFilters.IsEmpty() ? false : RendersDirectly(needsTemp);
    if (!m_ImageFilters.IsEmpty() && direct)
    {
        RenderTexture* source = nullptr;
        if (opaqueStage)
            source = m_ImageFilters.opaqueFilters.empty() ? nullptr : m_ImageFilters.GetFirstTemp();
        else
            source = m_ImageFilters.GetTarget(needsTemp, true);
        if (source != nullptr)
        {
            const RectInt rect = RoundRectToPixels(GetCameraRect());
            GfxDeviceEmptySurfaceHook(GetGfxDevice(), rect);
            // The size is limited to the smaller of rect and texture: a rect 1280 wide and a
            // source 1024 wide copy 1024 columns.
            source->GrabPixelsFromActiveTarget(rect.x, rect.y, std::min(rect.width, source->GetWidth()),
                                               std::min(rect.height, source->GetHeight()));
        }
    }
    m_ImageFilters.Render(targetTexture, needsTemp, opaqueStage, direct, GetHDRActive());
    if (opaqueStage && !direct)
    {
        // After the opaque stage the picture may lie in another of the filters' buffers. Making
        // that one current lets the rest of the scene draw on top of the filtered result.
        if (RenderTexture* target = m_ImageFilters.GetTarget(needsTemp, false))
            SetCurrentTarget(target);
    }
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_ImageFilters.AddFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    m_ImageFilters.RemoveFilter(filter);
}

// Returns the shadow distance limited by the far plane, then the far plane itself. With a quality
// distance of 150, a far plane of 1000 gives (150, 1000) and one of 50 gives (50, 50).
Vector2f Camera::GetShadowDistance() const
{
    const float farPlane = GetFarPlaneDistance();
    const QualitySetting* quality = CurrentQuality();
    const float shadowDistance = quality != nullptr ? quality->shadowDistance : farPlane;
    return Vector2f{std::min(farPlane, shadowDistance), farPlane};
}

bool Camera::CanUseScreenSpaceShadows() const
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Elements 2 and 6 are the x and y terms of the projection's depth row. When both are zero,
    // depth depends on the view distance alone, which a skewed near plane would break.
    return CanUseScreenSpaceShadowsService() && projection[2] == 0.0f && projection[6] == 0.0f;
}

// The target is kept by instance id and looked up on each call, so a destroyed texture, or an id
// that now names another kind of object, gives null and not a dangling pointer.
RenderTexture* Camera::GetTargetTexture() const
{
    if (m_TargetTexture == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(m_TargetTexture);
    return object != nullptr && IsDerivedFrom(*object, RenderTexture::kClassID) ? static_cast<RenderTexture*>(object)
                                                                                : nullptr;
}

// Resolved by id in the same way: once the shader is gone, Cull finds null and the camera draws
// with the objects' own shaders.
Shader* Camera::GetReplacementShader() const
{
    if (m_ReplacementShader == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(m_ReplacementShader);
    return object != nullptr && IsDerivedFrom(*object, Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}

void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    m_ReplacementShader = shader != nullptr ? shader->GetInstanceID() : 0;
    // A null tag is stored as an empty one, because a std::string can't be built from a null
    // pointer.
    m_ReplacementTag = tag != nullptr ? tag : "";
}

// The caller must supply 32 values, one for each layer. In planar mode a 0 stands for the far
// plane.
void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

// Runs the buffers listed for one event in list order; an event without a list does nothing.
void Camera::ExecuteCommandBuffers(const RenderingEventLists& lists, int32_t event, ShaderPassContext& context)
{
    const RenderingEventLists::List* list = lists.GetList(event);
    if (list == nullptr)
        return;
    // A buffer may be released by what another one runs: each holds a reference while it runs.
    for (size_t i = 0; i < list->size(); ++i)
    {
        RenderingCommandBuffer* buffer = (*list)[i];
        buffer->AddRef();
        ExecuteCommandBuffer(*buffer, context);
        buffer->Release();
    }
}
