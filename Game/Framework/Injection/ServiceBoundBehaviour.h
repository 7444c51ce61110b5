#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Component.h"

// Two bases that inject one required service each, found by type alone. ServiceBoundBehaviour has
// no other code; the UI's small behaviours derive from it with their service type.
// BehaviourVariantSelector picks one of six behaviour variants on its game object from the mode of
// an injected settings component: every variant there is disabled and the chosen one enabled. The
// concrete selector fixes the six variant types and the settings type, which offers get_Mode. Main
// thread only.
namespace Tarnwell
{

template <class TService>
class ServiceBoundBehaviour : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ServiceBoundBehaviour, InjectableBehaviour, "Tarnwell",
                                            "ServiceBoundBehaviour", TService)
    ServiceBoundBehaviour() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<TService>, service, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<TService> get_Service() { return service; }
    MIREL_METHOD(get_Service)

    Ref<DependencySet> DeclareDependencies() override
    {
        return Combine2(Empty(), Inject<TService>(Ref<InjectableBehaviour>(this), service, nullptr, false, true));
    }
    MIREL_METHOD(DeclareDependencies)
};

namespace VariantSelectorDetail
{
[[noreturn]] void ThrowModeOutOfRange(int32_t mode);
} // namespace VariantSelectorDetail

template <class TSettings, class TVariant>
class BehaviourVariantSelector : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(BehaviourVariantSelector, InjectableBehaviour, "Tarnwell",
                                            "BehaviourVariantSelector", TSettings, TVariant)
    static constexpr int32_t kVariantCount = 6;
    BehaviourVariantSelector() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<TSettings>, settings, Mirel::ScriptRuntime::kFieldPrivate);

    // The variant type of a mode from 0 to 5.
    virtual Ref<System::Type> VariantType(int32_t mode) = 0;
    MIREL_METHOD(VariantType)

    Ref<DependencySet> DeclareDependencies() override
    {
        return Combine2(Empty(), Inject<TSettings>(Ref<InjectableBehaviour>(this), settings, nullptr, false, true));
    }
    MIREL_METHOD(DeclareDependencies)

    // The variant of the settings' mode, the only one left enabled. A mode outside 0..5 raises
    // InvalidOperationException before anything changes; without a component of the chosen type
    // (or with one that is no behaviour) the variants are disabled and NullReferenceException
    // follows.
    Ref<TVariant> SelectVariant()
    {
        if (settings.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        const int32_t mode = settings->get_Mode();
        if (mode < 0 || mode >= kVariantCount)
            VariantSelectorDetail::ThrowModeOutOfRange(mode);
        Ref<MirelEngine::Component> chosen = GetComponent(VariantType(mode));
        Ref<MirelEngine::Component::ComponentArray> variants =
            GetComponents(Mirel::ScriptRuntime::TypeOf<TVariant>());
        for (int32_t i = 0; i < variants->GetLength(); ++i)
            if (Ref<MirelEngine::Behaviour> variant = Mirel::ScriptRuntime::RefCast<MirelEngine::Behaviour>((*variants)[i]);
                variant != nullptr)
                variant->set_enabled(false);
        Ref<TVariant> selected = Mirel::ScriptRuntime::RefCast<TVariant>(chosen);
        Ref<MirelEngine::Behaviour> behaviour = Mirel::ScriptRuntime::RefCast<MirelEngine::Behaviour>(chosen);
        if (selected == nullptr || behaviour == nullptr)
            Mirel::ScriptRuntime::ThrowNullReference();
        behaviour->set_enabled(true);
        return selected;
    }
    MIREL_METHOD(SelectVariant)
};

} // namespace Tarnwell
