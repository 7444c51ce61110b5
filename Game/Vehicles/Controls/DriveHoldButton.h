#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Input/IPressListener.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"

// The on-screen drive button: the forward control is held while a pointer (or, through the
// button's press bridge, a gesture-kit finger) is down on it, and let go as soon as the level
// reports a state other than driving, even while the finger stays on it. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DriveHoldButton : public Tarnwell::InjectableBehaviour,
                        public MirelEngine::EventSystems::IPointerDownHandler,
                        public MirelEngine::EventSystems::IPointerUpHandler,
                        public IPressListener
{
    MIREL_CLASS(DriveHoldButton, Tarnwell::InjectableBehaviour, "Game", "DriveHoldButton")
    MIREL_IMPLEMENTS(MirelEngine::EventSystems::IPointerDownHandler)
    MIREL_IMPLEMENTS(MirelEngine::EventSystems::IPointerUpHandler)
    MIREL_IMPLEMENTS(IPressListener)

    // --- Dependencies, both required ---
    MIREL_FIELD(Ref<VehicleControlInput>, controls);
    MIREL_FIELD(Ref<LevelStateMachine>, levelHub);

    void OnPointerDown(Ref<MirelEngine::EventSystems::PointerEventData>) override { SetPressed(true); }
    void OnPointerUp(Ref<MirelEngine::EventSystems::PointerEventData>) override { SetPressed(false); }
    void OnPress() override { SetPressed(true); }
    void OnRelease() override { SetPressed(false); }
    MIREL_METHOD(OnPointerDown)
    MIREL_METHOD(OnPointerUp)
    MIREL_METHOD(OnPress)
    MIREL_METHOD(OnRelease)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)

private:
    void SetPressed(bool pressed);
};

} // namespace Game
