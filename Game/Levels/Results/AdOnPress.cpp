/*
 * Hands a press to the ad scheduler through a static call.
 */
#include "Game/Levels/Results/AdOnPress.h"

#include "Game/Online/Ads/AdScheduler.h"

namespace Game
{

void AdOnPress::OnClick()
{
    Online::AdScheduler::ShowAd(kAdType);
}

} // namespace Game
