#include "Platform/Services/AnalyticsSinkJournal.h"

#include "Platform/Services/NativeAnalytics.h"
#include "Platform/Services/ServiceJournal.h"

#include <charconv>
#include <string>
#include <vector>

namespace Mirel::Services
{
namespace
{
// Numbers in the shortest text that reads back to the same value.
template <class T>
std::string NumberText(T value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void JournalAnalyticsInitialize(std::string_view identifier)
{
    JournalCall(kAnalyticsSinkServiceName, "Initialize", {{"identifier", identifier}});
}

void JournalAnalyticsNote(std::string_view text)
{
    JournalCall(kAnalyticsSinkServiceName, "ReportNote", {{"text", text}});
}

void JournalAnalyticsError(std::string_view identifier, std::string_view message)
{
    JournalCall(kAnalyticsSinkServiceName, "ReportError", {{"identifier", identifier}, {"message", message}});
}

void JournalAnalyticsEvent(std::string_view eventName)
{
    JournalCall(kAnalyticsSinkServiceName, "ReportEvent", {{"eventName", eventName}});
}

void JournalAnalyticsEventWithParameters(std::string_view eventName, std::span<const AnalyticsParameter> parameters)
{
    const size_t shown =
        parameters.size() < kMaxJournalledAnalyticsParameters ? parameters.size() : kMaxJournalledAnalyticsParameters;
    std::vector<JournalArgument> arguments;
    arguments.reserve(2 + 2 * shown);
    arguments.push_back({"eventName", eventName});
    for (size_t i = 0; i < shown; ++i)
    {
        arguments.push_back({"key", parameters[i].key});
        arguments.push_back({"value", parameters[i].value});
    }
    const std::string omitted = NumberText(parameters.size() - shown);
    if (shown < parameters.size())
        arguments.push_back({"omitted", omitted});
    JournalCall(kAnalyticsSinkServiceName, "ReportEventWithParameters", arguments);
}

void JournalAnalyticsAmountPurchase(int32_t amount, std::string_view kind, float price, std::string_view currency,
                                    std::string_view receipt)
{
    JournalCall(kAnalyticsSinkServiceName, "ReportAmountPurchase",
                {{"amount", NumberText(amount)},
                 {"kind", kind},
                 {"price", NumberText(price)},
                 {"currency", currency},
                 {"receipt", receipt, true}});
}

void JournalAnalyticsProductPurchase(std::string_view product, float price, std::string_view currency,
                                     std::string_view receipt)
{
    JournalCall(
        kAnalyticsSinkServiceName, "ReportProductPurchase",
        {{"product", product}, {"price", NumberText(price)}, {"currency", currency}, {"receipt", receipt, true}});
}

void JournalAnalyticsItemPurchase(std::string_view item, int32_t value, std::string_view currency, bool flag,
                                  int32_t count)
{
    JournalCall(kAnalyticsSinkServiceName, "ReportItemPurchase",
                {{"item", item},
                 {"value", NumberText(value)},
                 {"currency", currency},
                 {"flag", BoolText(flag)},
                 {"count", NumberText(count)}});
}

void JournalAnalyticsCount(int32_t number)
{
    JournalCall(kAnalyticsSinkServiceName, "ReportCount", {{"number", NumberText(number)}});
}
void JournalAnalyticsSessionStart(std::string_view key)
{
    JournalCall(kAnalyticsSinkServiceName, "StartSession", {{"key", key, true}});
}

void JournalAnalyticsSessionEvent(std::string_view eventName, std::span<const AnalyticsParameter> parameters,
                                  bool timed)
{
    const size_t shown =
        parameters.size() < kMaxJournalledAnalyticsParameters ? parameters.size() : kMaxJournalledAnalyticsParameters;
    std::vector<JournalArgument> arguments;
    arguments.reserve(3 + 2 * shown);
    arguments.push_back({"eventName", eventName});
    arguments.push_back({"timed", BoolText(timed)});
    for (size_t i = 0; i < shown; ++i)
    {
        arguments.push_back({"key", parameters[i].key});
        arguments.push_back({"value", parameters[i].value});
    }
    const std::string omitted = NumberText(parameters.size() - shown);
    if (shown < parameters.size())
        arguments.push_back({"omitted", omitted});
    JournalCall(kAnalyticsSinkServiceName, "LogEvent", arguments);
}

void JournalAnalyticsEndTimedEvent(std::string_view eventName)
{
    JournalCall(kAnalyticsSinkServiceName, "EndTimedEvent", {{"eventName", eventName}});
}

void JournalAnalyticsPackageSettings(bool flag, float sessionTimeout)
{
    JournalCall(kAnalyticsSinkServiceName, "PackageSettings",
                {{"flag", BoolText(flag)}, {"sessionTimeout", NumberText(sessionTimeout)}});
}

void JournalAnalyticsPackageInitialize(std::string_view keyA, std::string_view keyB, std::string_view build)
{
    JournalCall(kAnalyticsSinkServiceName, "PackageInitialize",
                {{"keyA", keyA, true}, {"keyB", keyB, true}, {"build", build}});
}

void JournalAnalyticsPackageDesignEvent(std::string_view eventName, std::string_view value)
{
    JournalCall(kAnalyticsSinkServiceName, "PackageDesignEvent", {{"eventName", eventName}, {"value", value}});
}

void JournalAnalyticsPackageErrorEvent(int32_t severity, std::string_view message)
{
    const std::string text = SanitizeAnalyticsText(message);
    JournalCall(kAnalyticsSinkServiceName, "PackageErrorEvent", {{"severity", NumberText(severity)}, {"message", text}});
}

void JournalAnalyticsPackagePurchaseEvent(std::string_view item, std::string_view currency, int32_t amount,
                                          int32_t cart)
{
    JournalCall(kAnalyticsSinkServiceName, "PackagePurchaseEvent",
                {{"item", item}, {"currency", currency}, {"amount", NumberText(amount)}, {"cart", NumberText(cart)}});
}
} // namespace Mirel::Services
