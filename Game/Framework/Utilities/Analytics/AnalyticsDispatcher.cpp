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

// Each report, arguments unchanged, to every sink.
#define TARNWELL_ANALYTICS_DISPATCH_REPORT_(name, parameters, arguments)                                               \
    void AnalyticsDispatcher::name parameters                                                                          \
    {                                                                                                                  \
        Report([=](Ref<IAnalyticsSink> sink) { sink->name arguments; });                                               \
    }
TARNWELL_ANALYTICS_REPORTS(TARNWELL_ANALYTICS_DISPATCH_REPORT_)
#undef TARNWELL_ANALYTICS_DISPATCH_REPORT_

AnalyticsParameterArrays SplitParameters(Ref<AnalyticsParameters> parameters)
{
    AnalyticsParameterArrays arrays;
    if (parameters.IsNull())
        return arrays;
    const int32_t count = parameters->Count();
    arrays.keys = AnalyticsTextArray::New(count);
    arrays.values = AnalyticsTextArray::New(count);
    int32_t at = 0;
    parameters->ForEach([&](const Ref<System::String>& key, const Ref<System::String>& value) {
        (*arrays.keys)[at] = key;
        (*arrays.values)[at] = value;
        ++at;
    });
    return arrays;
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
