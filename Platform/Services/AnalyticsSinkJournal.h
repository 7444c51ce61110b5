#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The stand-in for the analytics back ends: it sends nothing anywhere and answers nothing, it
// writes one journal line per report it is given (ServiceJournal.h), so that a test can see what
// the game reported, in order. Receipts are secrets: their values never reach the journal. A null
// text arrives here as an empty one. Any thread.
//
// Lines read, for example:
//   AnalyticsSink.ReportEventWithParameters(eventName="LevelDone", key="stars", value="3")
//   AnalyticsSink.ReportProductPurchase(product="bridge.pack", price="0.99", currency="EUR", receipt=[redacted])
namespace Mirel::Services
{
constexpr const char* kAnalyticsSinkServiceName = "AnalyticsSink";
// A report's parameters past this many are counted, not journalled: a line stays bounded.
constexpr size_t kMaxJournalledAnalyticsParameters = 32;

struct AnalyticsParameter
{
    std::string_view key;
    std::string_view value;
};

void JournalAnalyticsInitialize(std::string_view identifier);
void JournalAnalyticsNote(std::string_view text);
void JournalAnalyticsError(std::string_view identifier, std::string_view message);
void JournalAnalyticsEvent(std::string_view eventName);
void JournalAnalyticsEventWithParameters(std::string_view eventName, std::span<const AnalyticsParameter> parameters);
void JournalAnalyticsAmountPurchase(int32_t amount, std::string_view kind, float price, std::string_view currency,
                                    std::string_view receipt);
void JournalAnalyticsProductPurchase(std::string_view product, float price, std::string_view currency,
                                     std::string_view receipt);
void JournalAnalyticsItemPurchase(std::string_view item, int32_t value, std::string_view currency, bool flag,
                                  int32_t count);
void JournalAnalyticsCount(int32_t number);

// The analytics SDK's binding as the game's session back end speaks to it: a session started with
// its key (a secret: never journalled), events with their ordered parameters, plain or timed, and
// the end of a timed event. Lines read, for example:
//   AnalyticsSink.StartSession(key=[redacted])
//   AnalyticsSink.LogEvent(eventName="Purchase", timed="false", key="product", value="coins500")
void JournalAnalyticsSessionStart(std::string_view key);
void JournalAnalyticsSessionEvent(std::string_view eventName, std::span<const AnalyticsParameter> parameters,
                                  bool timed);
void JournalAnalyticsEndTimedEvent(std::string_view eventName);

// The analytics package with its event queue: its settings, its start with the two parts of its
// credential (secrets) and a build text, and its design, error and purchase events. An error
// event's text leaves as SanitizeAnalyticsText makes it (NativeAnalytics.h): bounded, without the
// home folder.
void JournalAnalyticsPackageSettings(bool flag, float sessionTimeout);
void JournalAnalyticsPackageInitialize(std::string_view keyA, std::string_view keyB, std::string_view build);
void JournalAnalyticsPackageDesignEvent(std::string_view eventName, std::string_view value);
void JournalAnalyticsPackageErrorEvent(int32_t severity, std::string_view message);
void JournalAnalyticsPackagePurchaseEvent(std::string_view item, std::string_view currency, int32_t amount,
                                          int32_t cart);
} // namespace Mirel::Services
