#pragma once

#include <string_view>

// The stand-ins of the advertising, push-notification and game-services back ends the game's
// online components start and configure. None of them shows, sends or signs in to anything here:
// each call is one line of the service journal (ServiceJournal.h), so that a test, or a developer at
// a desktop, sees what the game asked. Any thread.
namespace Mirel::Services
{
// "Advertising.Start()": the advertisement system is started.
void JournalAdvertisingStart();
// "Advertising.SwitchOff()": advertisements are off for this player.
void JournalAdvertisingSwitchOff();
// "Advertising.SetSuppressed(provider="...", suppressed="true|false")".
void JournalAdProviderSuppressed(std::string_view provider, bool suppressed);
// "Advertising.Refresh(provider="...")".
void JournalAdProviderRefresh(std::string_view provider);
// "PushNotifications.SetDisabled(disabled="true|false")": the facade's off switch.
void JournalPushDisabled(bool disabled);
// "PushNotifications.SetValue(name="...", value=[redacted])": the configured values are the back
// end's keys, so only their names are kept.
void JournalPushValue(std::string_view name, std::string_view value);
// "GameServices.SetImplementation(implementation="...")".
void JournalGameServicesImplementation(std::string_view implementation);
// "Store.<operation>(backend="...", product="...")": one call of an in-app store back end; with a
// secret (an in-app secret, a receipt, a token) "..., secret=[redacted]" follows, its value never
// kept.
void JournalStoreCall(std::string_view backend, std::string_view operation, std::string_view product);
void JournalStoreSecretCall(std::string_view backend, std::string_view operation, std::string_view product,
                            std::string_view secret);
} // namespace Mirel::Services
