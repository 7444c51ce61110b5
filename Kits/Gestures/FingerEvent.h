#pragma once

#include "Kits/Gestures/Finger.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/RaycastHit.h"

// The records the finger event detectors fill: one object per detector and finger slot, refilled
// for every occurrence, so receivers copy what they need before the next frame. Main thread only.
namespace Kits::Gestures
{
class FingerEventDetector;

class FingerEvent : public System::Object
{
    MIREL_CLASS(FingerEvent, System::Object, "Kits.Gestures", "FingerEvent")

    // The FingerEventDetector that owns the event.
    MIREL_FIELD(Ref<MirelEngine::MonoBehaviour>, detector);
    MIREL_FIELD(Ref<Finger>, finger);
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, selection);
    MIREL_FIELD(MirelEngine::RaycastHit, hit){};

    // The finger's position; a kind that stores its own overrides both.
    virtual MirelEngine::Vector2 get_Position();
    // NotSupportedException naming the event's type, for kinds that store none.
    virtual void set_Position(MirelEngine::Vector2 value);
    MIREL_METHOD(get_Position)
    MIREL_METHOD(set_Position)

    Ref<FingerEventDetector> get_Detector() const;
    Ref<Finger> get_Finger() const { return finger; }
    Ref<System::String> get_Name() const { return name; }
    Ref<MirelEngine::GameObject> get_Selection() const { return selection; }
    MirelEngine::RaycastHit get_Hit() const { return hit; }
    MIREL_METHOD(get_Finger)
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_Selection)
    MIREL_METHOD(get_Hit)
};

class FingerDownEvent : public FingerEvent
{
    MIREL_CLASS(FingerDownEvent, FingerEvent, "Kits.Gestures", "FingerDownEvent")
};

class FingerUpEvent : public FingerEvent
{
    MIREL_CLASS(FingerUpEvent, FingerEvent, "Kits.Gestures", "FingerUpEvent")
    // Seconds between touch-down and this lift, never negative.
    MIREL_FIELD(float, timeHeldDown) = 0.0f;
    float get_TimeHeldDown() const { return timeHeldDown; }
    MIREL_METHOD(get_TimeHeldDown)
};

enum class FingerHoverPhase : int32_t
{
    None = 0,
    Enter = 1,
    Exit = 2,
};
MIREL_ENUM(FingerHoverPhase, "Kits.Gestures", "FingerHoverPhase")
MIREL_ENUM_VALUES(FingerHoverPhase, {"None", FingerHoverPhase::None}, {"Enter", FingerHoverPhase::Enter},
                  {"Exit", FingerHoverPhase::Exit})

enum class FingerMotionPhase : int32_t
{
    None = 0,
    Started = 1,
    Updated = 2,
    Ended = 3,
};
MIREL_ENUM(FingerMotionPhase, "Kits.Gestures", "FingerMotionPhase")
MIREL_ENUM_VALUES(FingerMotionPhase, {"None", FingerMotionPhase::None}, {"Started", FingerMotionPhase::Started},
                  {"Updated", FingerMotionPhase::Updated}, {"Ended", FingerMotionPhase::Ended})

enum class FingerMotionKind : int32_t
{
    Move = 0,
    Stationary = 1,
};
MIREL_ENUM(FingerMotionKind, "Kits.Gestures", "FingerMotionKind")
MIREL_ENUM_VALUES(FingerMotionKind, {"Move", FingerMotionKind::Move}, {"Stationary", FingerMotionKind::Stationary})

class FingerHoverEvent : public FingerEvent
{
    MIREL_CLASS(FingerHoverEvent, FingerEvent, "Kits.Gestures", "FingerHoverEvent")
    MIREL_FIELD(FingerHoverPhase, phase) = FingerHoverPhase::None;
    // The object the finger was over at the last update.
    MIREL_FIELD(Ref<MirelEngine::GameObject>, hoveredObject);
    FingerHoverPhase get_Phase() const { return phase; }
    MIREL_METHOD(get_Phase)
};

class FingerMotionEvent : public FingerEvent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerMotionEvent, FingerEvent, "Kits.Gestures", "FingerMotionEvent")
    FingerMotionEvent() { position = MirelEngine::Vector2{0.0f, 0.0f}; }

    MIREL_FIELD(FingerMotionPhase, phase) = FingerMotionPhase::None;
    MIREL_FIELD(MirelEngine::Vector2, position);
    // Game time at which the current motion began.
    MIREL_FIELD(float, startTime) = 0.0f;

    MirelEngine::Vector2 get_Position() override { return position; }
    void set_Position(MirelEngine::Vector2 value) override { position = value; }
    FingerMotionPhase get_Phase() const { return phase; }
    float get_ElapsedTime() const;
    MIREL_METHOD(get_Position)
    MIREL_METHOD(set_Position)
    MIREL_METHOD(get_Phase)
    MIREL_METHOD(get_ElapsedTime)
};

} // namespace Kits::Gestures
