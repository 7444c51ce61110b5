#pragma once

#include "Platform/Services/GameCenterStandIn.h"
#include "Platform/Services/GameKitStandIn.h"

#include <vector>

// The game's achievements as the service holds them for it (what the studio enters on the
// service's side, not the game's data): ids, points, and the titles and descriptions in each
// language the game has, English and German. The player installs them into the stand-ins at start,
// so that the achievements page and the completion banner name what was done. Every achievement is
// hidden until it has progress: the page lists what the player has earned.
namespace Mirel::Services
{
std::vector<GameKitDescription> AppAchievementDescriptions();
// The same for the game's achievements binding: id, points, hidden.
std::vector<GameCenterDescription> AppGameCenterDescriptions();
} // namespace Mirel::Services
