#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"

#include "Runtime/Mono/InternalCalls/Assets/ScriptAssetBindings.h"
#include "Runtime/Mono/InternalCalls/Core/SystemInfoBindings.h"
#include "Runtime/Mono/InternalCalls/Core/ScreenBindings.h"
#include "Runtime/Mono/InternalCalls/Core/QualitySettingsBindings.h"
#include "Runtime/Mono/InternalCalls/Core/LayerMaskBindings.h"
#include "Runtime/Mono/InternalCalls/Core/ApplicationBindings.h"
#include "Runtime/Mono/InternalCalls/Core/TimeBindings.h"
#include "Runtime/Mono/InternalCalls/Math/RandomBindings.h"
#include "Runtime/Mono/InternalCalls/Core/DebugBindings.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Runtime/Mono/InternalCalls/Core/PlayerPrefsBindings.h"
#include "Runtime/Mono/InternalCalls/Math/MathBindings.h"
#include "Runtime/Mono/InternalCalls/Animation/AnimationCurveBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/GradientBindings.h"
#include "Runtime/Mono/InternalCalls/IMGUI/RectOffsetBindings.h"
#include "Runtime/Mono/InternalCalls/Core/ObjectBindings.h"
#include "Runtime/Mono/InternalCalls/Core/GameObjectBindings.h"
#include "Runtime/Mono/InternalCalls/Core/TransformBindings.h"
#include "Runtime/Mono/InternalCalls/Core/RectTransformBindings.h"
#include "Runtime/Mono/InternalCalls/Core/BehaviourBindings.h"
#include "Runtime/Mono/InternalCalls/Assets/ScriptableObjectBindings.h"
#include "Runtime/Mono/InternalCalls/Assets/ResourcesBindings.h"
#include "Runtime/Mono/InternalCalls/Scene/SceneManagerBindings.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Mono/InternalCalls/Assets/AssetBundleBindings.h"
#include "Runtime/Mono/InternalCalls/Input/TouchScreenKeyboardBindings.h"
#include "Runtime/Mono/InternalCalls/Platform/ServiceBindings.h"
#include "Runtime/Mono/InternalCalls/SocialPlatforms/GameCenterBindings.h"
#include "Runtime/Mono/InternalCalls/Platform/iOSBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/CameraBindings.h"
#include "Runtime/Mono/InternalCalls/Physics/Physics2DBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/RendererBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/SkinnedMeshRendererBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/TrailRendererBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/LineRendererBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/GraphicsBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/GLBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/GizmosBindings.h"
#include "Runtime/Mono/InternalCalls/IMGUI/GUIEventBindings.h"
#include "Runtime/Mono/InternalCalls/IMGUI/GUIBindings.h"
#include "Runtime/Mono/InternalCalls/IMGUI/GUIStyleBindings.h"
#include "Runtime/Mono/InternalCalls/Audio/AudioListenerBindings.h"
// The audio settings and the audio clips.
#include "Runtime/Mono/InternalCalls/Audio/AudioSettingsBindings.h"
#include "Runtime/Mono/InternalCalls/Audio/AudioClipBindings.h"
#include "Runtime/Mono/InternalCalls/Audio/AudioSourceBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/MeshBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/TextureBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/SpriteBindings.h"
#include "Runtime/Mono/InternalCalls/Text/TextBindings.h"
#include "Runtime/Mono/InternalCalls/Canvas/CanvasBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/ShaderBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/MaterialBindings.h"
#include "Runtime/Mono/InternalCalls/Network/NetworkBindings.h"
#include "Runtime/Mono/InternalCalls/Network/WWWBindings.h"
// Render settings and animators.
#include "Runtime/Mono/InternalCalls/Graphics/LightBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/RenderSettingsBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/SkyboxBindings.h"
#include "Runtime/Mono/InternalCalls/Animation/AnimationBindings.h"
#include "Runtime/Mono/InternalCalls/Animation/PlayableBindings.h"
#include "Runtime/Mono/InternalCalls/Animation/AnimatorBindings.h"
// The tween kit (game start-up).
#include "Runtime/Mono/InternalCalls/Tween/TweenBindings.h"
// Static batching.
#include "Runtime/Mono/InternalCalls/Graphics/StaticBatchingBindings.h"
#include "Runtime/Mono/InternalCalls/Terrain/TerrainBindings.h"
#include "Runtime/Mono/InternalCalls/Graphics/ParticleSystemBindings.h"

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
    // The legacy networking's players, view ids, view lookup and bit streams.
    &RegisterNetworkBindings,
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
