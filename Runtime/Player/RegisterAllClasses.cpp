/*
 * Gives the class system one table of engine classes, with set-up and clean-up functions for those
 * that have them, and ties several subsystems to the frame loop. For those subsystems the table
 * names a wrapper instead of the class's own function: it starts the subsystem, then stores
 * callbacks in the shared PlayerLoopHooks object, through which the loop reaches physics,
 * directors, animation, canvases and particles. The matching clean-up empties the same hooks
 * before it takes the subsystem down, so the two must be changed together. The graphics settings
 * pair fills no hooks and instead creates and frees rendering managers in a fixed order.
 */
#include "Runtime/Player/RegisterAllClasses.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatars/Avatar.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/TrailRenderer.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Network/Multiplayer/MasterServerInterface.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptComponents/RuntimeInitializeOnLoadManager.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleEmitter.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <iterator>

namespace
{
// The physics starts with its class and fills its player-loop hooks: interpolated poses reset at
// the first owed fixed step, the step after the scripts' FixedUpdate, interpolation once a frame.
void InitializePhysics()
{
    // Runs before the hooks are filled, so a set physics hook implies that the class set-up has
    // already returned. CleanupPhysics keeps the same rule from the other end.
    PhysicsManager::InitializeClass();
    // Must stay a reference: the hooks belong to the player loop, and a copy would take the
    // assignments below and lose them when this function returns.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The callback captures nothing and looks the manager up when it is called. It can therefore
    // be installed before a manager object exists, and it follows a manager that is replaced
    // later.
    hooks.physicsFirstFixedStep = [] {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->ResetInterpolatedPoses();
    };
    // The step length is handed in by the caller and passed on unchanged, so 3D physics advances
    // by the amount the loop has decided for this fixed step.
    hooks.physicsFixedUpdate = [](float fixedDeltaTime) {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->FixedUpdate(fixedDeltaTime);
    };
    // Completes the cycle: a frame that owes three fixed steps gets one ResetInterpolatedPoses,
    // three FixedUpdate calls and then one InterpolateBodies. The reset comes first so that the
    // simulation does not start from poses that were blended for display.
    hooks.physicsAfterFixedLoop = [] {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->InterpolateBodies();
    };
}

// Undoes InitializePhysics in the opposite order. With the class taken down first, a hook that is
// still set could reach for a manager whose class is gone.
void CleanupPhysics()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // A hook added to InitializePhysics needs its own line here, because nothing else in these
    // functions would clear it and the loop would keep a callback into a stopped subsystem.
    hooks.physicsFirstFixedStep = nullptr;
    hooks.physicsFixedUpdate = nullptr;
    hooks.physicsAfterFixedLoop = nullptr;
    PhysicsManager::CleanupClass();
}

// The 2D physics state starts with the settings class and fills the 2D hooks: the step after the 3D
// step, the interpolation after the 3D interpolation, both on the manager the state drives.
void InitializePhysics2D()
{
    Physics2DSettings::InitializeClass();
    // The 2D hooks are fields of their own beside the 3D ones, so as far as the hooks go the two
    // physics set-ups can run in either order without overwriting each other.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // Unlike the 3D hook this one receives no step length, so the manager has to find it itself.
    // The call goes through the IPhysics2D interface, and without a manager the step is skipped.
    hooks.physics2DFixedUpdate = [] {
        if (IPhysics2D* manager = GetPhysics2DManagerInterface())
            manager->SimulateFixedStep();
    };
    hooks.physics2DAfterFixedLoop = [] {
        if (IPhysics2D* manager = GetPhysics2DManagerInterface())
            manager->InterpolatePoses();
    };
}

// Empties the two 2D hooks and then ends the settings class, which also carries the 2D state. The
// 3D hooks are left alone; CleanupPhysics handles those.
void CleanupPhysics2D()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.physics2DFixedUpdate = nullptr;
    hooks.physics2DAfterFixedLoop = nullptr;
    Physics2DSettings::CleanupClass();
}

// The director manager lives with the DirectorPlayer class and fills the player-loop hooks that
// step the graphs' clocks and run the seven stages.
template <int Stage>
void ProcessDirectorStage()
{
    // The stage hooks take no argument, so the stage is fixed at compile time:
    // ProcessDirectorStage<kStageAfterUpdate> is a separate function that calls
    // ProcessStage(kStageAfterUpdate). The manager is looked up at run time, and without one the
    // stage does nothing.
    if (DirectorManager* manager = GetDirectorManager())
        manager->ProcessStage(Stage);
}

void InitializeDirector()
{
    // The director manager is created here by code, so this function and CleanupDirector form its
    // lifetime. It exists before the first hook that asks for it is set.
    CreateDirectorManager();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.directorPrepareFrame = [] {
        // GetDirectorClockTimes is called inside the callback, so the clocks get the times current
        // at that moment and not those of start-up. The manager test comes first, so without a
        // manager the times are not read.
        if (DirectorManager* manager = GetDirectorManager())
            manager->StepFrameClocks(GetDirectorClockTimes());
    };
    // The hook named directorProcessFrame moves the fixed clocks, while directorPrepareFrame moves
    // the frame clocks. Both take their times from the same function and differ in the clocks they
    // advance.
    hooks.directorProcessFrame = [] {
        if (DirectorManager* manager = GetDirectorManager())
            manager->StepFixedClocks(GetDirectorClockTimes());
    };
    // These seven assignments have the same function type, so swapping two stage constants would
    // still compile and would run graph stages at the wrong point of the frame. Check each hook
    // against its constant when editing.
    hooks.directorAfterFixedUpdate = &ProcessDirectorStage<kStageFixedAfterScripts>;
    hooks.directorAfterFixedStep = &ProcessDirectorStage<kStageFixedAfterPhysics>;
    hooks.directorAfterUpdate = &ProcessDirectorStage<kStageAfterUpdate>;
    hooks.directorBeforeAnimation = &ProcessDirectorStage<kStageBeforeAnimation>;
    hooks.directorAfterAnimation = &ProcessDirectorStage<kStageAfterAnimation>;
    hooks.directorAfterLateUpdate = &ProcessDirectorStage<kStageAfterLateUpdate>;
    hooks.directorEndOfFrame = &ProcessDirectorStage<kStageEndOfFrame>;
}

// Clears nine hooks, the two for the clocks and the seven for the stages, before the manager is
// destroyed. The null tests in the callbacks are a second guard and do not replace this order.
void CleanupDirector()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.directorPrepareFrame = nullptr;
    hooks.directorProcessFrame = nullptr;
    hooks.directorAfterFixedUpdate = nullptr;
    hooks.directorAfterFixedStep = nullptr;
    hooks.directorAfterUpdate = nullptr;
    hooks.directorBeforeAnimation = nullptr;
    hooks.directorAfterAnimation = nullptr;
    hooks.directorAfterLateUpdate = nullptr;
    hooks.directorEndOfFrame = nullptr;
    // Comes last and balances CreateDirectorManager; by now no director hook is left that could
    // ask for the manager.
    DestroyDirectorManager();
}

// Legacy animation starts with its class and fills its player-loop hook, which updates the
// fixed-step list inside a fixed step and the frame list otherwise.
void InitializeLegacyAnimationClass()
{
    Animation::InitializeClass();
    // The function goes in directly, with no manager lookup or null test around it, so it must be
    // callable for as long as the hook is set. That is why the class set-up precedes it.
    GetPlayerLoopHooks().legacyAnimationUpdate = &UpdateLegacyAnimations;
}

// The hook is emptied first so that the loop cannot walk the animation lists once the class
// clean-up has run.
void CleanupLegacyAnimationClass()
{
    GetPlayerLoopHooks().legacyAnimationUpdate = nullptr;
    Animation::CleanupClass();
}

// The canvas starts with its class and fills its player-loop hooks: after the late update the
// placement of root and camera canvases and the update; just before rendering the world-space and
// camera canvases handed to their cameras; after each display's cameras its overlays.
void InitializeCanvasClass()
{
    UI::Canvas::InitializeClass();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The numbered hooks keep an order: root canvases are placed, then camera canvases, and the
    // update comes third so that it works on canvases already in position. Moving a function to
    // another number changes that order.
    hooks.canvasUpdate1 = &UI::PlaceRootCanvases;
    hooks.canvasUpdate2 = &UI::PlaceCameraCanvases;
    hooks.canvasUpdate3 = &UI::UpdateCanvases;
    // World-space and camera canvases are drawn by cameras, so they must be handed over before
    // rendering begins; emitted later, they would miss the frame's cameras.
    hooks.canvasBeforeRendering1 = &UI::EmitWorldSpaceCanvases;
    hooks.canvasBeforeRendering2 = &UI::EmitCameraCanvases;
    // Overlays wait for the cameras of their display, so they end up on top of the picture. With
    // two displays the hook runs twice, once after each display's cameras.
    hooks.canvasRenderDisplay = &UI::DrawOverlayCanvases;
}

// Six hooks were filled, three for the update, two before rendering and one per display, and the
// same six are emptied before the canvas class is cleaned up.
void CleanupCanvasClass()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.canvasUpdate1 = nullptr;
    hooks.canvasUpdate2 = nullptr;
    hooks.canvasUpdate3 = nullptr;
    hooks.canvasBeforeRendering1 = nullptr;
    hooks.canvasBeforeRendering2 = nullptr;
    hooks.canvasRenderDisplay = nullptr;
    UI::Canvas::CleanupClass();
}

// The particle system starts with its class and fills the player loop's two particle hooks: the
// jobs start before the late update and are collected after it.
void InitializeParticleSystemClass()
{
    ParticleSystem::InitializeClass();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The two particle hooks work as a pair: the first starts jobs that can run during the
    // scripts' late update, the second collects them. Setting just the first would leave started
    // jobs uncollected by the loop.
    hooks.particlesBeforeLateUpdate = &ParticleSystem::BeginUpdateAll;
    hooks.particlesUpdate = &ParticleSystem::EndUpdateAll;
}

// Both halves of the pair are cleared together, so the loop is not left with a start without a
// collect or the reverse.
void CleanupParticleSystemClass()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.particlesBeforeLateUpdate = nullptr;
    hooks.particlesUpdate = nullptr;
    ParticleSystem::CleanupClass();
}

// The older particle trio: the emitter base starts with its class, adds its after-load update and
// fills the player loop's legacy particle hook, which walks every listed emitter once a frame.
void InitializeLegacyParticleClasses()
{
    // The set-up hangs on the ParticleEmitter entry of the table. ParticleAnimator and
    // ParticleRenderer are listed without functions, so this one call serves the three legacy
    // classes.
    ParticleEmitter::InitializeClass();
    GetPlayerLoopHooks().legacyParticlesUpdate = &UpdateLegacyParticles;
}

// Stops the once-a-frame walk before the emitter class goes down, since the walk reads the list of
// emitters.
void CleanupLegacyParticleClasses()
{
    GetPlayerLoopHooks().legacyParticlesUpdate = nullptr;
    ParticleEmitter::CleanupClass();
}

// The graphics settings' class set-up: the renderer scene, the camera manager, which registers
// its end-of-frame call with the device, and the halo manager; the clean-up frees them in reverse,
// with the flare manager that lights made on first use.
void InitializeGraphicsSettingsClass()
{
    // The order matters for the clean-up, which mirrors it: a manager added at the end here should
    // be freed ahead of the halo manager there. The camera manager registers a call with the
    // graphics device, so the device must be able to accept it by now.
    CreateRendererScene();
    CreateCameraManager();
    CreateHaloManager();
}

// Frees four managers although the set-up creates three; the fourth is the flare manager, which
// appears on demand.
void CleanupGraphicsSettingsClass()
{
    // Goes first because it was made after the other three. The call is made even when no light
    // asked for a flare, so it has to accept that there is no flare manager.
    DestroyFlareManager();
    DestroyHaloManager();
    ReleaseCameraManager();
    // Created first and so freed last, once the managers built after it are gone.
    DestroyRendererScene();
}

// Every listed class whose C++ type the engine has, from every layer.
const ImplementedClass kImplementedClasses[] = {
    Abstract<Object>(),
    Concrete<GameObject>(&GameObject::InitializeClass, &GameObject::CleanupClass),
    Concrete<Component>(),
    Abstract<LevelGameManager>(),
    Concrete<Transform>(),
    Abstract<GlobalGameManager>(),
    Abstract<GameManager>(),
    Concrete<EditorExtension>(),
    Abstract<NamedObject>(),
    Abstract<Behaviour>(&Behaviour::InitializeClass, &Behaviour::CleanupClass),
    Concrete<TimeManager>(),
    Concrete<AudioManager>(),
    Abstract<AudioBehaviour>(),
    Concrete<AudioListener>(&AudioListener::InitializeClass),
    Concrete<AudioSource>(&AudioSource::InitializeClass),
    Concrete<SampleClip>(),
    Concrete<AudioClip>(),
    Concrete<AudioMixerGroup>(),
    Concrete<TagManager>(),
    Concrete<DelayedCallManager>(),
    Concrete<QualitySettings>(),
    Concrete<PreloadData>(),
    Concrete<GraphicsSettings>(&InitializeGraphicsSettingsClass, &CleanupGraphicsSettingsClass),
    Concrete<RuntimeInitializeOnLoadManager>(&RuntimeInitializeOnLoadManager::InitializeClass,
                                             &RuntimeInitializeOnLoadManager::CleanupClass),
    Concrete<TextAsset>(),
    ConcreteWithMode<Shader>(),
    Concrete<ScriptMapper>(),
    Concrete<ShaderVariantCollection>(),
    Concrete<MonoBehaviour>(&MonoBehaviour::InitializeClass, &MonoBehaviour::CleanupClass),
    Concrete<MonoScript>(),
    Concrete<MonoManager>(),
    Concrete<ResourceManager>(),
    Concrete<NetworkManager>(),
    Concrete<MasterServerInterface>(),
    Concrete<NetworkView>(),
    Concrete<PlayerSettings>(nullptr, nullptr, &PlayerSettings::InitializeGraphicsClass),
    Concrete<BuildSettings>(),
    Concrete<AssetBundle>(),
    Concrete<InputManager>(&InputManager::InitializeClass, &InputManager::CleanupClass),
    Concrete<UI::RectTransform>(&UI::RectTransform::InitializeClass),
    Abstract<Texture>(&Texture::InitializeClass, &Texture::CleanupClass),
    Concrete<RenderTexture>(&RenderTexture::InitializeClass, &RenderTexture::CleanupClass),
    Concrete<Mirel::Material>(&Mirel::Material::InitializeClass, &Mirel::Material::CleanupClass),
    Concrete<Texture2D>(),
    Concrete<Cubemap>(),
    Concrete<Texture3D>(),
    Concrete<Mesh>(),
    Concrete<MeshFilter>(&MeshFilter::InitializeClass),
    Concrete<ParticleSystem>(&InitializeParticleSystemClass, &CleanupParticleSystemClass),
    Concrete<PhysicsManager>(&InitializePhysics, &CleanupPhysics),
    Concrete<PhysicMaterial>(&PhysicMaterial::InitializeClass),
    Abstract<Collider>(&Collider::InitializeClass),
    Concrete<BoxCollider>(),
    Concrete<SphereCollider>(),
    Concrete<CapsuleCollider>(),
    Concrete<MeshCollider>(&MeshCollider::InitializeClass),
    Concrete<WheelCollider>(&WheelCollider::InitializeClass),
    Concrete<Rigidbody>(&Rigidbody::InitializeClass),
    // 2D physics: the settings with the state, rigid bodies and the collider base.
    Concrete<Physics2DSettings>(&InitializePhysics2D, &CleanupPhysics2D),
    Concrete<Rigidbody2D>(&Rigidbody2D::InitializeClass),
    Abstract<Collider2D>(&Collider2D::InitializeClass),
    Abstract<Mirel::Joint>(),
    Concrete<Mirel::HingeJoint>(),
    Concrete<Mirel::FixedJoint>(),
    Concrete<Mirel::SpringJoint>(),
    Concrete<Mirel::ConfigurableJoint>(),
    // Cameras, render settings, lights, skyboxes and animators.
    Concrete<Camera>(&Camera::InitializeClass, &Camera::CleanupClass),
    Abstract<Renderer>(&Renderer::InitializeClass, &Renderer::CleanupClass),
    Concrete<MeshRenderer>(&MeshRenderer::InitializeClass),
    Concrete<SkinnedMeshRenderer>(&SkinnedMeshRenderer::InitializeClass, &SkinnedMeshRenderer::CleanupClass),
    Concrete<LineRenderer>(&LineRenderer::InitializeClass, &LineRenderer::CleanupClass),
    Concrete<TrailRenderer>(&TrailRenderer::InitializeClass, &TrailRenderer::CleanupClass),
    Concrete<ParticleSystemRenderer>(&ParticleSystemRenderer::InitializeClass, &ParticleSystemRenderer::CleanupClass),
    Abstract<ParticleEmitter>(&InitializeLegacyParticleClasses, &CleanupLegacyParticleClasses),
    Concrete<ParticleAnimator>(),
    Concrete<ParticleRenderer>(),
    Concrete<RenderSettings>(&RenderSettings::InitializeClass, &RenderSettings::CleanupClass),
    Concrete<Light>(&Light::InitializeClass, &Light::CleanupClass),
    Concrete<LightProbes>(),
    Concrete<LightmapSettings>(),
    Concrete<Skybox>(),
    Concrete<TerrainData>(),
    Concrete<Terrain>(),
    Concrete<Flare>(),
    Concrete<FlareLayer>(),
    Concrete<Projector>(&Projector::InitializeClass),
    Concrete<GUILayer>(&GUILayer::InitializeClass, &GUILayer::CleanupClass),
    Abstract<GUIElement>(),
    Abstract<DirectorPlayer>(&InitializeDirector, &CleanupDirector),
    Concrete<Animator>(&Animator::InitializeClass, &Animator::CleanupClass),
    Abstract<Motion>(),
    Concrete<AnimationClip>(),
    Concrete<Avatar>(),
    Abstract<RuntimeAnimatorController>(),
    Concrete<AnimatorController>(&AnimatorController::InitializeClass),
    Concrete<Animation>(&InitializeLegacyAnimationClass, &CleanupLegacyAnimationClass),
    // Sprites.
    Concrete<Sprite>(&Sprite::InitializeClass, &Sprite::CleanupClass),
    Concrete<SpriteRenderer>(&SpriteRenderer::InitializeClass, &SpriteRenderer::CleanupClass),
    // Canvases.
    Concrete<UI::CanvasRenderer>(&UI::CanvasRenderer::InitializeClass),
    Concrete<UI::Canvas>(&InitializeCanvasClass, &CleanupCanvasClass),
    Concrete<UI::CanvasGroup>(&UI::CanvasGroup::InitializeClass),
    // Fonts.
    Concrete<TextRenderingPrivate::Font>(&TextRenderingPrivate::Font::InitializeClass,
                                         &TextRenderingPrivate::Font::CleanupClass),
    Concrete<GUIText>(),
    Concrete<TextMesh>(&TextMesh::InitializeClass),
};
}

// A new class needs its header included and a row in the table above. A row may leave functions
// out: Rigidbody gives just a set-up, while PlayerSettings passes two null pointers to reach the
// third slot, the graphics set-up. Abstract rows may carry functions too, as Renderer and Collider
// do.
void RegisterAllClasses()
{
    // The count is taken from the array at compile time, so adding a row needs no second edit
    // here. The table has static storage, so pointers into it stay valid after this call returns.
    RegisterClassList(kImplementedClasses, std::size(kImplementedClasses));
}
