#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Animation/AnimationEvent.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Animation/AnimatorControllerPlayable.h"
#include "ScriptAPI/Animation/Director/Playable.h"
#include "ScriptAPI/Animation/HumanBone.h"
#include "ScriptAPI/Animation/SkeletonBone.h"
#include "ScriptAPI/Animation/StateMachineBehaviour.h"
#include "ScriptAPI/Audio/AudioClip.h"
#include "ScriptAPI/Audio/AudioMixerGroup.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Graphics/Light.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/RenderSettings.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Graphics/Skybox.h"
#include "ScriptAPI/Graphics/SpriteRenderer.h"
#include "ScriptAPI/Graphics/TrailRenderer.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIClip.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "ScriptAPI/IMGUI/GUITextEditor.h"
#include "ScriptAPI/IMGUI/LayoutItem.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIStyleState.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/RectOffset.h"
#include "ScriptAPI/Tween/TweenKit.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

// The second half of the rendering area, registered at its place in it: audio, render settings, animation, the
// director's playables, gizmos and the tween kit.
void RegisterScriptAPIAudioAndAnimationClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Audio: the listener's global pause, the configuration-changed notice and the sources.
    RegisterClass<AudioListener>(image);
    RegisterClass<AudioSettings>(image);
    // The audio clips' length, data and PCM callbacks.
    RegisterClass<AudioClip>(image);
    // The mixer groups sources route to.
    RegisterClass<AudioMixerGroup>(image);
    Mirel::ScriptRuntime::RegisterEnum<AudioVelocityUpdateMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<AudioRolloffMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<FFTWindow>(image);
    RegisterClass<AudioSource>(image);
    // The scene's render settings, the animators' parameters and the state machines' scripts.
    RegisterClass<RenderSettings>(image);
    RegisterClass<RuntimeAnimatorController>(image);
    RegisterClass<Animator>(image);
    // The legacy animations and their states.
    RegisterClass<Motion>(image);
    RegisterClass<AnimationClip>(image);
    RegisterClass<TrackedNativeReference>(image);
    RegisterClass<AnimationState>(image);
    RegisterClass<Animation>(image);
    RegisterClass<AnimationStateEnumerator>(image);
    RegisterClass<AnimatorStateInfo>(image);
    RegisterClass<AnimatorClipInfo>(image);
    RegisterClass<AnimatorTransitionInfo>(image);
    RegisterClass<AnimationEvent>(image);
    // The curves scripts evaluate, with their keys.
    RegisterClass<Keyframe>(image);
    RegisterClass<AnimationCurve>(image);
    RegisterClass<SharedBetweenAnimatorsAttribute>(image);
    // Humanoid skeleton descriptions and the bones of a skeleton's default pose.
    RegisterClass<HumanBoneLimit>(image);
    RegisterClass<HumanBone>(image);
    RegisterClass<SkeletonBone>(image);
    // The director's playables as scripts make, connect and release them, and their hooks' records.
    Mirel::ScriptRuntime::RegisterEnum<Experimental::Director::PlayState>(image);
    RegisterClass<Experimental::Director::FrameData>(image);
    RegisterClass<Experimental::Director::Playable>(image);
    // The controller node as behaviours' hooks receive it, and the behaviours.
    RegisterClass<Experimental::Director::AnimatorControllerPlayable>(image);
    RegisterClass<StateMachineBehaviour>(image);
    // The editor's gizmo drawing, which the player leaves undone.
    RegisterClass<Gizmos>(image);
    // The tween kit: its enumerations, the tweens as scripts hold them, the runner that steps them
    // and the kit itself (game start-up, the grid hint marker).
    Mirel::ScriptRuntime::RegisterEnum<MirelTween::LoopType>(image);
    Mirel::ScriptRuntime::RegisterEnum<MirelTween::LogBehaviour>(image);
    Mirel::ScriptRuntime::RegisterEnum<MirelTween::Ease>(image);
    RegisterClass<MirelTween::Tweener>(image);
    RegisterClass<MirelTween::TweenRunner>(image);
    RegisterClass<MirelTween::TweenKit>(image);
}
} // namespace MirelEngine
