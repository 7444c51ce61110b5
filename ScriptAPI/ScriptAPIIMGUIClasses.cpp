/*
 * Registers the immediate-mode GUI's types in the assembly image. Unlike most areas it is not
 * called from RegisterScriptAPIClasses: RegisterScriptAPIRenderingClasses calls it partway through
 * its own work, so the place of these records among the others is set there. Calling it from the
 * assembly's list as well would register the same types a second time. The function keeps no
 * state, and the order of its lines is the order of the records.
 */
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
#include "ScriptAPI/IMGUI/EventModifiers.h"
#include "ScriptAPI/IMGUI/GUIClip.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "ScriptAPI/IMGUI/GUIObjectStack.h"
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

// The rendering area's immediate-mode GUI part, registered in its place: styles, skins, the utility and its state
// store, the layout tree and engine, the text editor and the controls.
void RegisterScriptAPIIMGUIClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The immediate-mode GUI: styles, skins, the utility and its state store, the layout tree and
    // engine, the text editor and the controls.
    RegisterClass<GUIStyle>(image);
    // GUIStyleState is a type of its own beside GUIStyle, so it needs its own line; registering
    // the style does not name it.
    RegisterClass<GUIStyleState>(image);
    RegisterClass<GUI>(image);
    RegisterClass<GUIContent>(image);
    RegisterClass<GUISettings>(image);
    RegisterClass<GUISkin>(image);
    RegisterClass<RectOffset>(image);
    RegisterClass<GUIUtility>(image);
    RegisterClass<GUIStateStore>(image);
    // The exception type is registered like any other class, through the same call, and needs no
    // special step.
    RegisterClass<GUIExitException>(image);
    RegisterClass<SliderState>(image);
    RegisterClass<ScrollRegionState>(image);
    RegisterClass<GUITextEditor>(image);
    RegisterClass<LayoutOption>(image);
    // LayoutItem comes before the boxes and the grid and wrapped items, so that the ones deriving
    // from it follow their base. The same holds one step down: a new type deriving from LayoutBox
    // can go directly below LayoutBox at the earliest, not beside LayoutItem.
    RegisterClass<LayoutItem>(image);
    RegisterClass<LayoutBox>(image);
    RegisterClass<ScrollLayoutBox>(image);
    RegisterClass<GridLayoutItem>(image);
    RegisterClass<WrappedLayoutItem>(image);
    RegisterClass<GUIObjectStack>(image);
    // The layout tree's types end above; from here come the record, the utility and the window
    // binding that work with them, then the GUILayout class.
    RegisterClass<LayoutRecord>(image);
    RegisterClass<GUILayoutUtility>(image);
    RegisterClass<LayoutWindowBinding>(image);
    RegisterClass<GUILayout>(image);
    RegisterClass<Event>(image);
    // The enumeration may follow Event because an enumeration is never a class's base, so the
    // bases-first rule does not bind it. Its place decides only where its record falls.
    Mirel::ScriptRuntime::RegisterEnum<EventModifiers>(image);
    RegisterClass<GUIClip>(image);
}
} // namespace MirelEngine
