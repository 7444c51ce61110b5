#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Light.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

// Small effects that animate materials, meshes and quads without game logic: a texture scrolled
// along a line between two points, a sprite-sheet effect on a camera-facing quad, a pulsing marker
// sphere and a mesh coloured by sub-mesh and tagged volumes. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Scrolls the main texture of its line renderer on real time (unaffected by the time scale), and
// tiles it along the distance to its end-point child; the line runs between the two.
class TextureScroller : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TextureScroller, MirelEngine::MonoBehaviour, "Game", "TextureScroller")

    static constexpr const char* kEndPointName = "EndPoint";
    // Lifts both end points in front of what they join.
    static constexpr float kEndPointLift = 0.125f;

    MIREL_FIELD(Ref<MirelEngine::LineRenderer>, m_Renderer);
    MIREL_FIELD(Ref<MirelEngine::Transform>, m_EndPoint);
    // Texture widths a second.
    MIREL_FIELD(float, m_ScrollSpeed) = 1.0f;
    MIREL_FIELD(float, m_TextureLength) = 1.0f;

    void Start();
    void Update();
    void SetEndPoints(MirelEngine::Vector3 a, MirelEngine::Vector3 b);
    void UpdateTiling();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
    MIREL_METHOD(SetEndPoints)
    MIREL_METHOD(UpdateTiling)

    // The texture offset after that many seconds of real time.
    static MirelEngine::Vector2 ScrollOffset(float realtime, float speed);
};

// Gives every state of its own legacy animation a playback speed drawn between the range's ends,
// once at start.
class RandomAnimationSpeed : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RandomAnimationSpeed, MirelEngine::MonoBehaviour, "Game", "RandomAnimationSpeed")

    // Lower and upper speed.
    MIREL_FIELD(MirelEngine::Vector2, m_SpeedRange) = MirelEngine::Vector2{1.0f, 1.0f};

    void Start();
    MIREL_METHOD(Start)
};

// Picks a random variant each time its animator enters a tagged state: writes a random integer in
// [0, m_MaxIndex] to the animator's index parameter once per entry. Also bobs its object by a sine
// offset per axis, starting from random whole-degree phases.
class RandomAnimatorState : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RandomAnimatorState, MirelEngine::MonoBehaviour, "Game", "RandomAnimatorState")

    static constexpr const char* kStateTag = "RandomVariant";
    static constexpr const char* kIndexParameter = "VariantIndex";

    MIREL_FIELD(int32_t, m_MaxIndex) = 2;
    // Degrees a second per axis.
    MIREL_FIELD(MirelEngine::Vector3, m_BobSpeed) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    // World units per axis.
    MIREL_FIELD(MirelEngine::Vector3, m_BobAmplitude) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(Ref<MirelEngine::Animator>, m_Animator);
    // Set while the animator is outside the tagged states.
    MIREL_FIELD(bool, m_Armed) = false;
    MIREL_FIELD(MirelEngine::Vector3, m_Phase) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, m_LastOffset) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)

    // The bob offset at the phases (degrees).
    static MirelEngine::Vector3 BobOffset(MirelEngine::Vector3 phase, MirelEngine::Vector3 amplitude);
    // An angle step of step degrees from phase towards phase + step.
    static float AdvancePhase(float phase, float step);
};

// A sprite-sheet effect on a quad built at wake-up: frames run left to right, top row first, at
// m_FramesPerSecond of game time; it grows, turns to the camera by its facing mode, and finishes
// after the last frame (then it goes once its sound has stopped and its light has faded out) or
// loops over the whole sheet. With m_AddLight a light of its colour and range fades as it plays.
class LightEffect : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LightEffect, MirelEngine::MonoBehaviour, "Game", "LightEffect")

    static constexpr const char* kAudioComponent = "AudioSource";

    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    MIREL_FIELD(int32_t, m_FrameCount) = 0;
    MIREL_FIELD(int32_t, m_Columns) = 0;
    MIREL_FIELD(int32_t, m_Rows) = 0;
    MIREL_FIELD(int32_t, m_FramesPerSecond) = 0;
    MIREL_FIELD(MirelEngine::Vector3, scale) = MirelEngine::Vector3{1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, m_GrowthPerSecond) = 0.0f;
    MIREL_FIELD(bool, m_RandomRoll) = false;
    MIREL_FIELD(bool, m_DestroyAtEnd) = true;
    // 0 face the camera, 1 turn about the vertical only, 2 tilt about the horizontal only.
    MIREL_FIELD(int32_t, m_FacingMode) = 0;
    MIREL_FIELD(bool, m_AddLight) = false;
    MIREL_FIELD(float, m_LightRange) = 0.0f;
    MIREL_FIELD(MirelEngine::Color, m_LightColor) = MirelEngine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    // Intensity taken off a second.
    MIREL_FIELD(float, m_LightFadePerSecond) = 1.0f;
    // The quad, owned by the effect and destroyed with it.
    MIREL_FIELD(Ref<MirelEngine::Mesh>, m_Mesh);
    MIREL_FIELD(Ref<MirelEngine::MeshRenderer>, m_MeshRenderer);
    MIREL_FIELD(Ref<MirelEngine::Component>, m_AudioSource);
    MIREL_FIELD(Ref<MirelEngine::Transform>, m_Camera);
    MIREL_FIELD(float, m_StartTime) = 0.0f;
    MIREL_FIELD(bool, m_Finished) = false;
    MIREL_FIELD(float, m_Roll) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::Light>, m_Light);

    void Awake();
    void OnEnable() { Restart(); }
    void OnDestroy();
    void Update();
    void BuildQuad();
    void Restart();
    void FaceCamera();
    // The sheet's frame, growth and visibility, or the finish (with or without the light).
    void AdvanceFrame(bool lit);
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDestroy)
    MIREL_METHOD(Update)
    MIREL_METHOD(BuildQuad)
    MIREL_METHOD(Restart)
    MIREL_METHOD(FaceCamera)

    // The texture offset and scale of frame f (zero-based) of a sheet.
    struct Tile
    {
        MirelEngine::Vector2 offset;
        MirelEngine::Vector2 scale;
    };
    static Tile SheetTile(float frame, int32_t columns, int32_t rows);
};

// A translucent green sphere under a parent that, once its countdown has run out (or it is shown
// with a value), grows from 0.1 to 2 and starts again; a reset hides it and restarts the
// countdown. Not a component: its owner ticks it.
class PulseMarker : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PulseMarker, System::Object, "Game", "PulseMarker")
    PulseMarker() = default;
    explicit PulseMarker(Ref<MirelEngine::Transform> parent);

    static constexpr const char* kShaderName = "Transparent/Diffuse";

    MIREL_FIELD(MirelEngine::Color, color) = MirelEngine::Color{0.0f, 1.0f, 0.0f, 0.5f};
    MIREL_FIELD(float, delay) = 5.0f;
    MIREL_FIELD(float, countdown) = 5.0f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, sphere);
    MIREL_FIELD(int32_t, value) = 0;

    void Show(int32_t shownValue);
    void Tick(bool resetRequested);
    void Reset();
    MIREL_METHOD(Show)
    MIREL_METHOD(Tick)
    MIREL_METHOD(Reset)
};

// Colours the vertices of its mesh once on request: by sub-mesh parity, and differently where a
// vertex lies inside the collider bounds of an object with the volume tag (an even sub-mesh wins
// over an odd one for a vertex in both).
class MeshVertexColoring : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MeshVertexColoring, MirelEngine::MonoBehaviour, "Game", "MeshVertexColoring")

    static constexpr const char* kVolumeTag = "ColorVolume";

    MIREL_FIELD(MirelEngine::Color, m_ColorEvenOutside) = MirelEngine::Color{0.0f, 0.0f, 0.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, m_ColorOddOutside) = MirelEngine::Color{0.5f, 0.5f, 0.5f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, m_ColorEvenInside) = MirelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Color, m_ColorOddInside) = MirelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    MIREL_FIELD(bool, m_Apply) = false;

    void Update();
    // The number of vertex-in-volume hits.
    int32_t Apply();
    MIREL_METHOD(Update)
    MIREL_METHOD(Apply)
};

} // namespace Game
