#pragma once

#include "Game/Framework/UI/InterfaceKindSource.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"

// Writes one of four fixed values under a fixed key once its services are injected, chosen from
// the user interface's kind and, for kind 0, the current level's check; nothing while the game
// flow's gate is closed. The gate and the level service belong to the level flow: a concrete
// setter names their types, which offer get_IsActive and CurrentLevelPassesCheck. Main thread only.
namespace Tarnwell
{

template <class TGate, class TLevels>
class KindKeyedValueSetter : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(KindKeyedValueSetter, InjectableBehaviour, "Tarnwell",
                                            "KindKeyedValueSetter", TGate, TLevels)
    static constexpr const char* KindKey = "InterfaceKind";
    static constexpr const char* KindValueA = "Standard";
    static constexpr const char* KindValueB = "Restricted";
    static constexpr const char* KindValueC = "Compact";
    static constexpr const char* KindValueD = "Wide";
    KindKeyedValueSetter() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<KeyedValues>, registry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TGate>, gate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TLevels>, levels, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<InterfaceKindSource>, kindSource, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the four services, then the value, written once.
    Ref<DependencySet> DeclareDependencies() override
    {
        Ref<System::Collections::IEnumerator> steps = Steps(Ref<KindKeyedValueSetter>(this));
        return Combine1(Set::FromObject(steps.GetObject()));
    }
    MIREL_METHOD(DeclareDependencies)

    // The value of a kind: null for a kind outside 0..3.
    static Ref<System::String> ValueFor(int32_t kind, bool levelPasses)
    {
        switch (kind)
        {
        case 0:
            return System::String::New(levelPasses ? KindValueA : KindValueB);
        case 1:
            return System::String::New(KindValueC);
        case 2:
            return System::String::New(KindValueB);
        case 3:
            return System::String::New(KindValueD);
        default:
            return nullptr;
        }
    }

private:
    static Ref<System::Collections::IEnumerator> Steps(Ref<KindKeyedValueSetter> self)
    {
        Ref<InjectableBehaviour> requester(self.Get());
        co_yield Combine5(Empty(), Inject<KeyedValues>(requester, self->registry), Inject<TGate>(requester, self->gate),
                          Inject<TLevels>(requester, self->levels),
                          Inject<InterfaceKindSource>(requester, self->kindSource));
        if (self->gate.IsNull() || self->kindSource.IsNull() || self->registry.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        if (!self->gate->get_IsActive())
            co_return;
        const int32_t kind = self->kindSource->get_Kind();
        if (kind < 0 || kind > 3)
            co_return;
        bool levelPasses = false;
        if (kind == 0)
        {
            if (self->levels.IsNull())
                Mirel::ScriptRuntime::ThrowNullReference();
            levelPasses = self->levels->CurrentLevelPassesCheck();
        }
        self->registry->SetValue(System::String::New(KindKey), ValueFor(kind, levelPasses));
    }
};

} // namespace Tarnwell
