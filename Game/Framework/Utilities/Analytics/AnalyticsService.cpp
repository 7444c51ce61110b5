#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

void AnalyticsService::Awake()
{
    SingletonComponent<AnalyticsService>::Awake();
    registered = IsSingletonCandidate();
}

void AnalyticsService::Start()
{
    if (initializeAutomatically)
        Initialize();
}

void AnalyticsService::Initialize()
{
    Ref<AnalyticsService> self(this);
    if (!registered)
    {
        Singleton<AnalyticsService>::Register(self);
        registered = true;
    }

    Ref<MirelEngine::Component::ComponentArray> found = GetComponents(SR::TypeOf<IAnalyticsSink>());
    const int32_t count = found.IsNull() ? 0 : found->GetLength();
    Ref<AnalyticsSinkArray> candidates = AnalyticsSinkArray::New(count);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::Component> component = (*found)[i];
        Ref<MirelEngine::Behaviour> behaviour = SR::RefCast<MirelEngine::Behaviour>(component);
        if (behaviour.IsNull())
            SR::Raise<System::InvalidCastException>();
        if (behaviour->get_enabled())
            (*candidates)[kept++] = SR::RefCast<IAnalyticsSink>(component);
    }
    Ref<AnalyticsSinkArray> sinks = AnalyticsSinkArray::New(kept);
    for (int32_t i = 0; i < kept; ++i)
        (*sinks)[i] = (*candidates)[i];

    for (int32_t i = 0; i < kept; ++i)
        (*sinks)[i]->Initialize(nullptr);
    dispatcher = SR::New<AnalyticsDispatcher>(sinks);
}

void AnalyticsService::ReportNote(Ref<System::String> text)
{
    dispatcher->ReportNote(text);
}

void AnalyticsService::ReportError(Ref<System::String> identifier, Ref<System::String> message)
{
    dispatcher->ReportError(identifier, message);
}

void AnalyticsService::ReportEvent(Ref<System::String> eventName)
{
    dispatcher->ReportEvent(eventName);
}

void AnalyticsService::ReportEventWithParameters(Ref<System::String> eventName, Ref<AnalyticsParameters> parameters)
{
    dispatcher->ReportEventWithParameters(eventName, parameters);
}

void AnalyticsService::ReportAmountPurchase(int32_t amount, Ref<System::String> kind, float price,
                                            Ref<System::String> currency, Ref<System::String> receipt)
{
    dispatcher->ReportAmountPurchase(amount, kind, price, currency, receipt);
}

void AnalyticsService::ReportProductPurchase(Ref<System::String> product, float price, Ref<System::String> currency,
                                             Ref<System::String> receipt)
{
    dispatcher->ReportProductPurchase(product, price, currency, receipt);
}

void AnalyticsService::ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency,
                                          bool flag, int32_t count)
{
    dispatcher->ReportItemPurchase(item, value, currency, flag, count);
}

void AnalyticsService::ReportCount(int32_t number)
{
    dispatcher->ReportCount(number);
}
} // namespace Tarnwell
