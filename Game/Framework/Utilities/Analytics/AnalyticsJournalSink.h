#pragma once

#include "Game/Framework/Utilities/Analytics/AnalyticsDispatcher.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

// The analytics sink over the platform's stand-in back end: every operation goes, as it is, to the
// analytics sinks' journal through its internal call (one line per report, receipts redacted
// there), so the analytics service runs end to end on a desktop or headless. It keeps nothing and
// has no settings. Main thread.
namespace Tarnwell
{

class AnalyticsJournalSink final : public MirelEngine::MonoBehaviour, public IAnalyticsSink
{
    MIREL_CLASS(AnalyticsJournalSink, MirelEngine::MonoBehaviour, "Tarnwell", "AnalyticsJournalSink")
    MIREL_IMPLEMENTS(IAnalyticsSink)

    // Null: the stand-in has no settings record.
    Ref<System::Object> Settings() override { return nullptr; }
    void Initialize(Ref<System::String> identifier) override { s_Initialize(identifier.Get()); }
    void ReportNote(Ref<System::String> text) override { s_ReportNote(text.Get()); }
    void ReportError(Ref<System::String> identifier, Ref<System::String> message) override
    {
        s_ReportError(identifier.Get(), message.Get());
    }
    void ReportEvent(Ref<System::String> eventName) override { s_ReportEvent(eventName.Get()); }
    // Keys and values cross as two arrays in the dictionary's order.
    void ReportEventWithParameters(Ref<System::String> eventName, Ref<AnalyticsParameters> parameters) override;
    void ReportAmountPurchase(int32_t amount, Ref<System::String> kind, float price, Ref<System::String> currency,
                              Ref<System::String> receipt) override
    {
        s_ReportAmountPurchase(amount, kind.Get(), price, currency.Get(), receipt.Get());
    }
    void ReportProductPurchase(Ref<System::String> product, float price, Ref<System::String> currency,
                               Ref<System::String> receipt) override
    {
        s_ReportProductPurchase(product.Get(), price, currency.Get(), receipt.Get());
    }
    void ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency, bool flag,
                            int32_t count) override
    {
        s_ReportItemPurchase(item.Get(), value, currency.Get(), flag ? 1 : 0, count);
    }
    void ReportCount(int32_t number) override { s_ReportCount(number); }
    MIREL_METHOD(Settings)
    MIREL_METHOD(Initialize)
    MIREL_METHOD(ReportNote)
    MIREL_METHOD(ReportError)
    MIREL_METHOD(ReportEvent)
    MIREL_METHOD(ReportEventWithParameters)
    MIREL_METHOD(ReportAmountPurchase)
    MIREL_METHOD(ReportProductPurchase)
    MIREL_METHOD(ReportItemPurchase)
    MIREL_METHOD(ReportCount)

    MIREL_BOUND_MEMBER(s_Initialize, void(System::String*), "Mirel.Services.AnalyticsSink::Initialize(System.String)");
    MIREL_BOUND_MEMBER(s_ReportNote, void(System::String*), "Mirel.Services.AnalyticsSink::ReportNote(System.String)");
    MIREL_BOUND_MEMBER(s_ReportError, void(System::String*, System::String*),
                       "Mirel.Services.AnalyticsSink::ReportError(System.String,System.String)");
    MIREL_BOUND_MEMBER(s_ReportEvent, void(System::String*),
                       "Mirel.Services.AnalyticsSink::ReportEvent(System.String)");
    MIREL_BOUND_MEMBER(s_ReportEventWithParameters, void(System::String*, System::Array*, System::Array*),
                       "Mirel.Services.AnalyticsSink::ReportEventWithParameters(System.String,System.String[],"
                       "System.String[])");
    MIREL_BOUND_MEMBER(s_ReportAmountPurchase, void(int32_t, System::String*, float, System::String*, System::String*),
                       "Mirel.Services.AnalyticsSink::ReportAmountPurchase(System.Int32,System.String,System.Single,"
                       "System.String,System.String)");
    MIREL_BOUND_MEMBER(s_ReportProductPurchase, void(System::String*, float, System::String*, System::String*),
                       "Mirel.Services.AnalyticsSink::ReportProductPurchase(System.String,System.Single,System.String,"
                       "System.String)");
    MIREL_BOUND_MEMBER(s_ReportItemPurchase, void(System::String*, int32_t, System::String*, int32_t, int32_t),
                       "Mirel.Services.AnalyticsSink::ReportItemPurchase(System.String,System.Int32,System.String,"
                       "System.Boolean,System.Int32)");
    MIREL_BOUND_MEMBER(s_ReportCount, void(int32_t), "Mirel.Services.AnalyticsSink::ReportCount(System.Int32)");
};

} // namespace Tarnwell
