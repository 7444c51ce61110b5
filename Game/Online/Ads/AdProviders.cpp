/*
 * Builds a new feature set per request, with interstitials switched on and the rest left at its
 * defaults.
 */
#include "Game/Online/Ads/AdProviders.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;

Ref<AdProviderFeatures> StandInAdProvider::GetFeatures()
{
    Ref<AdProviderFeatures> features = SR::New<AdProviderFeatures>();
    features->interstitials = true;
    return features;
}
} // namespace Game::Online
