#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Online/AdProviderBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The landed provider kinds over the service stand-in, which journals what they are asked, and the
// game settings' choice between the two mediation providers. They have no advertising network
// behind them: the placement operations do nothing and nothing is ever ready. Main thread.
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

// The provider components that stand behind the provider kinds, over the service stand-in.
#define GAME_AD_PROVIDER(Name)                                                                                         \
    class Name final : public StandInAdProvider                                                                               \
    {                                                                                                                  \
        MIREL_CLASS(Name, StandInAdProvider, "Game.Online", #Name)                                                            \
        Ref<System::String> get_ProviderName() override { return Ref<System::String>(System::String::New(#Name)); }    \
        MIREL_METHOD(get_ProviderName)                                                                                 \
    };

// Kind 1.
GAME_AD_PROVIDER(NetworkAdProvider)
// Kind 4, by AdProviderSettings.
GAME_AD_PROVIDER(MediationAdProvider)
GAME_AD_PROVIDER(AlternateMediationAdProvider)
// Kind 5.
GAME_AD_PROVIDER(VideoAdProvider)
#undef GAME_AD_PROVIDER

// Kind 6: usable only with an application identifier.
class PromotionAdProvider final : public StandInAdProvider
{
    MIREL_CLASS(PromotionAdProvider, StandInAdProvider, "Game.Online", "PromotionAdProvider")

    MIREL_FIELD(Ref<System::String>, applicationId);

    Ref<System::String> get_ProviderName() override
    {
        return Ref<System::String>(System::String::New("PromotionAdProvider"));
    }
    MIREL_METHOD(get_ProviderName)
};

} // namespace Game::Online
