#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

// The base of the components that act on a vehicle once per fixed step of it while the run is
// undecided: it sits on the vehicle's body object beside its VehicleBody, takes a further component
// of TComponent from that object for the derived class, and calls OnRunningStep after each of the
// vehicle's steps, then OnIntactStep unless the vehicle is wrecked; after the run's result it calls
// neither. OnSubscribed runs each time it starts listening to the vehicle. Main thread only.
namespace Game
{

namespace VehicleStepDetail
{
// "No VehicleBody beside <behaviour>", as an error with the behaviour as context.
void ReportMissingVehicle(Tarnwell::InjectableBehaviour* behaviour);
} // namespace VehicleStepDetail

template <class TComponent>
class VehicleStepBehaviour : public Tarnwell::InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(VehicleStepBehaviour, Tarnwell::InjectableBehaviour, "Game",
                                            "VehicleStepBehaviour", TComponent)
    VehicleStepBehaviour() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    MIREL_FIELD(Ref<TComponent>, vehicleComponent);
    MIREL_FIELD(Ref<StuntLedger>, stuntLedger);
    MIREL_FIELD(Ref<ScoreEvaluator>, scoreEvaluator);

    // --- Hooks of derived classes, in this order ---
    virtual void OnIntactStep() {}
    virtual void OnRunningStep() {}
    virtual void OnSubscribed() {}
    MIREL_METHOD(OnIntactStep)
    MIREL_METHOD(OnRunningStep)
    MIREL_METHOD(OnSubscribed)

    // Two steps: the stunt ledger and the score evaluator, then the vehicle and its component.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Ref<Tarnwell::DependencySet>(
            Mirel::ScriptRuntime::MakeEnumerable<&VehicleStepBehaviour::SetUpSteps>(Ref<VehicleStepBehaviour>(this))
                .GetObject());
    }
    MIREL_METHOD(DeclareDependencies)

    // The first step's set, for a derived declaration that combines its own with it.
    Ref<Tarnwell::DependencySet> DeclareStepDependencies()
    {
        Ref<InjectableBehaviour> self(this);
        return Combine2(Inject<StuntLedger>(self, stuntLedger), Inject<ScoreEvaluator>(self, scoreEvaluator));
    }
    // The second step: the vehicle of this object and its TComponent.
    void TakeVehicle()
    {
        vehicle = GetComponent<VehicleBody>();
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(vehicle.Get())))
        {
            vehicle = nullptr;
            vehicleComponent = nullptr;
            VehicleStepDetail::ReportMissingVehicle(this);
            return;
        }
        vehicleComponent = vehicle->template GetComponent<TComponent>();
    }
    MIREL_METHOD(TakeVehicle)

    void OnEnableEx() override
    {
        if (IsVehicleAlive())
            vehicle->add_FixedStepDone(StepHandler());
        OnSubscribed();
    }
    void OnDisableEx() override
    {
        if (IsVehicleAlive())
            vehicle->remove_FixedStepDone(StepHandler());
    }
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

    void OnVehicleStep()
    {
        if (scoreEvaluator->HasResult())
            return;
        OnRunningStep();
        if (!vehicle->IsWrecked())
            OnIntactStep();
    }
    MIREL_METHOD(OnVehicleStep)

private:
    static Ref<System::Collections::IEnumerator> SetUpSteps(Ref<VehicleStepBehaviour> behaviour)
    {
        co_yield AsRoutineStep(behaviour->DeclareStepDependencies());
        behaviour->TakeVehicle();
    }

    bool IsVehicleAlive() { return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(vehicle.Get())); }
    // Equal each time it is made: the removal finds the subscription by target and method.
    Ref<VehicleEventHandler> StepHandler()
    {
        return VehicleEventHandler::template Bind<&VehicleStepBehaviour::OnVehicleStep>(Ref<VehicleStepBehaviour>(this));
    }
};

} // namespace Game
