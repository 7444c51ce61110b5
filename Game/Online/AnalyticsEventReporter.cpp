#include "Game/Online/AnalyticsEventReporter.h"

#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The running service with its dispatcher; null when there is none yet.
Ref<Tarnwell::AnalyticsService> RunningService()
{
    Ref<Tarnwell::AnalyticsService> service = Tarnwell::AnalyticsService::get_InstanceIfExists();
    if (service.IsNull() || service->get_dispatcher().IsNull())
        return nullptr;
    return service;
}

Ref<Tarnwell::AnalyticsParameters> ProductParameters(const Ref<System::String>& productId)
{
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    parameters->Set(Ref<System::String>(System::String::New(AnalyticsEventReporter::kProductKey)), productId);
    return parameters;
}
} // namespace

void AnalyticsEventReporter::ReportCurrencyPackPurchase(Ref<Game::CurrencyPackRecord> pack, float price)
{
    Ref<Tarnwell::AnalyticsService> service = RunningService();
    if (service.IsNull() || pack.IsNull())
        return;
    if (price > 0.0f && !System::String::IsNullOrEmpty(pack->CurrencyCode))
        service->ReportAmountPurchase(pack->Amount, System::String::New(kRevenueLabel), price, pack->CurrencyCode,
                                      nullptr);
    service->ReportEventWithParameters(System::String::New(kCurrencyPackEvent), ProductParameters(pack->ProductId));
}

void AnalyticsEventReporter::ReportUnlockPurchase(Ref<Game::UnlockRecord> unlock, float price)
{
    Ref<Tarnwell::AnalyticsService> service = RunningService();
    if (service.IsNull() || unlock.IsNull())
        return;
    if (price > 0.0f && !System::String::IsNullOrEmpty(unlock->CurrencyCode))
        service->ReportProductPurchase(unlock->ProductId, price, unlock->CurrencyCode, nullptr);
    service->ReportEventWithParameters(System::String::New(kUnlockEvent), ProductParameters(unlock->ProductId));
}

} // namespace Game::Online
