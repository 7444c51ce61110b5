#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// Small effects that animate materials and quads without game logic: a texture scrolled along a
// line between two points, and a sprite-sheet effect on a camera-facing quad. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Scrolls the main texture of its renderer on real time (unaffected by the time scale), and tiles
// it along the distance to its end-point child.
class TextureScroller : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TextureScroller, MirelEngine::MonoBehaviour, "Game", "TextureScroller")

    static constexpr const char* kEndPointName = "EndPoint";
    // Lifts both end points in front of what they join.
    static constexpr float kEndPointLift = 0.125f;

    MIREL_FIELD(Ref<MirelEngine::Renderer>, m_Renderer);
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

// A sprite-sheet effect on a quad built at wake-up: frames run left to right, top row first, at
// m_FramesPerSecond of game time; it grows, turns to the camera by its facing mode, and finishes
// after the last frame (then it goes once its sound has stopped) or loops over the whole sheet.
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
    MIREL_FIELD(Ref<MirelEngine::MeshRenderer>, m_MeshRenderer);
    MIREL_FIELD(Ref<MirelEngine::Component>, m_AudioSource);
    MIREL_FIELD(Ref<MirelEngine::Transform>, m_Camera);
    MIREL_FIELD(float, m_StartTime) = 0.0f;
    MIREL_FIELD(bool, m_Finished) = false;
    MIREL_FIELD(float, m_Roll) = 0.0f;

    void Awake();
    void OnEnable() { Restart(); }
    void Update();
    void BuildQuad();
    void Restart();
    void FaceCamera();
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnEnable)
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

} // namespace Game
