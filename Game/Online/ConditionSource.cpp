/*
 * Keeps the switch and works out the condition afresh on each question.
 */
#include "Game/Online/ConditionSource.h"

#include "Game/Online/Ads/AdScheduler.h"

namespace Game::Online
{

void ConditionSource::set_SwitchOn(bool value)
{
    // Setting the same value again must not refresh the dependants.
    if (value == switchOn)
        return;
    switchOn = value;
    NotifyChanged();
}

bool ConditionSource::IsActive(Ref<ConditionSource> source)
{
    if (source.IsNull() || !source->switchOn)
        return false;
    return AdScheduler::IsProviderReady(kAdKind);
}

} // namespace Game::Online
