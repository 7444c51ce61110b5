/*
 * Sets the profile's rating mark before opening the store page, so the mark is in place if that
 * call leaves the application.
 */
#include "Game/Levels/Startup/RateButton.h"

#include "Game/Online/StorePageLinks.h"

namespace Game
{

Ref<Tarnwell::DependencySet> RateButton::DeclareDependencies()
{
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<Persistence::PlayerProfile>(Ref<RateButton>(this), profile));
}

void RateButton::OnClick()
{
    profile->set_RatingDialogDone(1);
    Online::StorePageLinks::OpenRatePage();
}

} // namespace Game
