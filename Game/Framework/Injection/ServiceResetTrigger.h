#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// A button that resets an injected service: a click (or ResetService) tells the service to reset,
// which sets its counter back to 0 and tells its dependants. The service is the online services'
// rewarded-advertisement flow; a concrete trigger names its type, which offers Reset. Main thread
// only.
namespace Tarnwell
{

template <class TService>
class ServiceResetTrigger : public CachedComponentBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ServiceResetTrigger, CachedComponentBehaviour, "Tarnwell",
                                            "ServiceResetTrigger", TService)
    ServiceResetTrigger() {}

    MIREL_FIELD_F(Ref<TService>, service, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<DependencySet> DeclareDependencies() override
    {
        Set own = CachedComponentBehaviour::DeclareDependencies();
        return Combine2(own, Inject<TService>(Ref<InjectableBehaviour>(this), service, nullptr, false, true));
    }
    void OnClick() override { ResetService(); }
    // A missing service raises NullReferenceException (its lookup has reported it).
    void ResetService()
    {
        if (service.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        service->Reset();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(ResetService)
};

} // namespace Tarnwell
