#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Diagnostics/Log.h"

// Receives every logged entry: the message, the stripped stack trace, the entry's type and whether
// the logging thread is the main thread. Runs on the logging thread, inside the log routine (a
// message it logs itself is dropped).
using LogCallback = void (*)(const char* message, const char* stackTrace, LogType type, bool isMainThread);
using LogCallbackArray = CallbackArray<LogCallback>;

struct SceneRecord;
class InitializeAfterLoadQueue;

// Scene hooks: the active scene changed (previous, new); a scene is being unloaded (its handle); a
// loaded scene's objects are in their queue, before and after they were woken (handle, queue, load
// mode); a single-mode load finished.
using ActiveSceneChangedCallback = void (*)(SceneRecord* previous, SceneRecord* current);
using SceneUnloadingCallback = void (*)(int32_t sceneHandle);
using SceneObjectsCallback = void (*)(int32_t sceneHandle, InitializeAfterLoadQueue& queue, int32_t loadMode);
using LevelLoadedCallback = void (*)();
// The objects of an unloaded scene have been destroyed.
using SceneObjectsDestroyedCallback = void (*)();
// The player paused (true) or resumed (false).
using PauseChangedCallback = void (*)(bool paused);

// What the collection of unused assets hands its root callbacks: every id marked through it is
// used (0 and ids of objects that are not candidates are ignored).
class GarbageCollectorRoots
{
public:
    virtual void MarkInstanceID(int32_t instanceID) = 0;

protected:
    ~GarbageCollectorRoots() = default;
};
using GarbageCollectRootsCallback = void (*)(GarbageCollectorRoots& roots);
// The audio configuration changed (device, output format or a reset of the sound system).
using AudioConfigurationChangedCallback = void (*)();
// Graphics start-up is about to create the device.
using BeforeGfxDeviceCreationCallback = void (*)();
// The player is shutting down; these run before anything else of the shut-down.
using PlayerShutdownCallback = void (*)();

class BaseRenderer;
class Camera;
struct SceneNodeList;
struct VisibleIndexList;

// A camera is about to render, or is rendered from a script.
using CameraCallback = void (*)(Camera& camera);
// A camera's scene node lists were culled (and again after shadow-caster culling): the five
// visible-index lists and the five node lists they index.
using SceneNodesCulledCallback = void (*)(const VisibleIndexList* visible, const SceneNodeList* lists);
// Visible renderers of one renderer type were found for the camera.
using VisibleRenderersCallback = void (*)(BaseRenderer* const* renderers, uint32_t count, Camera& camera);
// Renderer types 0 to 10 each have their visible-renderers hook.
constexpr uint32_t kVisibleRendererTypeHookCount = 11;

// The engine-wide record of hook arrays through which modules attach to the engine's hook points.
// One process-wide instance, all arrays empty at program start; see CallbackArray for threads.
struct GlobalCallbacks
{
    LogCallbackArray logMessage;
    CallbackArray<ActiveSceneChangedCallback> activeSceneChanged;
    CallbackArray<SceneUnloadingCallback> sceneUnloading;
    CallbackArray<SceneObjectsCallback> sceneObjectsLoaded;
    CallbackArray<SceneObjectsCallback> sceneAwakened;
    CallbackArray<LevelLoadedCallback> levelLoaded;
    CallbackArray<SceneObjectsDestroyedCallback> sceneObjectsDestroyed;
    CallbackArray<PauseChangedCallback> pauseChanged;
    CallbackArray<GarbageCollectRootsCallback> garbageCollectRoots;
    CallbackArray<BeforeGfxDeviceCreationCallback> beforeGfxDeviceCreation;
    CallbackArray<AudioConfigurationChangedCallback> audioConfigurationChanged;
    CallbackArray<CameraCallback> beforeCameraRender;
    CallbackArray<CameraCallback> cameraRenderedFromScript;
    // A camera has rendered (not quietly), its post-render messages, filters and GUI layer done:
    // inspection views draw over the result here.
    CallbackArray<CameraCallback> afterCameraRender;
    CallbackArray<SceneNodesCulledCallback> sceneNodesCulled;
    CallbackArray<VisibleRenderersCallback> visibleRenderers[kVisibleRendererTypeHookCount];
    CallbackArray<PlayerShutdownCallback> playerShutdown;
};

GlobalCallbacks& GetGlobalCallbacks();
