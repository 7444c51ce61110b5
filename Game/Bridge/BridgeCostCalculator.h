#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Math/Vector3.h"

// The run's cost book for what the vehicles destroy: a cost is booked only while the level drives,
// added to the running total, and announced with its place (scaled by the multiplier, for the
// floating labels) and as a plain amount. One per level scene. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using CostAtPositionHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>, int32_t, MirelEngine::Vector3)>;
using CostAtPositionEvent = Mirel::ScriptRuntime::Event<void(Ref<System::Object>, int32_t, MirelEngine::Vector3)>;
using CostAmountHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using CostAmountEvent = Mirel::ScriptRuntime::Event<void(int32_t)>;

class BridgeCostCalculator : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeCostCalculator, Tarnwell::InjectableBehaviour, "Game", "BridgeCostCalculator")
    BridgeCostCalculator() {}

    MIREL_FIELD(Ref<LevelStateMachine>, m_LevelState);
    MIREL_FIELD(float, m_CostMultiplier) = 1.0f;
    MIREL_FIELD(int32_t, m_DestructionCost) = 0;
    MIREL_FIELD_F(CostAtPositionEvent, CostAtPosition, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(CostAmountEvent, CostAdded, Mirel::ScriptRuntime::kFieldPrivate);

    void AddCostAtPositionHandler(Ref<CostAtPositionHandler> handler) { CostAtPosition += handler.Get(); }
    void RemoveCostAtPositionHandler(Ref<CostAtPositionHandler> handler) { CostAtPosition -= handler.Get(); }
    void AddCostHandler(Ref<CostAmountHandler> handler) { CostAdded += handler.Get(); }
    void RemoveCostHandler(Ref<CostAmountHandler> handler) { CostAdded -= handler.Get(); }
    MIREL_METHOD(AddCostAtPositionHandler)
    MIREL_METHOD(RemoveCostAtPositionHandler)
    MIREL_METHOD(AddCostHandler)
    MIREL_METHOD(RemoveCostHandler)

    int32_t get_DestructionCost() const { return m_DestructionCost; }
    MIREL_METHOD(get_DestructionCost)
    // Nothing outside driving.
    void AddDestructionCost(Ref<System::Object> source, int32_t amount, MirelEngine::Vector3 position);
    MIREL_METHOD(AddDestructionCost)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
