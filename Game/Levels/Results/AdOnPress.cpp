#include "Game/Levels/Results/AdOnPress.h"

#include "Game/Online/AdScheduler.h"

namespace Game
{

void AdOnPress::OnClick()
{
    Online::AdScheduler::ShowAd(kAdType);
}

} // namespace Game
