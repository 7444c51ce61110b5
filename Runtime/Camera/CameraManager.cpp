#include "Runtime/Camera/CameraManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<CameraManager> s_CameraManager;

Camera* ResolveCamera(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(id);
    return object != nullptr && IsDerivedFrom(*object, Camera::kClassID) ? static_cast<Camera*>(object) : nullptr;
}

void Erase(std::vector<InstanceID>& list, InstanceID id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// The device's end-of-frame call: the scene's shared intermediate renderers and the cameras'.
void ClearAllIntermediateRenderers()
{
    GetRendererScene().ClearIntermediateRenderers();
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->ClearIntermediateRenderers();
}
}

void CameraManager::CullAndRenderCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    CullResults results;
    camera.CullWithDefaults(results);
    // Looked up again: the cull's messages may have destroyed the camera.
    if (Camera* culled = ResolveCamera(id))
        culled->Render(results, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
}

CameraManager::~CameraManager()
{
    m_RenderObjectBehaviours.Clear();
}

Camera* CameraManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCameraID);
}

void CameraManager::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_IsRendering)
    {
        Erase(m_PendingRemovals, id);
        m_PendingAdds.push_back(id);
        return;
    }
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    Erase(m_OnScreenCameras, id);
    Erase(m_OffScreenCameras, id);

    std::vector<InstanceID>& list = camera.IsOffscreen() ? m_OffScreenCameras : m_OnScreenCameras;
    const float depth = camera.GetDepth();
    auto position = std::find_if(list.begin(), list.end(), [depth](InstanceID other) {
        const Camera* resolved = ResolveCamera(other);
        return resolved != nullptr && resolved->GetDepth() > depth;
    });
    list.insert(position, id);
}

void CameraManager::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    if (m_IsRendering)
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_OnScreenCameras, id);
        Erase(m_OffScreenCameras, id);
    }
    if (m_CurrentCameraID == id)
        m_CurrentCameraID = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras.front();
}

void CameraManager::ApplyPendingChanges()
{
    // Taken first: removing or adding may not see the lists it walks grow.
    std::vector<InstanceID> removals;
    removals.swap(m_PendingRemovals);
    for (const InstanceID id : removals)
    {
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
        else
        {
            Erase(m_OnScreenCameras, id);
            Erase(m_OffScreenCameras, id);
        }
    }
    std::vector<InstanceID> adds;
    adds.swap(m_PendingAdds);
    for (const InstanceID id : adds)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
    }
}

void CameraManager::RenderOneCamera(Camera& camera)
{
    // No stereo display on this platform: every camera takes the mono path.
    if (!camera.GetEnabled())
        return;
    const InstanceID id = camera.GetInstanceID();
    {
        // The cull's results are drawn after its callbacks ran: destroying the camera or what it
        // sees waits for the end of the turn.
        DestructionDeferralScope deferral;
        if (m_CameraTurn != nullptr)
            m_CameraTurn(camera);
    }
    // The camera's own intermediate renderers were for this render only; with no stereo eyes
    // here, no render asks to keep them for the next one. Looked up again: the turn may have
    // destroyed the camera.
    if (Camera* rendered = ResolveCamera(id))
        rendered->GetIntermediateRenderers().Clear(0);
}

void CameraManager::RenderCameras(int32_t display)
{
    m_IsRendering = true;
    RendererScene& scene = GetRendererScene();
    // Indexed: a camera's turn may queue changes, never change the list itself. The player calls
    // this for active displays only.
    for (size_t i = 0; i < m_OnScreenCameras.size(); ++i)
    {
        Camera* camera = ResolveCamera(m_OnScreenCameras[i]);
        if (camera == nullptr || camera->GetTargetDisplay() != display)
            continue;
        scene.BeginCameraRender();
        m_CurrentCameraID = m_OnScreenCameras[i];
        RenderOneCamera(*camera);
        scene.EndCameraRender();
    }
    m_IsRendering = false;
    ApplyPendingChanges();
    // The probes render after the off-screen cameras, before the on-screen ones.
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->Update();
}

void CameraManager::RenderOffscreenCameras()
{
    m_IsRendering = true;
    RendererScene& scene = GetRendererScene();
    for (size_t i = 0; i < m_OffScreenCameras.size(); ++i)
    {
        Camera* camera = ResolveCamera(m_OffScreenCameras[i]);
        m_CurrentCameraID = camera != nullptr ? m_OffScreenCameras[i] : 0;
        if (camera == nullptr)
            continue;
        scene.BeginCameraRender();
        RenderOneCamera(*camera);
        scene.EndCameraRender();
    }
    m_IsRendering = false;
    ApplyPendingChanges();
    // The probes render after the off-screen cameras, before the on-screen ones.
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->Update();
}

void CameraManager::ClearIntermediateRenderers()
{
    GetRendererScene().UpdateDirtyBounds();
    for (const std::vector<InstanceID>* list : {&m_OnScreenCameras, &m_OffScreenCameras})
    {
        for (const InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->GetIntermediateRenderers().Clear(0);
        }
    }
}

void CameraManager::UpdateImplicitAspects()
{
    for (const InstanceID id : m_OnScreenCameras)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->UpdateImplicitAspect();
    }
}

void CameraManager::OnRenderTextureReleased(RenderSurfaceBase* colorSurface, InstanceID texture)
{
    // Copies: a camera that lets go of its target takes its place in the lists again.
    for (const std::vector<InstanceID>* list : {&m_OffScreenCameras, &m_OnScreenCameras})
    {
        const std::vector<InstanceID> ids = *list;
        for (const InstanceID id : ids)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->OnRenderTextureReleased(colorSurface, texture);
        }
    }
}

void CameraManager::OnTargetTextureReleased(InstanceID texture)
{
    const std::vector<InstanceID> ids = m_OffScreenCameras;
    for (const InstanceID id : ids)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->OnTargetTextureReleased(texture);
    }
}

void CameraManager::AddRenderable(Renderable& renderable, int32_t queue)
{
    m_Renderables.emplace(queue, &renderable);
}

void CameraManager::RemoveRenderable(Renderable& renderable)
{
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == &renderable ? m_Renderables.erase(it) : std::next(it);
}

void CameraManager::JoinRenderObjectBehaviours(UpdateListNode& node)
{
    node.Unlink();
    m_RenderObjectBehaviours.PushBack(node);
}

void CameraManager::InvokeRenderObjectBehaviours()
{
    UpdateListHead detached;
    detached.SpliceBack(m_RenderObjectBehaviours);
    while (!detached.IsEmpty())
    {
        UpdateListNode& node = *detached.First();
        node.Unlink();
        m_RenderObjectBehaviours.PushBack(node);
        if (s_RenderObjectCall != nullptr && node.owner != nullptr)
            s_RenderObjectCall(*node.owner);
    }
}

CameraManager* GetCameraManagerPtr()
{
    return s_CameraManager.get();
}

CameraManager& GetCameraManager()
{
    if (s_CameraManager == nullptr)
        CreateCameraManager();
    return *s_CameraManager;
}

void CreateCameraManager()
{
    if (s_CameraManager != nullptr)
        return;
    s_CameraManager = std::make_unique<CameraManager>();
    GetGfxDeviceCallbacks().canvasAndCameras.Register(&ClearAllIntermediateRenderers);
}

void ReleaseCameraManager()
{
    if (s_CameraManager == nullptr)
        return;
    GetGfxDeviceCallbacks().canvasAndCameras.Unregister(&ClearAllIntermediateRenderers);
    s_CameraManager.reset();
}
