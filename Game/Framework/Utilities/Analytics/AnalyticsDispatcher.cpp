#include "Game/Framework/Utilities/Analytics/AnalyticsDispatcher.h"

#include <cmath>
#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The platform's float-to-integer conversion: toward zero, and the smallest Int32 for a value
// out of range or not a number (never undefined behaviour).
int32_t TruncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Int32 arithmetic that wraps, as the platform's unchecked arithmetic does.
int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The transcendental functions in double, rounded to single precision once.
float LogF(float x)
{
    return static_cast<float>(std::log(static_cast<double>(x)));
}
float ExpF(float x)
{
    return static_cast<float>(std::exp(static_cast<double>(x)));
}

// floor(d) for the lower bound; floor(d) + 1 for the upper, taken as ceiling(d) plus one when d is
// whole.
float BucketIndex(float d, bool upper)
{
    if (!upper)
        return std::floor(d);
    const float up = std::ceil(d);
    return up == d ? up + 1.0f : up;
}

Ref<System::String> Text(const std::string& text)
{
    return System::String::New(text.c_str(), text.size());
}

Ref<System::String> RangeLabel(int32_t lo, int32_t hi)
{
    if (lo >= hi)
        return Text(std::to_string(lo));
    return Text(std::to_string(lo) + "-" + std::to_string(hi));
}
} // namespace

AnalyticsDispatcher::AnalyticsDispatcher(Ref<AnalyticsSinkArray> source)
{
    const int32_t count = source->GetLength();
    sinks = AnalyticsSinkArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*sinks)[i] = (*source)[i];
}

void AnalyticsDispatcher::ForEachSink(Ref<AnalyticsSinkAction> action)
{
    // The array is read again at every step: a sink may replace it meanwhile.
    for (int32_t i = 0; i < sinks->GetLength(); ++i)
        action->Invoke((*sinks)[i]);
}

template <class F>
void AnalyticsDispatcher::Report(F call)
{
    if (!Enabled)
        return;
    ForEachSink(AnalyticsSinkAction::FromLambda(call));
}

void AnalyticsDispatcher::ReportNote(Ref<System::String> text)
{
    Report([text](Ref<IAnalyticsSink> sink) { sink->ReportNote(text); });
}

void AnalyticsDispatcher::ReportError(Ref<System::String> identifier, Ref<System::String> message)
{
    Report([identifier, message](Ref<IAnalyticsSink> sink) { sink->ReportError(identifier, message); });
}

void AnalyticsDispatcher::ReportEvent(Ref<System::String> eventName)
{
    Report([eventName](Ref<IAnalyticsSink> sink) { sink->ReportEvent(eventName); });
}

void AnalyticsDispatcher::ReportEventWithParameters(Ref<System::String> eventName, Ref<AnalyticsParameters> parameters)
{
    Report(
        [eventName, parameters](Ref<IAnalyticsSink> sink) { sink->ReportEventWithParameters(eventName, parameters); });
}

void AnalyticsDispatcher::ReportAmountPurchase(int32_t amount, Ref<System::String> kind, float price,
                                               Ref<System::String> currency, Ref<System::String> receipt)
{
    Report([amount, kind, price, currency, receipt](Ref<IAnalyticsSink> sink) {
        sink->ReportAmountPurchase(amount, kind, price, currency, receipt);
    });
}

void AnalyticsDispatcher::ReportProductPurchase(Ref<System::String> product, float price, Ref<System::String> currency,
                                                Ref<System::String> receipt)
{
    Report([product, price, currency, receipt](Ref<IAnalyticsSink> sink) {
        sink->ReportProductPurchase(product, price, currency, receipt);
    });
}

void AnalyticsDispatcher::ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency,
                                             bool flag, int32_t count)
{
    Report([item, value, currency, flag, count](Ref<IAnalyticsSink> sink) {
        sink->ReportItemPurchase(item, value, currency, flag, count);
    });
}

void AnalyticsDispatcher::ReportCount(int32_t number)
{
    Report([number](Ref<IAnalyticsSink> sink) { sink->ReportCount(number); });
}

int32_t AnalyticsDispatcher::LogBucketBound(int32_t value, int32_t max, int32_t buckets, bool upper)
{
    if (value >= max)
        return max;
    if (value < 1)
        return 0;
    const float c = LogF(static_cast<float>(max) * 0.999999f);
    const float d = static_cast<float>(buckets) * (LogF(static_cast<float>(value)) / c);
    const float k = BucketIndex(d, upper);
    return TruncateToInt32(std::ceil(ExpF(c * (k / static_cast<float>(buckets)))));
}

int32_t AnalyticsDispatcher::LinearBucketBound(int32_t value, int32_t min, int32_t max, int32_t buckets, bool upper)
{
    if (value > max)
        return max;
    if (value < min)
        return min;
    // Differences in 64 bits: a range wider than Int32 does not wrap.
    const float width = static_cast<float>(int64_t(max) - int64_t(min)) / static_cast<float>(buckets);
    const float e = static_cast<float>(int64_t(value) - int64_t(min)) / width;
    const float k = BucketIndex(e, upper);
    // Halves to even: the default rounding mode.
    return WrappingAdd(min, TruncateToInt32(std::nearbyint(width * k)));
}

int32_t AnalyticsDispatcher::LogBucketStart(int32_t value, int32_t max, int32_t buckets)
{
    return LogBucketBound(value, max, buckets, false);
}

Ref<System::String> AnalyticsDispatcher::LogBucketLabel(int32_t value, int32_t max, int32_t buckets)
{
    if (value >= max)
        return Text(kAtOrAboveMaxPrefix + std::to_string(max));
    if (value < 0)
        return Text(kNegativeLabel);
    return RangeLabel(LogBucketBound(value, max, buckets, false),
                      WrappingAdd(LogBucketBound(value, max, buckets, true), -1));
}

int32_t AnalyticsDispatcher::LinearBucketStart(int32_t value, int32_t min, int32_t max, int32_t buckets)
{
    return LinearBucketBound(value, min, max, buckets, false);
}

Ref<System::String> AnalyticsDispatcher::LinearBucketLabel(int32_t value, int32_t min, int32_t max, int32_t buckets)
{
    if (value >= max)
        return Text(kAtOrAboveMaxPrefix + std::to_string(max));
    if (value < min)
        return Text("<" + std::to_string(min));
    return RangeLabel(LinearBucketBound(value, min, max, buckets, false),
                      WrappingAdd(LinearBucketBound(value, min, max, buckets, true), -1));
}
} // namespace Tarnwell
