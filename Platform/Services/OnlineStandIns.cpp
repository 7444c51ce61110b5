/*
 * Translates advertising, push, game-services and store events into service-journal calls, one
 * entry per function. No state is kept here, so repeated calls with the same values journal again.
 * Flags are written as the words true and false.
 */
#include "Platform/Services/OnlineStandIns.h"

#include "Platform/Services/ServiceJournal.h"

namespace Mirel::Services
{
namespace
{
constexpr std::string_view kAdvertising = "Advertising";

std::string_view FlagText(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void JournalAdvertisingStart()
{
    JournalCall(kAdvertising, "Start", {});
}

void JournalAdvertisingSwitchOff()
{
    JournalCall(kAdvertising, "SwitchOff", {});
}

void JournalAdProviderSuppressed(std::string_view provider, bool suppressed)
{
    JournalCall(kAdvertising, "SetSuppressed", {{"provider", provider}, {"suppressed", FlagText(suppressed)}});
}

void JournalAdProviderRefresh(std::string_view provider)
{
    JournalCall(kAdvertising, "Refresh", {{"provider", provider}});
}

void JournalPushDisabled(bool disabled)
{
    JournalCall("PushNotifications", "SetDisabled", {{"disabled", FlagText(disabled)}});
}

void JournalPushValue(std::string_view name, std::string_view value)
{
    // The third member, true, marks the value field just as JournalStoreSecretCall marks its
    // secret; the name carries no such mark.
    JournalCall("PushNotifications", "SetValue", {{"name", name}, {"value", value, true}});
}

void JournalGameServicesImplementation(std::string_view implementation)
{
    JournalCall("GameServices", "SetImplementation", {{"implementation", implementation}});
}

void JournalStoreCall(std::string_view backend, std::string_view operation, std::string_view product)
{
    // The operation becomes the call name, not a field: operation "Buy" is journaled as the call
    // "Buy" of the service "Store", with backend and product as its fields.
    JournalCall("Store", operation, {{"backend", backend}, {"product", product}});
}

void JournalStoreSecretCall(std::string_view backend, std::string_view operation, std::string_view product,
                            std::string_view secret)
{
    JournalCall("Store", operation, {{"backend", backend}, {"product", product}, {"secret", secret, true}});
}
} // namespace Mirel::Services
