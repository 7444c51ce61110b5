/*
 * Passes the button's press and the view's questions on to the ad scheduler and the platform,
 * keeping no state of its own.
 */
#include "Game/Online/MoreAppsButton.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "ScriptAPI/Core/Application.h"

namespace Game::Online
{
namespace ME = MirelEngine;

void MoreAppsButton::Press()
{
    AdScheduler::ShowMoreApps();
}

void MoreAppsButtonView::UpdateVisibility()
{
    const bool shown = IsInternetReachable() && AdsEnabled() && HasMoreApps();
    SetVisible(Tarnwell::OptionalBool::Of(shown));
}

bool MoreAppsButtonView::IsInternetReachable()
{
    // Anything but NotReachable counts as online, whatever the kind of connection.
    return ME::Application::get_internetReachability() != ME::NetworkReachability::NotReachable;
}

bool MoreAppsButtonView::AdsEnabled()
{
    return AdScheduler::AdsEnabled();
}

bool MoreAppsButtonView::HasMoreApps()
{
    return AdScheduler::HasMoreApps();
}

} // namespace Game::Online
