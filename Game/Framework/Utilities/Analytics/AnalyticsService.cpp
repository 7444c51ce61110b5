/*
 * Awake notes whether the singleton is registered, Start may call Initialize, and Initialize
 * builds the dispatcher that the report methods forward to. Initialize must therefore finish
 * before the first report. Calling it again gathers and initializes the sinks anew and replaces
 * the dispatcher.
 */
#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

void AnalyticsService::Awake()
{
    SingletonComponent<AnalyticsService>::Awake();
    // While this stays false, Initialize does the registration.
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
    // Sized as if every sink were enabled, then cut to fit: with three found and the second
    // disabled, kept ends at 2 and sinks holds the first and third.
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

    // The sinks start before the dispatcher is assigned, so if one raises, the field keeps its
    // earlier value, null on a first run.
    for (int32_t i = 0; i < kept; ++i)
        (*sinks)[i]->Initialize(nullptr);
    dispatcher = SR::New<AnalyticsDispatcher>(sinks);
}

// Each report, as it is, to the dispatcher.
#define TARNWELL_ANALYTICS_SERVICE_REPORT_(name, parameters, arguments)                                                \
    void AnalyticsService::name parameters                                                                             \
    {                                                                                                                  \
        dispatcher->name arguments;                                                                                    \
    }
// Expands the shared report list into forwarding method bodies.
TARNWELL_ANALYTICS_REPORTS(TARNWELL_ANALYTICS_SERVICE_REPORT_)
#undef TARNWELL_ANALYTICS_SERVICE_REPORT_
} // namespace Tarnwell
