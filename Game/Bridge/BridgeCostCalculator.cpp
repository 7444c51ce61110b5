/*
 * Books a cost first and announces it afterwards, so a handler that reads get_DestructionCost
 * already sees the new total.
 */
#include "Game/Bridge/BridgeCostCalculator.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;

Ref<Tarnwell::DependencySet> BridgeCostCalculator::DeclareDependencies()
{
    return Combine2(Empty(), Inject<LevelStateMachine>(Ref<BridgeCostCalculator>(this), m_LevelState));
}

void BridgeCostCalculator::AddDestructionCost(Ref<System::Object> source, int32_t amount, ME::Vector3 position)
{
    if (!IsAlive(m_LevelState.Get()) || m_LevelState->GetState() != static_cast<int32_t>(LevelState::Driving))
        return;
    m_DestructionCost += amount;
    NotifyChanged();
    const float scaled = float(amount) * m_CostMultiplier;
    // The 2.0e9 bound keeps the rounded value within int32_t; NaN, infinity or larger products
    // show 0. Amount 5 at multiplier 0.5 gives 2.5, shown as 3.
    const int32_t shown = std::isfinite(scaled) && std::fabs(scaled) < 2.0e9f ? int32_t(std::lround(scaled)) : 0;
    CostAtPosition.Raise(source, shown, position);
    CostAdded.Raise(amount);
}

} // namespace Game
