#pragma once

#include "Kits/Gestures/DragRecognizer.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>


// Two toolbox components for a camera: ToolboxPan moves it within its own plane by one-finger
// drags (the scene follows the finger), its ideal position kept inside a collider's bounds when
// one is set, and reports each move; ToolboxPinchZoom zooms by pinches, moving the camera along
// its forward axis or narrowing its view. Each reacts to the messages of the recognizer beside it.
// Main thread only.
namespace Kits::Gestures
{

class ToolboxPan;
using ToolboxPanEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<ToolboxPan> pan, MirelEngine::Vector3 move)>;

class ToolboxPan : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxPan, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxPan")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Camera/Pan">)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<DragRecognizer>)

    static constexpr const char* kNoRecognizerWarning = " has a pan but no drag recognizer; the pan is disabled";

    MIREL_FIELD_F(Ref<MirelEngine::Transform>, cachedTransform, Mirel::ScriptRuntime::kFieldPrivate);
    // World units per pixel of drag.
    MIREL_FIELD(float, sensitivity) = 1.0f;
    // 0 or less moves at once.
    MIREL_FIELD(float, smoothSpeed) = 10.0f;
    MIREL_FIELD(Ref<MirelEngine::Collider>, moveArea);
    MIREL_FIELD_F(MirelEngine::Vector3, idealPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};
    MIREL_FIELD_F(Ref<DragGesture>, activeDrag, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<ToolboxPan>, MirelEngine::Vector3)>, OnPan,
                  Mirel::ScriptRuntime::kFieldPrivate);

    void add_OnPan(Ref<ToolboxPanEventHandler> handler) { OnPan += handler.Get(); }
    void remove_OnPan(Ref<ToolboxPanEventHandler> handler) { OnPan -= handler.Get(); }
    MirelEngine::Vector3 get_IdealPosition() const { return idealPosition; }
    MIREL_METHOD(add_OnPan)
    MIREL_METHOD(remove_OnPan)
    MIREL_METHOD(get_IdealPosition)

    void Awake();
    void Start();
    void Update();
    MIREL_METHOD(Awake)
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)

    MirelEngine::Vector3 ConstrainToPanningArea(MirelEngine::Vector3 point);
    // The point with its local z made 0.
    MirelEngine::Vector3 ProjectOnPanningPlane(MirelEngine::Vector3 point);
    void TeleportTo(MirelEngine::Vector3 point);
    void FlyTo(MirelEngine::Vector3 point);
    // The drag recognizer's message.
    void OnDrag(Ref<DragGesture> gesture);
    MIREL_METHOD(ConstrainToPanningArea)
    MIREL_METHOD(ProjectOnPanningPlane)
    MIREL_METHOD(TeleportTo)
    MIREL_METHOD(FlyTo)
    MIREL_METHOD(OnDrag)
};

enum class ToolboxPinchZoomMethod : int32_t
{
    Position = 0,
    FieldOfView = 1,
};
MIREL_ENUM(ToolboxPinchZoomMethod, "Kits.Gestures", "ToolboxPinchZoomMethod")
MIREL_ENUM_VALUES(ToolboxPinchZoomMethod, {"Position", ToolboxPinchZoomMethod::Position},
                  {"FieldOfView", ToolboxPinchZoomMethod::FieldOfView})

// Needs a camera and the game's pinch recognizer on its object.
class ToolboxPinchZoom : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxPinchZoom, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxPinchZoom")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Camera/Pinch-Zoom">)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<MirelEngine::Camera>)

    static constexpr const char* kNoRecognizerWarning = " has a pinch-zoom but no pinch recognizer; it is disabled";
    static constexpr float kNarrowestView = 0.1f;

    MIREL_FIELD(ToolboxPinchZoomMethod, zoomMethod) = ToolboxPinchZoomMethod::Position;
    MIREL_FIELD(float, sensitivity) = 1.5f;
    MIREL_FIELD(float, minZoomAmount) = 0.0f;
    MIREL_FIELD(float, maxZoomAmount) = 50.0f;
    MIREL_FIELD(MirelEngine::Vector3, defaultPosition){0.0f, 0.0f, 0.0f};
    MIREL_FIELD(float, defaultFieldOfView) = 0.0f;
    MIREL_FIELD(float, defaultOrthographicSize) = 0.0f;
    MIREL_FIELD_F(float, zoomAmount, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    MirelEngine::Vector3 get_DefaultPosition() const { return defaultPosition; }
    void set_DefaultPosition(MirelEngine::Vector3 value) { defaultPosition = value; }
    float get_DefaultFieldOfView() const { return defaultFieldOfView; }
    void set_DefaultFieldOfView(float value) { defaultFieldOfView = value; }
    float get_DefaultOrthographicSize() const { return defaultOrthographicSize; }
    void set_DefaultOrthographicSize(float value) { defaultOrthographicSize = value; }
    float get_ZoomAmount() const { return zoomAmount; }
    void set_ZoomAmount(float value);
    float get_ZoomPercent() const { return (zoomAmount - minZoomAmount) / (maxZoomAmount - minZoomAmount); }
    MIREL_METHOD(get_DefaultPosition)
    MIREL_METHOD(set_DefaultPosition)
    MIREL_METHOD(get_DefaultFieldOfView)
    MIREL_METHOD(set_DefaultFieldOfView)
    MIREL_METHOD(get_DefaultOrthographicSize)
    MIREL_METHOD(set_DefaultOrthographicSize)
    MIREL_METHOD(get_ZoomAmount)
    MIREL_METHOD(set_ZoomAmount)
    MIREL_METHOD(get_ZoomPercent)

    void Start();
    MIREL_METHOD(Start)
    // The pinch recognizer's message.
    void OnPinch(Ref<ContinuousGesture> gesture);
    MIREL_METHOD(OnPinch)
};

} // namespace Kits::Gestures
