#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"

#include "Runtime/Mono/InternalCalls/ScriptAssetBindings.h"
#include "Runtime/Mono/InternalCalls/SystemInfoBindings.h"
#include "Runtime/Mono/InternalCalls/ScreenBindings.h"
#include "Runtime/Mono/InternalCalls/QualitySettingsBindings.h"
#include "Runtime/Mono/InternalCalls/LayerMaskBindings.h"
#include "Runtime/Mono/InternalCalls/ApplicationBindings.h"
#include "Runtime/Mono/InternalCalls/TimeBindings.h"
#include "Runtime/Mono/InternalCalls/RandomBindings.h"
#include "Runtime/Mono/InternalCalls/DebugBindings.h"
#include "Runtime/Mono/InternalCalls/InputBindings.h"
#include "Runtime/Mono/InternalCalls/PlayerPrefsBindings.h"
#include "Runtime/Mono/InternalCalls/MathBindings.h"
#include "Runtime/Mono/InternalCalls/AnimationCurveBindings.h"
#include "Runtime/Mono/InternalCalls/GradientBindings.h"
#include "Runtime/Mono/InternalCalls/RectOffsetBindings.h"
#include "Runtime/Mono/InternalCalls/ObjectBindings.h"
#include "Runtime/Mono/InternalCalls/GameObjectBindings.h"
#include "Runtime/Mono/InternalCalls/TransformBindings.h"
#include "Runtime/Mono/InternalCalls/RectTransformBindings.h"
#include "Runtime/Mono/InternalCalls/BehaviourBindings.h"
#include "Runtime/Mono/InternalCalls/ScriptableObjectBindings.h"
#include "Runtime/Mono/InternalCalls/ResourcesBindings.h"
#include "Runtime/Mono/InternalCalls/SceneManagerBindings.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Mono/InternalCalls/AssetBundleBindings.h"
#include "Runtime/Mono/InternalCalls/TouchScreenKeyboardBindings.h"
#include "Runtime/Mono/InternalCalls/ServiceBindings.h"
#include "Runtime/Mono/InternalCalls/GameCenterBindings.h"
#include "Runtime/Mono/InternalCalls/iOSBindings.h"
#include "Runtime/Mono/InternalCalls/CameraBindings.h"
#include "Runtime/Mono/InternalCalls/Physics2DBindings.h"
#include "Runtime/Mono/InternalCalls/RendererBindings.h"
#include "Runtime/Mono/InternalCalls/SkinnedMeshRendererBindings.h"
#include "Runtime/Mono/InternalCalls/TrailRendererBindings.h"
#include "Runtime/Mono/InternalCalls/LineRendererBindings.h"
#include "Runtime/Mono/InternalCalls/GraphicsBindings.h"
#include "Runtime/Mono/InternalCalls/GLBindings.h"
#include "Runtime/Mono/InternalCalls/GizmosBindings.h"
#include "Runtime/Mono/InternalCalls/GUIEventBindings.h"
#include "Runtime/Mono/InternalCalls/GUIBindings.h"
#include "Runtime/Mono/InternalCalls/GUIStyleBindings.h"
#include "Runtime/Mono/InternalCalls/AudioListenerBindings.h"
// The audio settings and the audio clips.
#include "Runtime/Mono/InternalCalls/AudioSettingsBindings.h"
#include "Runtime/Mono/InternalCalls/AudioClipBindings.h"
#include "Runtime/Mono/InternalCalls/AudioSourceBindings.h"
#include "Runtime/Mono/InternalCalls/MeshBindings.h"
#include "Runtime/Mono/InternalCalls/TextureBindings.h"
#include "Runtime/Mono/InternalCalls/SpriteBindings.h"
#include "Runtime/Mono/InternalCalls/TextBindings.h"
#include "Runtime/Mono/InternalCalls/CanvasBindings.h"
#include "Runtime/Mono/InternalCalls/ShaderBindings.h"
#include "Runtime/Mono/InternalCalls/MaterialBindings.h"
#include "Runtime/Mono/InternalCalls/WWWBindings.h"
// Render settings and animators.
#include "Runtime/Mono/InternalCalls/LightBindings.h"
#include "Runtime/Mono/InternalCalls/RenderSettingsBindings.h"
#include "Runtime/Mono/InternalCalls/SkyboxBindings.h"
#include "Runtime/Mono/InternalCalls/AnimationBindings.h"
#include "Runtime/Mono/InternalCalls/PlayableBindings.h"
#include "Runtime/Mono/InternalCalls/AnimatorBindings.h"
// The tween kit (game start-up).
#include "Runtime/Mono/InternalCalls/TweenBindings.h"
// Static batching.
#include "Runtime/Mono/InternalCalls/StaticBatchingBindings.h"
#include "Runtime/Mono/InternalCalls/TerrainBindings.h"
#include "Runtime/Mono/InternalCalls/ParticleSystemBindings.h"

// The one explicit list of registration functions, one per unit of internal calls in this folder,
// each entering its calls by name. The order carries no meaning: no name occurs twice.
namespace
{
using RegistrationFunction = void (*)();

constexpr RegistrationFunction kRegistrations[] = {
    &RegisterScriptAssetBindings,
    &RegisterSystemInfoBindings,
    &RegisterScreenBindings,
    &RegisterQualitySettingsBindings,
    &RegisterLayerMaskBindings,
    &RegisterApplicationBindings,
    &RegisterTimeBindings,
    &RegisterRandomBindings,
    &RegisterDebugBindings,
    &RegisterInputBindings,
    &RegisterPlayerPrefsBindings,
    &RegisterMathBindings,
    &RegisterAnimationCurveBindings,
    &RegisterGradientBindings,
    &RegisterRectOffsetBindings,
    &RegisterObjectBindings,
    &RegisterGameObjectBindings,
    &RegisterTransformBindings,
    &RegisterRectTransformBindings,
    &RegisterBehaviourBindings,
    &RegisterScriptableObjectBindings,
    &RegisterResourcesBindings,
    &RegisterSceneManagerBindings,
    &RegisterPhysicsBindings,
    &RegisterPhysics2DBindings,
    &RegisterAssetBundleBindings,
    &RegisterTouchScreenKeyboardBindings,
    &RegisterServiceBindings,
    &RegisterGameCenterBindings,
    &RegisteriOSBindings,
    // The cameras' queries and the immediate-mode GUI's styles.
    &RegisterCameraBindings,
    // The renderers' switches, material slots, bounds, lightmap and static-batch state.
    &RegisterRendererBindings,
    &RegisterSkinnedMeshRendererBindings,
    // The trails' lifetime and widths; the lines' colours, vertex count and positions.
    &RegisterTrailRendererBindings,
    &RegisterLineRendererBindings,
    // Immediate drawing: meshes, GUI textures, blits, the immediate mode and its matrix stacks;
    // the gizmos, which draw nothing.
    &RegisterGraphicsBindings,
    &RegisterGLBindings,
    &RegisterGizmosBindings,
    &RegisterGUIStyleBindings,
    // The GUI controls, refused outside a GUI pass.
    &RegisterGUIBindings,
    // The queued immediate-mode GUI events a text field reads keys from.
    &RegisterGUIEventBindings,
    &RegisterAudioListenerBindings,
    // The audio settings' output queries and the audio clips' length and data.
    &RegisterAudioSettingsBindings,
    &RegisterAudioClipBindings,
    &RegisterAudioSourceBindings,
    // The meshes' vertices and colours and the filters' meshes.
    &RegisterMeshBindings,
    &RegisterTextureBindings,
    // The sprites' rectangles and texture, and the canvas images' sprite UVs.
    &RegisterSpriteBindings,
    // Fonts and the script text generators.
    &RegisterTextBindings,
    &RegisterCanvasBindings,
    // Shaders by name and the global keywords; the materials' properties, passes and constructors.
    &RegisterShaderBindings,
    &RegisterMaterialBindings,
    // Web requests.
    &RegisterWWWBindings,
    // The render settings' ambient intensity, the lights' settings, the animators' parameters and
    // the legacy animations and their states.
    &RegisterRenderSettingsBindings,
    &RegisterLightBindings,
    &RegisterAnimatorBindings,
    &RegisterAnimationBindings,
    &RegisterPlayableBindings,
    // The skyboxes' materials.
    &RegisterSkyboxBindings,
    // The tween kit (game start-up).
    &RegisterTweenBindings,
    // Static batching: the combine's hierarchy part.
    &RegisterStaticBatchingBindings,
    &RegisterTerrainBindings,
    // The particle systems' emission rate, particles, capacity, play-on-awake and aliveness.
    &RegisterParticleSystemBindings,
};
} // namespace

void RegisterAllInternalCalls()
{
    for (RegistrationFunction registration : kRegistrations)
    {
        if (registration != nullptr)
            registration();
    }
}
