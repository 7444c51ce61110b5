#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// Turns an awakening behaviour into an injected, enabled one: it disables it, runs its dependency
// set as an owned routine on a hidden persistent host (a disabled behaviour cannot run routines)
// and enables it once everything it waits for has completed. While a NestingCounter scope is open,
// injections and activations are collected and carried out when the outermost scope ends. All
// state is static. Main thread only.
namespace Tarnwell
{

class RoutineRunner;

using RoutineFinishedCallback = Mirel::ScriptRuntime::Delegate<void(Ref<RoutineRunner>)>;

struct NestingCounterToken
{
    MIREL_VALUE_TYPE(NestingCounterToken, "Tarnwell", "NestingCounterToken")
    MIREL_FIELD(bool, disposed);
    // Leaves the scope the first time; later calls do nothing.
    void Dispose();
    MIREL_METHOD(Dispose)
};

class NestingCounter final : public System::Object
{
    MIREL_CLASS(NestingCounter, System::Object, "Tarnwell", "NestingCounter")
    static constexpr const char* kUnmatchedExit = "NestingCounter.Exit without a matching Enter.";

    static NestingCounterToken Enter();
    // Leaves one scope; the outermost one carries out what waited for it. Without a scope open,
    // InvalidOperationException, and the depth stays 0.
    static void Exit();
    MIREL_METHOD(Enter)
    MIREL_METHOD(Exit)
};

class InjectionManager : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(InjectionManager, MirelEngine::MonoBehaviour, "Tarnwell", "InjectionManager")

    using ActivationList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    using ActivationPool = System::Collections::Generic::Stack<Ref<ActivationList>>;
    using InjectionList = System::Collections::Generic::List<Ref<IInjectable>>;
    using InjectionPool = System::Collections::Generic::Stack<Ref<InjectionList>>;
    static constexpr const char* kHostName = "InjectionManager";
    static constexpr int32_t kPoolCapacity = 128;
    static constexpr int32_t kListCapacity = 10;

    static void Register(Ref<IInjectable> behaviour);
    static void Inject(Ref<IInjectable> behaviour);
    static void PerformInjection(Ref<IInjectable> behaviour);
    static void OnInjectionFinished(Ref<RoutineRunner> routine);
    static void RunDisableIfEnabled(Ref<IInjectable> behaviour);
    static Ref<InjectionManager> GetHost() { return host; }
    static bool IsBatching() { return batchDepth > 0; }
    static int32_t GetBatchDepth() { return batchDepth; }
    static void ActivateDeferred(Ref<MirelEngine::GameObject> gameObject);
    // Calls back when the routine has finished: at once when it already has.
    static Ref<RoutineRunner> WhenFinished(Ref<RoutineRunner> routine, Ref<RoutineFinishedCallback> callback);
    // The same for any operation type: the handler stays subscribed, so an operation that tells its
    // listeners again once finished calls back again.
    template <class T>
    static Ref<T> WhenFinished(Ref<T> operation, Ref<Mirel::ScriptRuntime::Delegate<void(Ref<T>)>> callback)
    {
        Ref<IOperation> waited = Ref<IOperation>::FromObject(operation.GetObject());
        if (IsFinished(waited))
        {
            if (!callback.IsNull())
                callback->Invoke(operation);
            return operation;
        }
        waited->add_Finished(FinishedHandler::FromLambda([waited, callback](Ref<IOperation>) {
            if (!IsFinished(waited) || callback.IsNull())
                return;
            Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(waited.GetObject()));
            if (typed.IsNull())
                Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
            callback->Invoke(typed);
        }));
        return operation;
    }
    static bool IsCompleted(Ref<IOperation> operation) { return Tarnwell::IsCompleted(operation); }
    MIREL_METHOD(Register)
    MIREL_METHOD(Inject)
    MIREL_METHOD(PerformInjection)
    MIREL_METHOD(OnInjectionFinished)
    MIREL_METHOD(RunDisableIfEnabled)
    MIREL_METHOD(GetHost)
    MIREL_METHOD(IsBatching)
    MIREL_METHOD(ActivateDeferred)
    MIREL_METHOD_SIG(WhenFinished, Ref<RoutineRunner> (*)(Ref<RoutineRunner>, Ref<RoutineFinishedCallback>))
    MIREL_METHOD(IsCompleted)

    void OnDestroy();

    MIREL_STATIC_FIELD_F(bool, hostCreated, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<InjectionManager>, host, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, batchDepth, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ActivationPool>, activationListPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ActivationList>, pendingActivations, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<InjectionPool>, injectionListPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<InjectionList>, pendingInjections, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<RoutineFinishedCallback>, onInjectionFinished, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static void EnsureStatics();
    static void EnsureHost();
    static void Flush();
    friend class NestingCounter;
};

} // namespace Tarnwell
