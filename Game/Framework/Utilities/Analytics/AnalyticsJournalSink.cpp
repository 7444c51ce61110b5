#include "Game/Framework/Utilities/Analytics/AnalyticsJournalSink.h"

namespace Tarnwell
{
void AnalyticsJournalSink::ReportEventWithParameters(Ref<System::String> eventName, Ref<AnalyticsParameters> parameters)
{
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    Ref<TextArray> keys;
    Ref<TextArray> values;
    if (!parameters.IsNull())
    {
        const int32_t count = parameters->Count();
        keys = TextArray::New(count);
        values = TextArray::New(count);
        int32_t at = 0;
        parameters->ForEach([&](const Ref<System::String>& key, const Ref<System::String>& value) {
            (*keys)[at] = key;
            (*values)[at] = value;
            ++at;
        });
    }
    s_ReportEventWithParameters(eventName.Get(), keys.Get(), values.Get());
}
} // namespace Tarnwell
