/*
 * Keeps one provider slot per advertisement type and answers lookups from those slots.
 * Registration checks the component before filling a slot, and a lookup tests it again, since it
 * can be destroyed in between. Suppressing, refreshing and switching off go to the bound service
 * members and leave the slots as they are.
 */
#include "Game/Online/AdProviderRegistry.h"

#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNotAProvider = "AdProviderRegistry: not an advertisement provider: ";
constexpr const char* kUnknownType = "AdProviderRegistry: no advertisement type ";

void LogError(const std::string& text, ME::Object* context)
{
    ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(text.c_str())), Ref<ME::Object>(context));
}
} // namespace

// --- AdProvider ---

void AdProvider::SetSuppressed(bool value)
{
    // Stored before the call, so get_Suppressed already gives the new value while the service
    // handles it.
    suppressed = value;
    s_SetSuppressed(get_ProviderName().Get(), value ? 1 : 0);
}

void AdProvider::Refresh()
{
    s_Refresh(get_ProviderName().Get());
}

// --- AdProviderRegistry ---

AdProviderRegistry::AdProviderRegistry()
{
    // Filled with nulls up front because slots are read and written by index, which needs the
    // element to exist.
    providers = ProviderList::New();
    for (int32_t i = 0; i < kListedTypes; ++i)
        providers->Add(nullptr);
}

void AdProviderRegistry::RegisterProvider(int32_t adType, Ref<ME::Component> component)
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(component.Get())))
        return;
    Ref<AdProvider> provider = SR::RefCast<AdProvider>(Ref<System::Object>(component.Get()));
    if (provider.IsNull())
    {
        LogError(std::string(kNotAProvider) + component->get_name()->ToUTF8(), this);
        return;
    }
    // Registering a type again replaces its provider. Type 12 equals kListedTypes, so it must not
    // reach the list, whose last index is 11.
    if (adType == kFirstOwnType)
        firstOwnProvider = provider;
    else if (adType == kSecondOwnType)
        secondOwnProvider = provider;
    else if (adType >= 0 && adType < kListedTypes)
        providers->set_Item(adType, provider);
    else
        LogError(std::string(kUnknownType) + std::to_string(adType), this);
}

Ref<AdProvider> AdProviderRegistry::GetProvider(int32_t adType)
{
    Ref<AdProvider> provider;
    if (adType == kFirstOwnType)
        provider = firstOwnProvider;
    else if (adType == kSecondOwnType)
        provider = secondOwnProvider;
    else if (adType >= 0 && adType < kListedTypes)
        provider = (*providers)[adType];
    // A destroyed component can still be a non-null reference; callers get a plain null for it, as
    // for an empty slot or an unknown type.
    return ME::EngineObjectIsAlive(Ref<ME::Object>(provider.Get())) ? provider : nullptr;
}

Ref<AdProviderRegistry::ProviderList> AdProviderRegistry::GetRegisteredProviders()
{
    Ref<ProviderList> distinct = ProviderList::New();
    for (int32_t type = 0; type < kListedTypes; ++type)
    {
        Ref<AdProvider> provider = GetProvider(type);
        if (provider.IsNull())
            continue;
        bool listed = false;
        // Compares identity: a provider serving types 0, 3 and 7 is added at 0 and skipped at 3
        // and 7.
        for (int32_t i = 0; i < distinct->Count() && !listed; ++i)
            listed = (*distinct)[i].Get() == provider.Get();
        if (!listed)
            distinct->Add(provider);
    }
    return distinct;
}

void AdProviderRegistry::SwitchAdsOff()
{
    s_SwitchOff();
}

void AdProviderRegistry::TearDown()
{
    // Nulls the entries instead of clearing the list, so its twelve slots remain and
    // RegisterProvider can fill them again.
    for (int32_t i = 0; i < kListedTypes; ++i)
        providers->set_Item(i, nullptr);
    firstOwnProvider = nullptr;
    secondOwnProvider = nullptr;
}
} // namespace Game::Online
