#include "ScriptAPI/ScriptAPIAssembly.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Assets/AssetBundle.h"
#include "ScriptAPI/Assets/AsyncOperation.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Assets/TextAsset.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/AttributeHelperEngine.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ComponentAttributes.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Core/Display.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/RectDrivingTracker.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/ScriptClock.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/Core/SetupCoroutine.h"
#include "ScriptAPI/Core/StackTraceUtility.h"
#include "ScriptAPI/Core/SystemInfo.h"
// The tween kit (game start-up).
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Tween/TweenKit.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/UnhandledExceptionHandler.h"
#include "ScriptAPI/Events/EventGenerics.h"
#include "ScriptAPI/Events/ListenerCall.h"
#include "ScriptAPI/Events/PersistentListener.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/JointRecords.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "ScriptAPI/Physics/WheelCollider.h"
#include "ScriptAPI/Platform/iOSAdvertising.h"
#include "ScriptAPI/Platform/iOSDevice.h"
#include "ScriptAPI/Platform/iOSNotifications.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "ScriptAPI/Graphics/Camera.h"
// Render settings and animators.
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Animation/StateMachineBehaviour.h"
#include "ScriptAPI/Graphics/RenderSettings.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Graphics/SpriteRenderer.h"
#include "ScriptAPI/Graphics/Skybox.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/RectOffset.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/UI/BaseMeshEffect.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/DefaultControlFactory.h"
#include "ScriptAPI/UI/Controls/Dropdown.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Controls/ToggleGroup.h"
// The canvas UI's toggle and canvas group, and static batching.
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "ScriptAPI/Graphics/SortingLayer.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/EventTrigger.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/Physics/Physics2D.h"
#include "ScriptAPI/UI/EventSystem/Physics2DRaycaster.h"
#include "ScriptAPI/UI/EventSystem/PhysicsRaycaster.h"
#include "ScriptAPI/UI/EventSystem/RaycasterRegistry.h"
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"
#include "ScriptAPI/UI/EventSystem/TouchInputModule.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/ColorTween.h"
#include "ScriptAPI/UI/FloatTween.h"
#include "ScriptAPI/UI/ClipRectMath.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/GraphicRegistry.h"
#include "ScriptAPI/UI/Mask.h"
#include "ScriptAPI/UI/MaskAwareGraphic.h"
#include "ScriptAPI/UI/MaskInterfaces.h"
#include "ScriptAPI/UI/MaskUtility.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/RawImage.h"
#include "ScriptAPI/UI/RectMask2D.h"
#include "ScriptAPI/UI/Shadow.h"
#include "ScriptAPI/UI/StencilMaterial.h"
#include "ScriptAPI/UI/IndexedSet.h"
#include "ScriptAPI/UI/Layout/AspectRatioFitter.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"
#include "ScriptAPI/UI/Layout/ContentSizeFitter.h"
#include "ScriptAPI/UI/Layout/GridLayoutGroup.h"
#include "ScriptAPI/UI/Layout/HorizontalLayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutElement.h"
#include "ScriptAPI/UI/Layout/LayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/Layout/LayoutQuery.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "ScriptAPI/UI/Layout/LinearLayoutGroup.h"
#include "ScriptAPI/UI/Layout/VerticalLayoutGroup.h"
#include "ScriptAPI/UI/ListPool.h"
#include "ScriptAPI/UI/ObjectPool.h"
#include "ScriptAPI/UI/Outline.h"
#include "ScriptAPI/UI/PositionAsUV1.h"
#include "ScriptAPI/UI/RectClipperRegistry.h"
#include "ScriptAPI/UI/TweenRunner.h"
#include "ScriptAPI/UI/UIBehaviour.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "ScriptAPI/UI/FontUpdateTracker.h"
#include "ScriptAPI/UI/Text.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;

// The one list of the assembly's classes, bases before the classes that derive from them.
void RegisterScriptAPIClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterEnum<HideFlags>(image);
    RegisterClass<Object>(image);
    RegisterClass<Component>(image);
    RegisterClass<Behaviour>(image);
    RegisterClass<MonoBehaviour>(image);
    Mirel::ScriptRuntime::RegisterEnum<Space>(image);
    RegisterClass<Transform>(image);
    RegisterClass<TransformChildEnumerator>(image);
    Mirel::ScriptRuntime::RegisterEnum<RectEdge>(image);
    Mirel::ScriptRuntime::RegisterEnum<RectAxis>(image);
    RegisterClass<RectTransform>(image);
    RegisterClass<GameObject>(image);
    Mirel::ScriptRuntime::RegisterEnum<SendMessageOptions>(image);
    Mirel::ScriptRuntime::RegisterEnum<PrimitiveType>(image);

    // Physics: bodies and colliders.
    RegisterClass<Rigidbody>(image);
    RegisterClass<Collider>(image);
    // Physics: the queries and their records, the collision records.
    Mirel::ScriptRuntime::RegisterEnum<QueryTriggerInteraction>(image);
    RegisterClass<RaycastHit>(image);
    RegisterClass<Physics>(image);
    RegisterClass<ContactPoint>(image);
    RegisterClass<Collision>(image);
    RegisterClass<CollisionContactEnumerator>(image);
    RegisterClass<ControllerColliderHit>(image);

    // Physics: the body's enumerations, the collider shapes, the joints and their records; the
    // mesh a mesh collider is built from.
    Mirel::ScriptRuntime::RegisterEnum<ForceMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<RigidbodyConstraints>(image);
    RegisterClass<BoxCollider>(image);
    RegisterClass<SphereCollider>(image);
    RegisterClass<CapsuleCollider>(image);
    RegisterClass<MeshCollider>(image);
    RegisterClass<WheelCollider>(image);
    RegisterClass<Joint>(image);
    RegisterClass<HingeJoint>(image);
    RegisterClass<ConfigurableJoint>(image);
    RegisterClass<JointMotor>(image);
    RegisterClass<JointDrive>(image);
    Mirel::ScriptRuntime::RegisterEnum<MeshTopology>(image);
    RegisterClass<BoneWeight>(image);
    RegisterClass<CombineInstance>(image);
    RegisterClass<Mesh>(image);
    Mirel::ScriptRuntime::RegisterEnum<FilterMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<TextureWrapMode>(image);
    RegisterClass<Texture>(image);
    RegisterClass<Texture2D>(image);
    RegisterClass<Sprite>(image);
    RegisterClass<Sprites::DataUtility>(image);
    // Fonts, the text enumerations and records, and the text generator.
    RegisterClass<Font>(image);
    Mirel::ScriptRuntime::RegisterEnum<FontStyle>(image);
    Mirel::ScriptRuntime::RegisterEnum<TextAnchor>(image);
    Mirel::ScriptRuntime::RegisterEnum<HorizontalOverflowMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<VerticalOverflowMode>(image);
    RegisterClass<UIVertex>(image);
    RegisterClass<UICharInfo>(image);
    RegisterClass<UILineInfo>(image);
    RegisterClass<TextGenerationSettings>(image);
    RegisterClass<TextGenerator>(image);
    RegisterClass<ICanvasRaycastFilter>(image);
    RegisterClass<CanvasGroup>(image);

    // Coroutines: the yield classes, the handle and the native side's entry.
    RegisterClass<WaitInstruction>(image);
    RegisterClass<WaitForSeconds>(image);
    RegisterClass<WaitForFixedUpdate>(image);
    RegisterClass<WaitForEndOfFrame>(image);
    RegisterClass<Coroutine>(image);
    RegisterClass<SetupCoroutine>(image);

    // The component rules and the engine's questions about them, the inspector's attributes.
    RegisterClass<RequiredComponentsAttribute>(image);
    RegisterClass<SingleComponentAttribute>(image);
    RegisterClass<EditModeScriptAttribute>(image);
    RegisterClass<AttributeHelperEngine>(image);
    RegisterClass<PropertyAttribute>(image);
    RegisterClass<RangeAttribute>(image);
    RegisterClass<TooltipAttribute>(image);
    RegisterClass<AssemblyIsEditorAssembly>(image);
    RegisterClass<Scripting::PreserveAttribute>(image);
    RegisterClass<Scripting::RequiredByNativeCodeAttribute>(image);
    RegisterClass<Scripting::UsedByNativeCodeAttribute>(image);

    // The script attributes.
    RegisterClass<SerializeField>(image);
    RegisterClass<SerializePrivateVariables>(image);
    RegisterClass<RPC>(image);
    RegisterClass<Serialization::FormerlySerializedAsAttribute>(image);
    RegisterClass<ComponentMenuAttribute>(image);
    RegisterClass<GapAttribute>(image);
    RegisterClass<ContextCommandAttribute>(image);
    RegisterClass<ParameterDefaultAttribute>(image);
    RegisterClass<InternalCallMarkerAttribute>(image);
    RegisterClass<EngineMemberMarkerAttribute>(image);

    // Serializable events: the stored listeners, the listener calls and the events, then the
    // generic definitions over their bases.
    RegisterClass<ISerializationCallbackReceiver>(image);
    Mirel::ScriptRuntime::RegisterEnum<ListenerArgumentMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<ListenerCallState>(image);
    RegisterClass<ListenerArguments>(image);
    RegisterClass<PersistentListener>(image);
    RegisterClass<PersistentListenerGroup>(image);
    RegisterClass<ListenerCallBase>(image);
    RegisterClass<ListenerCall>(image);
    RegisterClass<ListenerCallList>(image);
    RegisterClass<SerializedEventBase>(image);
    RegisterClass<SerializedEvent>(image);
    RegisterEventGenericDefinitions(image);

    RegisterClass<Vector2>(image);
    RegisterClass<Vector3>(image);
    RegisterClass<Vector4>(image);
    RegisterClass<Quaternion>(image);
    RegisterClass<Matrix4x4>(image);
    RegisterClass<Mathf>(image);
    RegisterClass<Random>(image);
    RegisterClass<Color>(image);
    RegisterClass<Color32>(image);
    RegisterClass<Bounds>(image);
    RegisterClass<Rect>(image);
    RegisterClass<Ray>(image);
    RegisterClass<Plane>(image);
    RegisterClass<LayerMask>(image);
    RegisterClass<Time>(image);
    RegisterClass<ScriptClock>(image);

    Mirel::ScriptRuntime::RegisterEnum<LogType>(image);
    RegisterClass<ILogOutput>(image);
    RegisterClass<IScriptLogger>(image);
    RegisterClass<ScriptLogger>(image);
    RegisterClass<DebugLogHandler>(image);
    RegisterClass<Debug>(image);
    RegisterClass<StackTraceUtility>(image);

    Mirel::ScriptRuntime::RegisterEnum<RuntimePlatform>(image);
    Mirel::ScriptRuntime::RegisterEnum<SystemLanguage>(image);
    Mirel::ScriptRuntime::RegisterEnum<NetworkReachability>(image);
    RegisterClass<Application>(image);
    Mirel::ScriptRuntime::RegisterEnum<ScreenOrientation>(image);
    RegisterClass<Resolution>(image);
    RegisterClass<Screen>(image);
    RegisterClass<Display>(image);
    RegisterClass<RectDrivingTracker>(image);
    Mirel::ScriptRuntime::RegisterEnum<RenderTextureFormat>(image);
    RegisterClass<SystemInfo>(image);
    RegisterClass<iOS::Device>(image);
    Mirel::ScriptRuntime::RegisterEnum<iOS::CalendarUnit>(image);
    Mirel::ScriptRuntime::RegisterEnum<iOS::CalendarIdentifier>(image);
    RegisterClass<iOS::LocalNotification>(image);
    RegisterClass<iOS::RemoteNotification>(image);
    RegisterClass<iOS::NotificationServices>(image);
    RegisterClass<iOS::ADBannerView>(image);
    RegisterClass<iOS::ADInterstitialAd>(image);
    Mirel::ScriptRuntime::RegisterEnum<AnisotropicFiltering>(image);
    Mirel::ScriptRuntime::RegisterEnum<ColorSpace>(image);
    RegisterClass<QualitySettings>(image);
    RegisterClass<UnhandledExceptionHandler>(image);

    // Preferences, resources, script-made assets, scenes and the asynchronous operations.
    RegisterClass<PreferencesException>(image);
    RegisterClass<PlayerPrefs>(image);
    RegisterClass<Resources>(image);
    RegisterClass<ScriptableObject>(image);
    RegisterClass<TextAsset>(image);
    RegisterClass<AssetBundle>(image);
    RegisterClass<AsyncOperation>(image);
    RegisterClass<AssetBundleCreateRequest>(image);
    RegisterClass<AssetBundleRequest>(image);
    RegisterClass<ResourceRequest>(image);
    // Web requests.
    RegisterClass<WWW>(image);
    Mirel::ScriptRuntime::RegisterEnum<SceneManagement::LoadSceneMode>(image);
    RegisterClass<SceneManagement::Scene>(image);
    RegisterClass<SceneManagement::SceneManager>(image);
    // Input: keys, axes, the mouse and touches, and the on-screen keyboard.
    Mirel::ScriptRuntime::RegisterEnum<KeyCode>(image);
    Mirel::ScriptRuntime::RegisterEnum<TouchPhase>(image);
    Mirel::ScriptRuntime::RegisterEnum<TouchType>(image);
    RegisterClass<Touch>(image);
    Mirel::ScriptRuntime::RegisterEnum<IMECompositionMode>(image);
    RegisterClass<Input>(image);
    Mirel::ScriptRuntime::RegisterEnum<TouchScreenKeyboardType>(image);
    RegisterClass<TouchScreenKeyboard_InternalConstructorHelperArguments>(image);
    RegisterClass<TouchScreenKeyboard>(image);

    // The canvas UI's shared containers: the indexed set and the object and list pools.
    Mirel::ScriptRuntime::RegisterGenericClass<UI::IndexedSet>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UI::ObjectPool>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UI::ListPool>(image);
    // The canvas UI's behaviour base, its rebuild stages and elements, the clippers and the pass.
    RegisterClass<UI::UIBehaviour>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::CanvasUpdate>(image);
    RegisterClass<UI::ICanvasElement>(image);
    RegisterClass<UI::IRectClipper>(image);
    RegisterClass<UI::RectClipperRegistry>(image);
    RegisterClass<UI::CanvasUpdateRegistry>(image);
    RegisterClass<UI::VertexHelper>(image);
    // The canvas UI's colour and float tweens and the runner that plays them as coroutines.
    Mirel::ScriptRuntime::RegisterEnum<UI::ColorTweenMode>(image);
    RegisterClass<UI::ColorTweenCallback>(image);
    RegisterClass<UI::ColorTween>(image);
    RegisterClass<UI::FloatTweenCallback>(image);
    RegisterClass<UI::FloatTween>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UI::TweenRunner>(image);
    // The canvas UI's layout: the input and driver interfaces, the layout element, the rebuild
    // entries and the size query.
    RegisterClass<UI::ILayoutInput>(image);
    RegisterClass<UI::ILayoutDriver>(image);
    RegisterClass<UI::IChildLayoutDriver>(image);
    RegisterClass<UI::ISelfLayoutDriver>(image);
    RegisterClass<UI::ILayoutIgnorer>(image);
    RegisterClass<UI::LayoutElement>(image);
    RegisterClass<UI::LayoutRebuildEntry>(image);
    RegisterClass<UI::LayoutQuery>(image);
    // The layout groups and the two fitters.
    RegisterClass<UI::LayoutGroup>(image);
    RegisterClass<UI::LinearLayoutGroup>(image);
    RegisterClass<UI::HorizontalLayoutGroup>(image);
    RegisterClass<UI::VerticalLayoutGroup>(image);
    RegisterClass<UI::GridLayoutGroup>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::FitMode>(image);
    RegisterClass<UI::ContentSizeFitter>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::AspectMode>(image);
    RegisterClass<UI::AspectRatioFitter>(image);
    // The canvas scaler and its rules.
    Mirel::ScriptRuntime::RegisterEnum<UI::ScaleMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ScreenMatchMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::PhysicalUnit>(image);
    RegisterClass<UI::CanvasScaler>(image);
    // The canvas UI: drawn elements and their modifiers, the per-canvas graphic sets, labels;
    // stencil masks with their shared stencil materials, rectangle masks and the clip arithmetic;
    // buttons with their click event.
    RegisterClass<UI::IMeshModifier>(image);
    RegisterClass<UI::IMaterialModifier>(image);
    RegisterClass<UI::Graphic>(image);
    RegisterClass<UI::GraphicRegistry>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::StencilOp>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::CompareFunction>(image);
    Mirel::ScriptRuntime::RegisterEnum<Rendering::ColorWriteMask>(image);
    RegisterClass<UI::MatEntry>(image);
    RegisterClass<UI::StencilMaterial>(image);
    RegisterClass<UI::IStencilMaskable>(image);
    RegisterClass<UI::IRectClippable>(image);
    RegisterClass<UI::CullChangedEvent>(image);
    RegisterClass<UI::MaskAwareGraphic>(image);
    RegisterClass<UI::FontData>(image);
    RegisterClass<UI::Text>(image);
    RegisterClass<UI::FontUpdateTracker>(image);
    RegisterClass<UI::BaseMeshEffect>(image);
    RegisterClass<UI::Shadow>(image);
    RegisterClass<UI::Outline>(image);
    RegisterClass<UI::PositionAsUV1>(image);
    RegisterClass<UI::Mask>(image);
    RegisterClass<UI::MaskUtility>(image);
    RegisterClass<UI::CanvasRectResolver>(image);
    RegisterClass<UI::RectMask2D>(image);
    RegisterClass<UI::ClipRectMath>(image);
    RegisterClass<UI::RawImage>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ImageType>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::FillMethod>(image);
    RegisterClass<UI::Image>(image);
    // The interactive controls: the selectable base with its records, then the controls.
    Mirel::ScriptRuntime::RegisterEnum<UI::SelectionState>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::TransitionKind>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::NavigationMode>(image);
    RegisterClass<UI::StateColors>(image);
    RegisterClass<UI::SpriteState>(image);
    RegisterClass<UI::AnimationTriggers>(image);
    RegisterClass<UI::Navigation>(image);
    RegisterClass<UI::Selectable>(image);
    RegisterClass<UI::ClickEvent>(image);
    RegisterClass<UI::Button>(image);
    // The text input field with its modes and events.
    Mirel::ScriptRuntime::RegisterEnum<UI::ContentPreset>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::InputType>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::LineMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ValidationMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::EditResult>(image);
    RegisterClass<UI::TextEvent>(image);
    RegisterClass<UI::InputField>(image);
    // The UI event system: its event records, handler interfaces and dispatch, the hit record,
    // raycasters and their registry, the system itself and its input modules.
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::MoveDirection>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::PointerButton>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::ButtonFrameState>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::InputMode>(image);
    RegisterClass<EventSystems::EventDataBase>(image);
    RegisterClass<EventSystems::SystemEventData>(image);
    RegisterClass<EventSystems::MoveEventData>(image);
    RegisterClass<EventSystems::PointerEventData>(image);
    RegisterClass<EventSystems::RaycastResult>(image);
    RegisterClass<EventSystems::IEventHandler>(image);
#define MIREL_REGISTER_UI_HANDLER(Kind, Interface, Record) RegisterClass<EventSystems::Interface>(image);
    MIREL_UI_EVENT_KINDS(MIREL_REGISTER_UI_HANDLER)
#undef MIREL_REGISTER_UI_HANDLER
    RegisterClass<EventSystems::EventDispatch>(image);
    RegisterClass<EventSystems::Raycaster>(image);
    RegisterClass<EventSystems::RaycasterRegistry>(image);
    RegisterClass<EventSystems::PhysicsRaycaster>(image);
    RegisterClass<EventSystems::Physics2DRaycaster>(image);
    RegisterClass<Physics2D>(image);
    RegisterClass<EventSystems::EventSystem>(image);
    RegisterClass<EventSystems::InputModule>(image);
    RegisterClass<EventSystems::ButtonEventData>(image);
    RegisterClass<EventSystems::TrackedButton>(image);
    RegisterClass<EventSystems::MouseFrameState>(image);
    RegisterClass<EventSystems::PointerInputModule>(image);
    RegisterClass<EventSystems::StandaloneInputModule>(image);
    RegisterClass<EventSystems::TouchInputModule>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::BlockingObjectKind>(image);
    RegisterClass<UI::GraphicRaycaster>(image);
    Mirel::ScriptRuntime::RegisterEnum<EventSystems::TriggerEventKind>(image);
    RegisterClass<EventSystems::TriggerCallback>(image);
    RegisterClass<EventSystems::TriggerEntry>(image);
    RegisterClass<EventSystems::EventTrigger>(image);
    RegisterClass<SortingLayer>(image);

    // Cameras and their own skies, and the immediate-mode GUI's styles and contents.
    Mirel::ScriptRuntime::RegisterEnum<RenderingPath>(image);
    Mirel::ScriptRuntime::RegisterEnum<CameraClearFlags>(image);
    Mirel::ScriptRuntime::RegisterEnum<DepthTextureMode>(image);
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
    // The mesh filter with its shared mesh and own instance.
    RegisterClass<MeshFilter>(image);
    RegisterClass<GUIStyle>(image);
    RegisterClass<GUIContent>(image);
    RegisterClass<RectOffset>(image);
    RegisterClass<GUIUtility>(image);
    RegisterClass<Event>(image);
    // Audio: the listener's global pause.
    RegisterClass<AudioListener>(image);
    // The scene's render settings, the animators' parameters and the state machines' scripts.
    RegisterClass<RenderSettings>(image);
    RegisterClass<Animator>(image);
    // The curves scripts evaluate, with their keys.
    RegisterClass<Keyframe>(image);
    RegisterClass<AnimationCurve>(image);
    RegisterClass<StateMachineBehaviour>(image);
    // The editor's gizmo drawing, which the player leaves undone.
    RegisterClass<Gizmos>(image);
    // The tween kit: its enumerations, the tweens as scripts hold them, the runner that steps them
    // and the kit itself (game start-up, the grid hint marker).
    Mirel::ScriptRuntime::RegisterEnum<MirelTween::LoopType>(image);
    Mirel::ScriptRuntime::RegisterEnum<MirelTween::LogBehaviour>(image);
    RegisterClass<MirelTween::Tweener>(image);
    RegisterClass<MirelTween::TweenRunner>(image);
    RegisterClass<MirelTween::TweenKit>(image);
    // The canvas UI's toggle with its value-changed event; static batching.
    Mirel::ScriptRuntime::RegisterEnum<UI::ToggleEffect>(image);
    RegisterClass<UI::ToggleValueEvent>(image);
    RegisterClass<UI::ToggleGroup>(image);
    RegisterClass<UI::Toggle>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::SlideDirection>(image);
    RegisterClass<DrivenRectTracker>(image);
    RegisterClass<UI::ScrollbarValueEvent>(image);
    RegisterClass<UI::Scrollbar>(image);
    RegisterClass<UI::SliderValueEvent>(image);
    RegisterClass<UI::Slider>(image);
    // The dropdown with its options, rows and index event.
    RegisterClass<UI::DropdownOption>(image);
    RegisterClass<UI::DropdownOptionList>(image);
    RegisterClass<UI::IndexEvent>(image);
    RegisterClass<UI::DropdownItem>(image);
    RegisterClass<UI::Dropdown>(image);
    // The ready-made control hierarchies and the sprites they are given.
    RegisterClass<UI::DefaultControlFactory::Resources>(image);
    RegisterClass<UI::DefaultControlFactory>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ScrollMovement>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ScrollbarVisibility>(image);
    RegisterClass<UI::ScrollRectValueEvent>(image);
    RegisterClass<UI::ScrollRect>(image);
    RegisterClass<MeshInstance>(image);
    RegisterClass<SubMeshInstance>(image);
    RegisterClass<StaticBatchingUtility>(image);
}
} // namespace

void RegisterScriptAPIAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MirelEngine.dll", &RegisterScriptAPIClasses);
}

} // namespace MirelEngine
