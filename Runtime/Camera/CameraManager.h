#pragma once

#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <map>
#include <vector>

// The camera manager: the cameras in drawing order, the drawables they inject and the OnRenderObject behaviours.

class Behaviour;
class Camera;
class Renderable;
struct RenderSurfaceBase;

// The cameras in drawing order, walked once a frame: on-screen cameras (drawing to the back
// buffer) per display and off-screen ones, each list ascending by depth, equal depths in the order
// they were (re-)added. Cameras are kept by instance id and skipped when the id no longer resolves. Changes
// made while a list is being rendered wait in the pending lists until it is done. Also keeps the
// drawables injected at a render queue and the behaviours that draw in OnRenderObject. One
// instance, main thread.
class CameraManager
{
public:
    // One camera's turn once the manager has chosen it: its culling and drawing. By default the
    // camera culls with its defaults and renders with flags 2 through the global pass context;
    // tests put their own in its place (null: a turn draws nothing).
    using CameraTurn = void (*)(Camera& camera);
    // A behaviour's OnRenderObject handler, installed once by the scripting side's class set-up
    // (it outlives any one manager).
    using RenderObjectCall = void (*)(Behaviour& behaviour);

    CameraManager() = default;
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // The camera of currentCameraID, null when none or gone.
    Camera* GetCurrentCamera() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCameraID; }
    void SetCurrentCameraID(InstanceID id) { m_CurrentCameraID = id; }

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // The on-screen cameras whose target display is the given (active) one, in order.
    void RenderCameras(int32_t display);
    // Renders the off-screen cameras, then runs the reflection probes' per-frame update.
    void RenderOffscreenCameras();
    // Refreshes the scene's dirty bounds, then empties every camera's intermediate renderers.
    void ClearIntermediateRenderers();
    // The screen size changed: on-screen cameras whose aspect follows their rect take the new one.
    void UpdateImplicitAspects();

    // A render texture or its surface goes: every camera lets go of it.
    void OnRenderTextureReleased(RenderSurfaceBase* colorSurface, InstanceID texture);
    // A render texture goes: the off-screen cameras drawing into it lose it (and move on screen).
    void OnTargetTextureReleased(InstanceID texture);

    void SetCameraTurn(CameraTurn turn) { m_CameraTurn = turn; }
    // The default turn.
    static void CullAndRenderCamera(Camera& camera);

    // Equal queues keep insertion order.
    void AddRenderable(Renderable& renderable, int32_t queue);
    // Erases every entry of the renderable.
    void RemoveRenderable(Renderable& renderable);
    const std::multimap<int32_t, Renderable*>& GetRenderables() const { return m_Renderables; }

    // A behaviour with an OnRenderObject handler joins with its own node and leaves by unlinking it.
    void JoinRenderObjectBehaviours(UpdateListNode& node);
    UpdateListHead& GetRenderObjectBehaviours() { return m_RenderObjectBehaviours; }
    // Calls each member's handler; handlers may link or unlink behaviours meanwhile (a behaviour
    // linked during the walk is called from the next walk on).
    void InvokeRenderObjectBehaviours();
    static void SetRenderObjectCall(RenderObjectCall call) { s_RenderObjectCall = call; }

    const std::vector<InstanceID>& GetOnScreenCameras() const { return m_OnScreenCameras; }
    const std::vector<InstanceID>& GetOffScreenCameras() const { return m_OffScreenCameras; }
    bool IsRendering() const { return m_IsRendering; }

private:
    void RenderOneCamera(Camera& camera);
    void ApplyPendingChanges();

    InstanceID m_CurrentCameraID = 0;
    std::vector<InstanceID> m_OnScreenCameras;
    std::vector<InstanceID> m_OffScreenCameras;
    std::vector<InstanceID> m_PendingAdds;
    std::vector<InstanceID> m_PendingRemovals;
    bool m_IsRendering = false;
    std::multimap<int32_t, Renderable*> m_Renderables;
    UpdateListHead m_RenderObjectBehaviours;
    CameraTurn m_CameraTurn = &CullAndRenderCamera;
    static inline RenderObjectCall s_RenderObjectCall = nullptr;
};

// Null before CreateCameraManager and after ReleaseCameraManager.
CameraManager* GetCameraManagerPtr();
CameraManager& GetCameraManager();
// Start-up and shut-down: the manager and the device's end-of-frame clear of the intermediate
// renderers.
void CreateCameraManager();
void ReleaseCameraManager();
