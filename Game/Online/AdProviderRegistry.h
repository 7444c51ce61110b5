#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The advertisement registry: which provider component serves which advertisement type, the
// player's suppression state, and the start and switch-off of the advertisement system. The
// providers are components on the registry's object; the back end behind them is the service
// stand-in, which journals what they are asked. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// The base of every advertisement provider component: what the registry and the set-up ask of a
// provider, each call journalled under the provider's name.
class AdProvider : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AdProvider, MirelEngine::MonoBehaviour, "Game.Online", "AdProvider")

    MIREL_FIELD_F(bool, suppressed, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The name the journal knows the provider by.
    virtual Ref<System::String> get_ProviderName() = 0;
    MIREL_METHOD(get_ProviderName)

    bool get_Suppressed() { return suppressed; }
    void SetSuppressed(bool value);
    // Has the provider bring its state up to date with the back end.
    void Refresh();
    MIREL_METHOD(get_Suppressed)
    MIREL_METHOD(SetSuppressed)
    MIREL_METHOD(Refresh)

    MIREL_BOUND_MEMBER(s_SetSuppressed, void(System::String*, int32_t),
                       "Mirel.Services.Advertising::SetSuppressed(System.String,System.Boolean)");
    MIREL_BOUND_MEMBER(s_Refresh, void(System::String*), "Mirel.Services.Advertising::Refresh(System.String)");
};

class AdProviderRegistry : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdProviderRegistry, MirelEngine::MonoBehaviour, "Game.Online", "AdProviderRegistry")
    AdProviderRegistry();

    using ProviderList = System::Collections::Generic::List<Ref<AdProvider>>;

    // Types 0 ... 11 are kept by type; 12 and 13 in fields of their own.
    static constexpr int32_t kListedTypes = 12;
    static constexpr int32_t kFirstOwnType = 12;
    static constexpr int32_t kSecondOwnType = 13;

    MIREL_FIELD_F(Ref<ProviderList>, providers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdProvider>, firstOwnProvider, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AdProvider>, secondOwnProvider, Mirel::ScriptRuntime::kFieldPrivate);
    // Advertisements are suppressed for this player.
    MIREL_FIELD(bool, adsSuppressed) = false;

    // The component serves the type from now on. A component that is not a provider, and a type
    // outside 0 ... 13, are reported and register nothing; a null component registers nothing.
    void RegisterProvider(int32_t adType, Ref<MirelEngine::Component> component);
    // The provider serving the type, or null.
    Ref<AdProvider> GetProvider(int32_t adType);
    // Every provider serving one of the types 0 ... 11, each once, by its lowest type.
    Ref<ProviderList> GetRegisteredProviders();
    bool get_AdsSuppressed() { return adsSuppressed; }
    // Advertisements off for this player at the back end.
    void SwitchAdsOff();
    // Forgets every provider.
    void TearDown();
    MIREL_METHOD(RegisterProvider)
    MIREL_METHOD(GetProvider)
    MIREL_METHOD(GetRegisteredProviders)
    MIREL_METHOD(get_AdsSuppressed)
    MIREL_METHOD(SwitchAdsOff)
    MIREL_METHOD(TearDown)

    // Starts the advertisement system; it needs no registry.
    static void StartAdvertising() { s_Start(); }
    MIREL_METHOD(StartAdvertising)

    MIREL_BOUND_MEMBER(s_Start, void(), "Mirel.Services.Advertising::Start()");
    MIREL_BOUND_MEMBER(s_SwitchOff, void(), "Mirel.Services.Advertising::SwitchOff()");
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
    class Name final : public AdProvider                                                                               \
    {                                                                                                                  \
        MIREL_CLASS(Name, AdProvider, "Game.Online", #Name)                                                            \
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
class PromotionAdProvider final : public AdProvider
{
    MIREL_CLASS(PromotionAdProvider, AdProvider, "Game.Online", "PromotionAdProvider")

    MIREL_FIELD(Ref<System::String>, applicationId);

    Ref<System::String> get_ProviderName() override
    {
        return Ref<System::String>(System::String::New("PromotionAdProvider"));
    }
    MIREL_METHOD(get_ProviderName)
};

} // namespace Game::Online
