#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/UI/Input/IPressListener.h"
#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/PointerEventData.h"

// Lets a canvas button react to the gesture kit's fingers: a finger that lands on the button (the
// first UI hit under it is this object, or lies under this bridge) while the button is
// interactable presses it, and the same finger's lift releases it, reaching the button's own
// pointer handlers and the press listeners on the object. One finger at a time; a second finger
// on the button is ignored until the first lifts. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GesturePressBridge : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GesturePressBridge, Tarnwell::InjectableBehaviour, "Game", "GesturePressBridge")
    using ListenerArray = System::TypeArrayOf<IPressListener>;
    using ResultList = MirelEngine::EventSystems::EventSystem::ResultList;
    GesturePressBridge() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::UI::Selectable>, control);
    // -1 while no finger presses the button.
    MIREL_FIELD(int32_t, trackedFinger) = -1;
    MIREL_FIELD(Ref<MirelEngine::EventSystems::PointerEventData>, pointerData);
    MIREL_FIELD(Ref<ListenerArray>, listeners);
    MIREL_FIELD_F(Ref<ClassicGestures::FingerDownEventHandler>, onFingerDown, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClassicGestures::FingerUpEventHandler>, onFingerUp, Mirel::ScriptRuntime::kFieldPrivate);

    void OnFingerDown(int32_t finger, MirelEngine::Vector2 position);
    void OnFingerUp(int32_t finger, MirelEngine::Vector2 position, float timeHeld);
    MIREL_METHOD(OnFingerDown)
    MIREL_METHOD(OnFingerUp)

    // The button and the press listeners on this object; nothing to inject.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

private:
    bool IsHit(Ref<MirelEngine::EventSystems::EventSystem> system);
};

} // namespace Game
