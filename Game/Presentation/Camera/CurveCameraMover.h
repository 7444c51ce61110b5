#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// The screen-area calibration: the player moves and resizes a frame in front of the view camera
// until it fits the visible part of the display, then accepts (the rectangle is saved for every
// later camera) or cancels; either way the next scene loads. Holding a resize axis speeds up along
// its curve; a size limit reached in the pressed direction, or all axes released, starts the
// speed-up again. Rectangles are in normalised viewport units. Main thread only.
namespace Game::Presentation
{
using Mirel::ScriptRuntime::Ref;

class CurveCameraMover : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(CurveCameraMover, Tarnwell::InjectableBehaviour, "Game.Presentation", "CurveCameraMover")
    using AxisTable = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;

    // The named axes (move x, move y, resize x, resize y) and buttons (accept, cancel).
    static constexpr const char* kAxisNames[4] = {"CalibrateMoveX", "CalibrateMoveY", "CalibrateResizeX",
                                                  "CalibrateResizeY"};
    static constexpr const char* kAcceptButton = "CalibrateAccept";
    static constexpr const char* kCancelButton = "CalibrateCancel";
    static constexpr const char* kWidthLimitError =
        "Calibration: the largest width is smaller than the span between the left and right bounds.";
    static constexpr const char* kHeightLimitError =
        "Calibration: the largest height is smaller than the span between the lower and upper bounds.";

    MIREL_FIELD(float, minAreaWidth) = 0.8f;
    MIREL_FIELD(float, minAreaHeight) = 0.8f;
    MIREL_FIELD(float, maxAreaWidth) = 1.0f;
    MIREL_FIELD(float, maxAreaHeight) = 1.0f;
    MIREL_FIELD(float, areaMinX) = 0.0f;
    MIREL_FIELD(float, areaMinY) = 0.0f;
    MIREL_FIELD(float, areaMaxX) = 1.0f;
    MIREL_FIELD(float, areaMaxY) = 1.0f;
    MIREL_FIELD(float, moveStep) = 0.001f;
    MIREL_FIELD(float, widthStep) = 0.12f;
    MIREL_FIELD(float, heightStep) = 0.12f;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, widthCurve);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, heightCurve);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, target);
    MIREL_FIELD(Ref<MirelEngine::Camera>, viewCamera);

    MIREL_FIELD_F(float, widthHoldTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, heightHoldTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(MirelEngine::Rect, area, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Vector2, nearPlaneExtent, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector3, basePosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};
    MIREL_FIELD_F(float, moveX, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, moveY, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, resizeX, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, resizeY, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    // Axis name to index, made on first use.
    MIREL_STATIC_FIELD_F(Ref<AxisTable>, axisIndexes, Mirel::ScriptRuntime::kFieldPrivate);

    void set_moveX(float value) { moveX = value; }
    void set_moveY(float value) { moveY = value; }
    void set_resizeX(float value) { resizeX = value; }
    void set_resizeY(float value) { resizeY = value; }
    MirelEngine::Rect get_Area() const { return area; }
    void set_Area(MirelEngine::Rect value) { area = value; }
    float get_WidthHoldTime() const { return widthHoldTime; }
    float get_HeightHoldTime() const { return heightHoldTime; }
    MIREL_METHOD(set_moveX)
    MIREL_METHOD(set_moveY)
    MIREL_METHOD(set_resizeX)
    MIREL_METHOD(set_resizeY)
    MIREL_METHOD(get_Area)
    MIREL_METHOD(set_Area)
    MIREL_METHOD(get_WidthHoldTime)
    MIREL_METHOD(get_HeightHoldTime)

    // One of the four axis names sets its axis; other names and none are ignored.
    void OnInputAxis(Ref<System::String> name, float value);
    // When pressed: the accept button saves, the cancel button does not; both finish.
    void OnInputButton(Ref<System::String> name, bool pressed);
    void OnAcceptButton(bool pressed);
    void OnCancelButton(bool pressed);
    MIREL_METHOD(OnInputAxis)
    MIREL_METHOD(OnInputButton)
    MIREL_METHOD(OnAcceptButton)
    MIREL_METHOD(OnCancelButton)

    // With save, the rectangle into the four preferences and the preferences saved; then, either
    // way, the next scene starts loading.
    void FinishCalibration(bool save);
    MIREL_METHOD(FinishCalibration)

    // Nothing but the hold times reset while every axis is 0; otherwise ApplyMovement.
    void Update();
    // One frame of moving and resizing (not scaled by the frame time, the hold times are), kept
    // inside the bounds, then shown on the frame object.
    void ApplyMovement();
    // The frame object's scale is the rectangle's size, its position the rectangle's centre
    // across the view camera's near plane about its position at set-up.
    void ApplyToTarget();
    MIREL_METHOD(Update)
    MIREL_METHOD(ApplyMovement)
    MIREL_METHOD(ApplyToTarget)

    // Declares nothing; once injected, checks the limits, measures the near plane and starts from
    // the saved rectangle when the scene has the camera rectangle setter (else the full screen).
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void SetUp();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SetUp)
};

} // namespace Game::Presentation
