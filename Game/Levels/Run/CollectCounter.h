#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"

#include <cstdint>

// The run's count of collected items (the level's stars) and what they are worth: every way into
// Driving starts the count again at 0. The run evaluation reads the count and the value. Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CollectCounter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CollectCounter, Tarnwell::InjectableBehaviour, "Game", "CollectCounter")
    CollectCounter();

    MIREL_FIELD(int32_t, pointsPerItem) = 0;
    MIREL_FIELD(int32_t, count) = 0;
    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, resetCallback, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Count() const { return count; }
    void set_Count(int32_t value) { count = value; }
    int32_t get_PointsPerItem() const { return pointsPerItem; }
    // pointsPerItem × count.
    int32_t get_Value() const { return pointsPerItem * count; }
    // One more item; no notification.
    void Add() { ++count; }
    // count = 0, then the change listeners hear of it.
    void ResetCount();
    MIREL_METHOD(get_Count)
    MIREL_METHOD(set_Count)
    MIREL_METHOD(get_PointsPerItem)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(Add)
    MIREL_METHOD(ResetCount)

    // The level flow.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // While enabled: ResetCount on every way into Driving.
    void OnEnableEx() override;
    void RegisterReset();
    MIREL_METHOD(RegisterReset)
    void OnDisableEx() override;
};

} // namespace Game
