#pragma once

#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/GestureRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <string>

// The suite's own script classes: a tap that never uses clusters, a recognizer that writes what
// its hooks see to the trace, and a receiver of the kit's engine messages.
namespace gesture_test
{

class PerFingerTap : public Kits::Gestures::TapRecognizer
{
    MIREL_CLASS(PerFingerTap, Kits::Gestures::TapRecognizer, "GlobalGestureTests", "PerFingerTap")
    bool get_SupportFingerClustering() override { return false; }
    MIREL_METHOD(get_SupportFingerClustering)
};

class ProbeGesture : public Kits::Gestures::DiscreteGesture
{
    MIREL_CLASS(ProbeGesture, Kits::Gestures::DiscreteGesture, "GlobalGestureTests", "ProbeGesture")
};

// Begins on any matching finger count, writes "begin:<state>;" from OnBegin, and returns the
// state a test sets as each recognition step.
class ProbeRecognizer : public Kits::Gestures::DiscreteGestureRecognizer<ProbeGesture>
{
    MIREL_CLASS(ProbeRecognizer, Kits::Gestures::DiscreteGestureRecognizer<ProbeGesture>, "GlobalGestureTests",
                "ProbeRecognizer")
    MIREL_FIELD(int32_t, nextState) = 2;

    Ref<System::String> GetDefaultEventMessageName() override { return System::String::New("OnProbe"); }
    void OnBegin(Ref<ProbeGesture> gesture, Ref<Kits::Gestures::IFingerList> touches) override
    {
        Trace() += "begin:" + std::to_string(static_cast<int>(gesture->get_State())) + ";";
        gesture->startPosition = touches->GetAveragePosition();
        gesture->position = gesture->startPosition;
    }
    Kits::Gestures::GestureRecognitionState OnRecognize(Ref<ProbeGesture>, Ref<Kits::Gestures::IFingerList>) override
    {
        return static_cast<Kits::Gestures::GestureRecognitionState>(nextState);
    }
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

// Writes "<its object's name>:<message>;" for every gesture or finger message it receives.
class MessageProbe : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MessageProbe, MirelEngine::MonoBehaviour, "GlobalGestureTests", "MessageProbe")

    void OnTap(Ref<System::Object>) { Note("tap"); }
    void OnProbe(Ref<System::Object>) { Note("probe"); }
    void OnFingerDown(Ref<System::Object>) { Note("down"); }
    void OnFingerUp(Ref<System::Object>) { Note("up"); }
    void OnFingerHover(Ref<System::Object>) { Note("hover"); }
    void OnFingerMove(Ref<System::Object>) { Note("move"); }
    void OnFingerStationary(Ref<System::Object>) { Note("stationary"); }
    MIREL_METHOD(OnTap)
    MIREL_METHOD(OnProbe)
    MIREL_METHOD(OnFingerDown)
    MIREL_METHOD(OnFingerUp)
    MIREL_METHOD(OnFingerHover)
    MIREL_METHOD(OnFingerMove)
    MIREL_METHOD(OnFingerStationary)

private:
    void Note(const char* message) { Trace() += get_gameObject()->get_name()->ToUTF8() + ":" + message + ";"; }
};

// Hands the singleton another provider template when it asks for one.
class ProviderSwitch : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ProviderSwitch, MirelEngine::MonoBehaviour, "GlobalGestureTests", "ProviderSwitch")
    MIREL_FIELD(Ref<Kits::Gestures::InputProvider>, replacement);
    void OnSelectInputProvider(Ref<Kits::Gestures::InputProviderEvent> selection)
    {
        selection->inputProviderPrefab = replacement;
    }
    MIREL_METHOD(OnSelectInputProvider)
};

} // namespace gesture_test
