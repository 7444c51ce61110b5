/*
 * Each report is passed straight to the bound internal call of the same name, with managed
 * references unwrapped to the raw pointers its signature takes. Only the parameter dictionary and
 * the flag change form on the way.
 */
#include "Game/Framework/Utilities/Analytics/AnalyticsJournalSink.h"

namespace Tarnwell
{
void AnalyticsJournalSink::ReportNote(Ref<System::String> text)
{
    s_ReportNote(text.Get());
}

void AnalyticsJournalSink::ReportError(Ref<System::String> identifier, Ref<System::String> message)
{
    s_ReportError(identifier.Get(), message.Get());
}

void AnalyticsJournalSink::ReportEvent(Ref<System::String> eventName)
{
    s_ReportEvent(eventName.Get());
}

void AnalyticsJournalSink::ReportEventWithParameters(Ref<System::String> eventName, Ref<AnalyticsParameters> parameters)
{
    // The internal call takes two string arrays, not a dictionary, so the pairs are split first
    // and keys[i] belongs to values[i]. The local keeps both arrays referenced until the call
    // returns.
    const AnalyticsParameterArrays arrays = SplitParameters(parameters);
    s_ReportEventWithParameters(eventName.Get(), arrays.keys.Get(), arrays.values.Get());
}

void AnalyticsJournalSink::ReportAmountPurchase(int32_t amount, Ref<System::String> kind, float price,
                                                Ref<System::String> currency, Ref<System::String> receipt)
{
    s_ReportAmountPurchase(amount, kind.Get(), price, currency.Get(), receipt.Get());
}

void AnalyticsJournalSink::ReportProductPurchase(Ref<System::String> product, float price, Ref<System::String> currency,
                                                 Ref<System::String> receipt)
{
    s_ReportProductPurchase(product.Get(), price, currency.Get(), receipt.Get());
}

void AnalyticsJournalSink::ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency,
                                              bool flag, int32_t count)
{
    // The bound signature carries the managed Boolean as an int32_t, so true crosses as 1 and
    // false as 0.
    s_ReportItemPurchase(item.Get(), value, currency.Get(), flag ? 1 : 0, count);
}

void AnalyticsJournalSink::ReportCount(int32_t number)
{
    s_ReportCount(number);
}
} // namespace Tarnwell
