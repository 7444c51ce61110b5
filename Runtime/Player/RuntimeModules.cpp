#include "Runtime/Player/RuntimeModules.h"

#include "Platform/Host/Views/HostControls.h"
#include "Runtime/Animation/AnimationCurveBinding.h"
#include "Runtime/Animation/TreeWindManager.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/BaseClasses/GameObjects/ComponentRequirementTable.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BillboardRendering.h"
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Dynamics/PhysicsKitHost.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITextureViewer.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/AnimationScripting.h"
#include "Runtime/Player/AudioMixerThreadScripting.h"
#include "Runtime/Player/LoadingThreadScripting.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/StandInSystemView.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Runtime/Player/UnusedAssetsScripting.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Plugins/PluginInterfaces.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Utilities/PlayerUtility.h"
#include "Runtime/Utilities/PoolAllocator.h"

namespace
{
// The list's mark in a registry: an entry that runs nothing, registered ahead of the modules.
constinit char s_ListMark = 0;

// Before the behaviours' Update: the trees' winds step to the frame's game time.
void UpdateTreeWindForFrame()
{
    TreeWindManager* manager = GetTreeWindManager();
    const TimeManager* time = GetTimeManager();
    if (manager != nullptr && time != nullptr)
        UpdateTreeWind(*manager, float(time->GetCurTime()));
}

// A key of the host's keyboard that no text field takes: the GUI's key event, and a press of the
// key for the input manager's queries (Escape is the "Cancel" button), since the host reports keys
// going down only. While the platform's system view is up it takes every key, as it takes every
// touch: the screen under it must not act on a key the player meant for the view.
void DeliverHostKey(int32_t keyCode, uint16_t character, int32_t modifiers)
{
    if (StandInSystemView::TakesKey(keyCode))
        return;
    QueueGUIKeyEvent(keyCode, character, modifiers);
    if (InputManager* input = GetInputManager())
        input->PressKey(keyCode);
}

// The GI data folder beside a loaded scene's file.
core::string SceneGIFolder(int32_t sceneHandle)
{
    const RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    const SceneRecord* scene = scenes ? scenes->FindSceneByHandle(sceneHandle) : nullptr;
    return scene ? GetSceneGIFolder(scene->GetBuildIndex(), scene->GetPath()) : core::string();
}
}

void RegisterRuntimeModules(RuntimeCallbackRegistry& registry)
{
    if (registry.Contains(nullptr, nullptr, &s_ListMark))
        return;
    registry.Register(nullptr, nullptr, 0, &s_ListMark);

    // Core. The log-once set first: every later module may log once.
    RegisterLogModule(registry);
    RegisterMainThreadWorkQueueModule(registry);
    RegisterBackgroundJobQueueModule(registry);

    // Serialization.
    RegisterCommonStringsModule(registry);
    RegisterRenameRegistryModule(registry);
    RegisterConversionFunctionsModule(registry);

    // Utilities.
    RegisterPoolAllocatorModule(registry);
    RegisterPlayerUtilityModule(registry);

    // The object model: the object system before the per-object events, messages and rules.
    RegisterObjectIdMapModule(registry);
    RegisterEventManagerModule(registry);
    RegisterMessageIdentifierModule(registry);
    RegisterComponentRequirementTableModule(registry);

    // The immediate-mode GUI's input queue.
    RegisterGUIEventManagerModule(registry);

    // Native plugins and graphics resources.
    RegisterPluginInterfacesModule(registry);
    RegisterNativePluginsModule(registry);
    RegisterBuiltinResourcesModule(registry);
    // The lightmap settings' scene callbacks: the merges, cuts and carry-overs of loads, unloads
    // and active-scene changes.
    RegisterLightmapSettingsModule(registry);
    RegisterAsyncUploadQueueModule(registry);
    // The realtime GI runtime, which the scene callbacks above load GI data into, and its step
    // late in every frame.
    RegisterEnlightenRuntimeModule(registry);
    SetSceneGIFolderFunction(&SceneGIFolder);
    GetPlayerLoopHooks().realtimeGIUpdate = &UpdateEnlightenRuntime;
    // The GI texture viewer, drawn after every camera's render once something selects a renderer.
    RegisterGITextureViewerModule(registry);
    // The vertex formats of meshes and their declarations; the meshes' sort ids.
    RegisterMeshVertexFormatManagerModule(registry);
    RegisterMeshSortIdAllocatorModule(registry);
    // Shader property names, with the device's built-in parameter names.
    RegisterShaderPropertyNamesModule(registry);
    // The devices' packing of a renderer's property sheet for the active program.
    RegisterShaderPropertyOverridesModule(registry);
    // The engine modules' start-up and shut-down hooks (made on first use).
    RegisterLifecycleCallbacksModule(registry);
    // The shader module: keyword and tag registries, the parser stack and the global pass context.
    RegisterShaderGlobalsModule(registry);
    // The pools of the renderers drawn for one frame; they outlive the cameras and the scene's
    // shared list, which free their renderers into them.
    MeshIntermediateRenderer::RegisterPool(registry);
    CanvasBatchIntermediateRenderer::RegisterPool(registry);
    // The billboard batch holder, after the other modules (order 1).
    RegisterBillboardModule(registry);
    // The trees' wind manager, also after the others (order 1), and its step in every frame.
    RegisterTreeWindModule(registry);
    GetPlayerLoopHooks().windBeforeUpdate = &UpdateTreeWindForFrame;
    // The type trees that legacy animation curves find fields by name in.
    RegisterAnimationCurveBindingModule(registry);

    // The loading thread attaches to the script runtime, which reads of script objects need.
    RegisterLoadingThreadScriptingModule(registry);
    // The audio mixer thread registers with the collector before a script filter may run on it.
    RegisterAudioMixerThreadScriptingModule(registry);
    // The collection of unused assets reaches script memory through the bridge.
    RegisterUnusedAssetsScriptingModule(registry);
    // The state-machine hooks the animation module calls on scripts, before any record is built.
    RegisterAnimationScriptingModule(registry);
    // The 3D physics' host objects; the kit itself starts with its class.
    RegisterPhysicsModule(registry);
    // The 2D physics module's slot; its world starts with the settings class.
    RegisterPhysics2DModule(registry);
    // The audio module's slot, through which the frame runs the audio manager's steps.
    RegisterAudioModule(registry);
    // The terrain module's slot over terrains and their heightmaps.
    RegisterTerrainModule(registry);
    // The immediate-mode GUI: its module slot, states and manager, and its two frame hooks.
    RegisterIMGUIModule(registry);
    GetPlayerLoopHooks().guiUpdateInput = &IMGUIUpdateInput;
    GetPlayerLoopHooks().guiRender = &IMGUIRenderDisplay;
    // The stand-in platform's system view and banners, drawn with the GUI's text and rectangles.
    GetPlayerLoopHooks().systemViewRender = &StandInSystemView::Render;
    // Keys and typed characters that no text field takes reach the GUI's event queue, and the keys
    // the input manager; so does a field's Control-A, for the engine's control to show it selected.
    Mirel::Host::SetGUIKeyListener(&DeliverHostKey);
    // The text system: its module slot, and its cache ageing early in every frame.
    TextRenderingPrivate::RegisterTextRenderingModule(registry);
    GetPlayerLoopHooks().textUpdate = &TextRenderingPrivate::UpdateTextRendering;
    // The particle module's slot.
    RegisterParticlesModule(registry);
    // The loaded asset bundles by name and scene.
    RegisterAssetBundleManagerModule(registry);
    // The bundle cache (made on first use) and the unloading of bundles that fail to load.
    RegisterCachingManagerModule(registry);
    RegisterUnloadResourceFileModule(registry);

    // Web requests: the transfers still running end before the engine under them.
    RegisterWebRequestModule(registry);
    // The advertising identifier's handler; the hardware reporter's text goes at clean-up.
    RegisterAdsIdModule(registry);

    // Scenes: the last to start, the first to be cleaned up, while everything their objects need
    // still exists.
    RegisterRuntimeSceneManagerModule(registry);
}
