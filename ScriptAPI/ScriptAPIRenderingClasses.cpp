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

void RegisterScriptAPIRenderingClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Cameras and their own skies, and the immediate-mode GUI's styles and contents.
    Mirel::ScriptRuntime::RegisterEnum<RenderingPath>(image);
    Mirel::ScriptRuntime::RegisterEnum<CameraClearFlags>(image);
    Mirel::ScriptRuntime::RegisterEnum<DepthTextureMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<RenderTextureReadWrite>(image);
    RegisterClass<RenderTexture>(image);
    RegisterClass<Camera>(image);
    RegisterClass<Skybox>(image);
    // Canvases and their renderers, rect transforms and the screen-space utility of the UI.
    Mirel::ScriptRuntime::RegisterEnum<RenderMode>(image);
    RegisterClass<Canvas>(image);
    RegisterClass<CanvasRenderer>(image);
    RegisterClass<RectTransformUtility>(image);
    // Shaders, materials and the renderer's material slots.
    RegisterClass<Shader>(image);
    RegisterClass<Material>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::ShadowCastingMode>(image);
    RegisterClass<Renderer>(image);
    RegisterClass<MeshRenderer>(image);
    RegisterClass<SkinnedMeshRenderer>(image);
    RegisterClass<SpriteRenderer>(image);
    // Trails, lines and the light settings scripts change.
    RegisterClass<TrailRenderer>(image);
    RegisterClass<LineRenderer>(image);
    RegisterClass<Light>(image);
    // The mesh filter with its shared mesh and own instance.
    RegisterClass<MeshFilter>(image);
    // The particle system's aliveness, with no particle module behind it yet.
    RegisterClass<ParticleSystem>(image);
    RegisterClass<ParticleSystem::Particle>(image);
    RegisterScriptAPIIMGUIClasses(image);
    RegisterScriptAPIAudioAndAnimationClasses(image);
}
} // namespace MirelEngine
