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
    // Parameters cross as keys and values, two arrays in the dictionary's order.
    TARNWELL_ANALYTICS_DECLARE_REPORTS(OVERRIDE)
    MIREL_METHOD(Settings)
    MIREL_METHOD(Initialize)
    TARNWELL_ANALYTICS_REGISTER_REPORTS()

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
