#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Online/Ads/AdProviderBehaviour.h"
#include "Game/Online/Ads/AdProviderFacade.h"
#include "Game/Online/Ads/AdService.h"
#include "Game/Online/Ads/QueuedAdProvider.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The provider kinds the game's scheduler resolves its slots to, each known to the service journal
// by its own name: kind 1 the advertising SDK's provider, kind 4 the queued provider (one of two,
// by the game settings' AdProviderSettings), kind 5 the secondary network's provider and kind 6 the
// facade's provider. StandInAdProvider has no network at all: its placement operations do nothing
// and nothing is ever ready. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// A provider without a network of its own.
class StandInAdProvider : public AdProviderBehaviour
{
    MIREL_CLASS(StandInAdProvider, AdProviderBehaviour, "Game.Online", "StandInAdProvider")

    void CachePlacementInterstitial(Ref<System::String> placement) override { (void)placement; }
    void ShowPlacementInterstitial(Ref<System::String> placement) override { (void)placement; }
    bool HasPlacementInterstitial(Ref<System::String> placement) override
    {
        (void)placement;
        return false;
    }
    void OnSchedulerEnabled() override {}
    void OnSchedulerDisabled() override {}
    Ref<AdProviderFeatures> GetFeatures() override;
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(HasPlacementInterstitial)
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(GetFeatures)
};

// The game settings' choice between the two mediation providers of provider kind 4: the
// alternative one while useAlternateMediation is set.
class AdProviderSettings final : public Tarnwell::SingletonComponent<AdProviderSettings>
{
    MIREL_CLASS(AdProviderSettings, Tarnwell::SingletonComponent<AdProviderSettings>, "Game.Online",
                "AdProviderSettings")

    MIREL_FIELD(bool, useAlternateMediation) = false;
};

#define GAME_AD_PROVIDER(Name, Base)                                                                                   \
    class Name final : public Base                                                                                     \
    {                                                                                                                  \
        MIREL_CLASS(Name, Base, "Game.Online", #Name)                                                                  \
        Ref<System::String> get_ProviderName() override { return Ref<System::String>(System::String::New(#Name)); }    \
        MIREL_METHOD(get_ProviderName)                                                                                 \
    };

// Kind 1.
GAME_AD_PROVIDER(NetworkAdProvider, AdService)
// Kind 4, by AdProviderSettings.
GAME_AD_PROVIDER(MediationAdProvider, QueuedAdProvider)
GAME_AD_PROVIDER(AlternateMediationAdProvider, QueuedAdProvider)
// Kind 5.
GAME_AD_PROVIDER(VideoAdProvider, SecondaryAdProvider)
#undef GAME_AD_PROVIDER

// Kind 6: usable only with an application identifier.
class PromotionAdProvider final : public FacadeAdProvider
{
    MIREL_CLASS(PromotionAdProvider, FacadeAdProvider, "Game.Online", "PromotionAdProvider")

    MIREL_FIELD(Ref<System::String>, applicationId);

    Ref<System::String> get_ProviderName() override
    {
        return Ref<System::String>(System::String::New("PromotionAdProvider"));
    }
    MIREL_METHOD(get_ProviderName)
};

} // namespace Game::Online
