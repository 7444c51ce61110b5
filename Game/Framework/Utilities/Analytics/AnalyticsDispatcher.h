#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// Analytics reports fanned out to every back end at once. Each back end is wrapped by a component
// implementing IAnalyticsSink; an AnalyticsDispatcher hands each report, arguments unchanged, to
// its sinks in order, while the one global switch is on. Its bucket labels turn counts into
// ranges ("19-22") for event parameters. Receipts pass through to the sinks as they are: nothing
// here logs or keeps one. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

using AnalyticsParameters = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

// The reports an analytics back end takes, written once: X(name, parameters, arguments) each. The
// sink interface, the dispatcher, the service and every sink declare, forward and register them
// from this list (TARNWELL_ANALYTICS_DECLARE_REPORTS, TARNWELL_ANALYTICS_REGISTER_REPORTS).
#define TARNWELL_ANALYTICS_REPORTS(X)                                                                                  \
    X(ReportNote, (Ref<System::String> text), (text))                                                                  \
    X(ReportError, (Ref<System::String> identifier, Ref<System::String> message), (identifier, message))               \
    X(ReportEvent, (Ref<System::String> eventName), (eventName))                                                       \
    X(ReportEventWithParameters, (Ref<System::String> eventName, Ref<AnalyticsParameters> parameters),                 \
      (eventName, parameters))                                                                                         \
    X(ReportAmountPurchase,                                                                                            \
      (int32_t amount, Ref<System::String> kind, float price, Ref<System::String> currency,                            \
       Ref<System::String> receipt),                                                                                   \
      (amount, kind, price, currency, receipt))                                                                        \
    X(ReportProductPurchase,                                                                                           \
      (Ref<System::String> product, float price, Ref<System::String> currency, Ref<System::String> receipt),           \
      (product, price, currency, receipt))                                                                             \
    X(ReportItemPurchase,                                                                                              \
      (Ref<System::String> item, int32_t value, Ref<System::String> currency, bool flag, int32_t count),               \
      (item, value, currency, flag, count))                                                                            \
    X(ReportCount, (int32_t number), (number))

// In a class body: every report declared, with what follows each declaration (`= 0`, `override`
// or nothing), and every report registered with the script runtime.
#define TARNWELL_ANALYTICS_DECLARE_REPORT_(name, parameters, arguments, ...) void name parameters __VA_ARGS__;
#define TARNWELL_ANALYTICS_PURE_REPORT_(name, parameters, arguments)                                                   \
    virtual TARNWELL_ANALYTICS_DECLARE_REPORT_(name, parameters, arguments, = 0)
#define TARNWELL_ANALYTICS_OVERRIDE_REPORT_(name, parameters, arguments)                                               \
    TARNWELL_ANALYTICS_DECLARE_REPORT_(name, parameters, arguments, override)
#define TARNWELL_ANALYTICS_PLAIN_REPORT_(name, parameters, arguments)                                                  \
    TARNWELL_ANALYTICS_DECLARE_REPORT_(name, parameters, arguments)
#define TARNWELL_ANALYTICS_REGISTER_REPORT_(name, parameters, arguments) MIREL_METHOD(name)
#define TARNWELL_ANALYTICS_DECLARE_REPORTS(kind) TARNWELL_ANALYTICS_REPORTS(TARNWELL_ANALYTICS_##kind##_REPORT_)
#define TARNWELL_ANALYTICS_REGISTER_REPORTS() TARNWELL_ANALYTICS_REPORTS(TARNWELL_ANALYTICS_REGISTER_REPORT_)

// One analytics back end. Identifiers, texts and receipts may be null.
class IAnalyticsSink
{
    MIREL_INTERFACE(IAnalyticsSink, "Tarnwell", "IAnalyticsSink")

    // The back end's own settings record, read by the online services' start-up.
    virtual Ref<System::Object> Settings() = 0;
    // Starts the back end; the identifier is the caller's, null when the analytics service starts it.
    virtual void Initialize(Ref<System::String> identifier) = 0;
    TARNWELL_ANALYTICS_DECLARE_REPORTS(PURE)
    MIREL_METHOD(Settings)
    MIREL_METHOD(Initialize)
    TARNWELL_ANALYTICS_REGISTER_REPORTS()

protected:
    ~IAnalyticsSink() = default;
};

using AnalyticsTextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
// The parameters as they cross to a back end's internal call: keys and values, two arrays in the
// dictionary's order; both null for none.
struct AnalyticsParameterArrays
{
    Ref<AnalyticsTextArray> keys;
    Ref<AnalyticsTextArray> values;
};
AnalyticsParameterArrays SplitParameters(Ref<AnalyticsParameters> parameters);

using AnalyticsSinkArray = Mirel::ScriptRuntime::ManagedArray<Ref<IAnalyticsSink>>;
using AnalyticsSinkAction = Mirel::ScriptRuntime::Delegate<void(Ref<IAnalyticsSink>)>;

// A report reaches the sinks in array order; a sink that throws stops it there, and the failure
// goes to the caller. A null sink raises NullReferenceException when a report reaches it.
class AnalyticsDispatcher final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnalyticsDispatcher, System::Object, "Tarnwell", "AnalyticsDispatcher")

    // Labels of values at or above the maximum start with this and end with the maximum; a
    // negative value's logarithmic label is kNegativeLabel.
    static constexpr const char* kAtOrAboveMaxPrefix = ">=";
    static constexpr const char* kNegativeLabel = "<0";

    // A copy of the sinks, in their order; null raises NullReferenceException.
    explicit AnalyticsDispatcher(Ref<AnalyticsSinkArray> sinks);

    MIREL_FIELD(Ref<AnalyticsSinkArray>, sinks);
    // Shared by every dispatcher: while it is off, no report reaches a sink.
    MIREL_STATIC_FIELD(bool, Enabled) = true;

    Ref<AnalyticsSinkArray> get_sinks() { return sinks; }
    void set_sinks(Ref<AnalyticsSinkArray> value) { sinks = value; }
    MIREL_METHOD(get_sinks)
    MIREL_METHOD(set_sinks)

    // Once per sink, in array order.
    void ForEachSink(Ref<AnalyticsSinkAction> action);
    MIREL_METHOD(ForEachSink)

    TARNWELL_ANALYTICS_DECLARE_REPORTS(PLAIN)
    TARNWELL_ANALYTICS_REGISTER_REPORTS()

    // Buckets of equal width on a logarithmic scale from 1 to max (single precision): the first
    // value of the value's bucket; 0 below 1, max at or above it.
    static int32_t LogBucketStart(int32_t value, int32_t max, int32_t buckets);
    // "lo-hi" for the value's bucket, "lo" when it holds one value.
    static Ref<System::String> LogBucketLabel(int32_t value, int32_t max, int32_t buckets);
    // Buckets of equal width from min to max, bounds rounded half to even.
    static int32_t LinearBucketStart(int32_t value, int32_t min, int32_t max, int32_t buckets);
    // As LogBucketLabel; below min "<" and min.
    static Ref<System::String> LinearBucketLabel(int32_t value, int32_t min, int32_t max, int32_t buckets);
    MIREL_METHOD(LogBucketStart)
    MIREL_METHOD(LogBucketLabel)
    MIREL_METHOD(LinearBucketStart)
    MIREL_METHOD(LinearBucketLabel)

    // The bounds both labels are made of: with upper, the start of the next bucket.
    static int32_t LogBucketBound(int32_t value, int32_t max, int32_t buckets, bool upper);
    static int32_t LinearBucketBound(int32_t value, int32_t min, int32_t max, int32_t buckets, bool upper);

private:
    template <class F>
    void Report(F call);
};

} // namespace Tarnwell
