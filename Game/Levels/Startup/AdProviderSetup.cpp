/*
 * Turns the seven slot settings into provider components on the same object, registers them with
 * the scheduler by type, and keeps the player's ad-free state. RegisterProviders does the lookups
 * through ProviderFor, subscribes to the store and then reads the stored preference or the
 * profile; AfterEnable later passes the outcome on to the registered providers. The adsRemoved
 * flag links the two: SuppressAdsOnce sets it and RefreshProviders reads it. An unlock reported by
 * the store during play goes through SuppressAdsPermanently.
 */
#include "Game/Levels/Startup/AdProviderSetup.h"

#include "Game/Persistence/PlayerProfile.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Game/Online/Ads/AdProviderBehaviour.h"
#include "Game/Online/Ads/AdProviders.h"

#include <string>

namespace Game::Levels
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using AdProvider = Online::AdProviderBehaviour;
using System::String;

namespace
{
constexpr const char* kSuppressLine = "AdProviderSetup: advertisements suppressed for this player";
constexpr const char* kNoApplicationIdLine = "AdProviderSetup: the promotion provider has no application id";
constexpr const char* kUnsupportedPrefix = "AdProviderSetup: provider kind not supported: ";
constexpr int32_t kSharedTypes[] = {4, 5, 0, 1, 2, 3};

Ref<String> Text(const char* text)
{
    return Ref<String>(String::New(text));
}

bool IsLive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}

// Looks up the concrete type and returns it as the common base. A missing or destroyed component
// comes back as null, so callers need only test for null.
template <class T>
Ref<AdProvider> Sibling(ME::Component* self)
{
    Ref<T> found = self->GetComponent<T>();
    return IsLive(found.Get()) ? Ref<AdProvider>(found.Get()) : nullptr;
}

bool IsProfileAdFree()
{
    // Asked first so that the instance is not fetched when there is no profile; such a player
    // counts as not ad-free.
    if (!Persistence::PlayerProfile::Exists())
        return false;
    Ref<Persistence::PlayerProfile> profile = Persistence::PlayerProfile::get_Instance();
    return IsLive(profile.Get()) && profile->get_AdFree();
}
} // namespace

AdProviderSetup::AdProviderSetup()
{
    // Kept in a field so that the same handler object can be given to the store both to add and to
    // remove.
    onAdFreeUnlocked =
        Store::PurchaseHandler::Notification::Bind<&AdProviderSetup::OnAdFreeUnlocked>(Ref<AdProviderSetup>(this));
}

AdProviderSetup::Provider AdProviderSetup::ProviderFor(int32_t kind)
{
    switch (kind)
    {
    // An empty slot is a normal setting, so it gives null without the error that an unknown kind
    // logs.
    case 0:
        return nullptr;
    case 1:
        return Sibling<Online::NetworkAdProvider>(this);
    case 4:
    {
        // The settings are optional: without a live instance the plain mediation provider is
        // chosen.
        Ref<Online::AdProviderSettings> settings = Online::AdProviderSettings::get_InstanceIfExists();
        const bool alternate = IsLive(settings.Get()) && settings->useAlternateMediation;
        return alternate ? Sibling<Online::AlternateMediationAdProvider>(this)
                         : Sibling<Online::MediationAdProvider>(this);
    }
    case 5:
        return Sibling<Online::VideoAdProvider>(this);
    case 6:
    {
        Ref<Online::PromotionAdProvider> promotion = GetComponent<Online::PromotionAdProvider>();
        if (!IsLive(promotion.Get()))
            return nullptr;
        // Without an id the component is treated as absent, with a plain message and not an error,
        // so nothing is registered for it.
        if (String::IsNullOrEmpty(promotion->applicationId))
        {
            ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kNoApplicationIdLine)));
            return nullptr;
        }
        return Ref<AdProvider>(promotion.Get());
    }
    default:
    {
        // Kind 2, for example, logs the prefix followed by 2 and leaves its slot without a
        // provider.
        const std::string line = std::string(kUnsupportedPrefix) + std::to_string(kind);
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(line.c_str())), Ref<ME::Object>(this));
        return nullptr;
    }
    }
}

void AdProviderSetup::RegisterProviders()
{
    if (ME::Application::get_isEditor())
        return;
    const Provider a = ProviderFor(slotA);
    const Provider b = ProviderFor(slotB);
    const Provider c = ProviderFor(slotC);
    const Provider e = ProviderFor(slotE);
    const Provider d = ProviderFor(slotD);
    const Provider f = ProviderFor(slotF);
    const Provider g = ProviderFor(slotG);
    // With the default slots 1, 0 and 0, the network provider is registered for all six shared
    // types, and B and C are skipped.
    for (const Provider& shared : {a, b, c})
    {
        if (shared.IsNull())
            continue;
        for (const int32_t type : kSharedTypes)
            RegisterProvider(type, Ref<ME::Component>(shared.Get()));
    }
    // These types have one slot each. By default 11 and 10 go to the network provider, 12 to the
    // mediation provider and 13 to the promotion provider.
    const std::pair<int32_t, Provider> own[] = {{11, d}, {10, e}, {12, f}, {13, g}};
    for (const auto& [type, provider] : own)
        if (!provider.IsNull())
            RegisterProvider(type, Ref<ME::Component>(provider.Get()));
    // Once, however often the scheduler is enabled.
    Store::PurchaseHandler::remove_AdFreeUnlocked(onAdFreeUnlocked);
    Store::PurchaseHandler::add_AdFreeUnlocked(onAdFreeUnlocked);

    // A stored 1 is used up by one start: ads are suppressed and the value goes back to 0 below.
    // At the following start the profile decides, and an ad-free one stores 1 again.
    if (ME::PlayerPrefs::GetInt(Text(kAdFreeKey), 0) != 0)
        SuppressAdsOnce();
    else if (IsProfileAdFree())
    {
        SuppressAdsPermanently();
        // Leaves before the reset below, which would overwrite the 1 just stored.
        return;
    }
    ME::PlayerPrefs::SetInt(Text(kAdFreeKey), 0);
}

void AdProviderSetup::SuppressAdsOnce()
{
    // Keeps the log line to one per scheduler however many paths lead here.
    if (adsRemoved)
        return;
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kSuppressLine)));
    adsRemoved = true;
}

void AdProviderSetup::SuppressAdsPermanently()
{
    // This may return early when ads are already removed; the preference, the switch-off and the
    // banner are still dealt with.
    SuppressAdsOnce();
    ME::PlayerPrefs::SetInt(Text(kAdFreeKey), 1);
    s_SwitchOff();
    HideBanner();
}

void AdProviderSetup::AfterEnable()
{
    if (refreshEnabled)
        RefreshProviders();
}

void AdProviderSetup::RefreshProviders()
{
    const Provider a = ProviderFor(slotA);
    const Provider b = ProviderFor(slotB);
    const Provider c = ProviderFor(slotC);
    const Provider e = ProviderFor(slotE);
    const Provider d = ProviderFor(slotD);
    if (!refreshEnabled)
        return;
    if (!d.IsNull())
    {
        d->Refresh();
        d->CacheMoreApps();
    }
    Ref<ProviderList> registered = get_Providers();
    for (int32_t i = 0; registered.Get() != nullptr && i < registered->Count(); ++i)
    {
        AdProvider* provider = (*registered)[i].Get();
        const bool isE = provider == e.Get();
        const bool shared = provider == a.Get() || provider == b.Get() || provider == c.Get();
        if (!shared && !isE)
            continue;
        // Providers are matched by pointer, so one component can fill several slots. By default A
        // and E are both the network provider, which is therefore updated even while ads are
        // removed; a provider used only by A, B or C is then passed over.
        if (isE || !adsRemoved)
        {
            provider->SetSuppressed(adsRemoved);
            provider->CacheAll(adsRemoved);
        }
    }
}

void AdProviderSetup::OnDestroy()
{
    // The store's event is static and outlives this object, so a handler left there could be
    // called after the destruction.
    Store::PurchaseHandler::remove_AdFreeUnlocked(onAdFreeUnlocked);
    AdScheduler::OnDestroy();
}

void AdProviderSetup::OnAdFreeUnlocked()
{
    SuppressAdsPermanently();
}
} // namespace Game::Levels
