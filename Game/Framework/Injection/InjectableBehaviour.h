#pragma once

#include "Game/Framework/Injection/NamedService.h"
#include "Game/Framework/Routines/Operation.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/Routines/SortedQueue.h"
#include "Game/Framework/Utilities/Diagnostics/MemberAttributes.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"

#include <algorithm>
#include <type_traits>

// The base of the game's components. A component declares its collaborators once, in
// DeclareDependencies, as a dependency set of one Inject<T> per field combined with its base's set;
// the injection manager keeps it disabled while they are found and waited for, then enables it.
// Its OnEnableEx and OnDependenciesChanged run then, and again (batched, in depth order) whenever
// an observed dependency changes. A set is the shared empty set or a pooled composite list that
// the injection routine's walk hands back, so combining allocates nothing once the pool is warm.
// The engine's enable, disable and destroy messages belong to the base: a derived class that
// declares one does not compile, and overrides the Ex hooks instead. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class IOptionalValue;
class PooledCompositeList;
class RoutineRunner;
class RoutineTask;

// A dependency set: anything enumerable.
using DependencySet = System::Object;

// What the injection manager calls on a behaviour.
class IInjectable
{
    MIREL_INTERFACE(IInjectable, "Tarnwell", "IInjectable")
    virtual void SetInjectionState(int32_t state, bool notify) = 0;
    virtual void RaiseInjectionStateChanged() = 0;
    virtual bool get_enabled() = 0;
    virtual void set_enabled(bool value) = 0;
    virtual bool IsEnableStepDone() = 0;
    virtual Ref<DependencySet> DeclareDependencies() = 0;
    virtual Ref<RoutineRunner> get_injectionRoutine() = 0;
    virtual void set_injectionRoutine(Ref<RoutineRunner> routine) = 0;
    virtual void RunEnableStep() = 0;
    virtual void RunDisableStep() = 0;
    MIREL_METHOD(SetInjectionState)
    MIREL_METHOD(RaiseInjectionStateChanged)
    MIREL_METHOD(get_enabled)
    MIREL_METHOD(set_enabled)
    MIREL_METHOD(IsEnableStepDone)
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(get_injectionRoutine)
    MIREL_METHOD(set_injectionRoutine)
    MIREL_METHOD(RunEnableStep)
    MIREL_METHOD(RunDisableStep)

protected:
    ~IInjectable() = default;
};

class InjectableBehaviour;
using ReleaseHandler = Mirel::ScriptRuntime::Delegate<void(Ref<InjectableBehaviour>)>;

class InjectableBehaviour : public MirelEngine::MonoBehaviour,
                            public IInjectable,
                            public IOperation,
                            public IObservableSource,
                            public INamedService
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InjectableBehaviour, MirelEngine::MonoBehaviour, "Tarnwell", "InjectableBehaviour")
    MIREL_IMPLEMENTS(IInjectable)
    MIREL_IMPLEMENTS(IOperation)
    MIREL_IMPLEMENTS(IObservableSource)
    MIREL_IMPLEMENTS(INamedService)
    InjectableBehaviour();

    using Set = Ref<DependencySet>;
    using SourceList = System::Collections::Generic::List<Ref<IObservableSource>>;
    using ChangeSet = System::Collections::Generic::HashSet<Ref<System::Object>>;
    using ChangeSetPool = System::Collections::Generic::Stack<Ref<ChangeSet>>;
    using StateListenerList = System::Collections::Generic::List<Ref<FinishedHandler>>;
    using StateListenerPool = System::Collections::Generic::Stack<Ref<StateListenerList>>;
    using ReleaseListenerList = System::Collections::Generic::List<Ref<ReleaseHandler>>;
    using ReleaseListenerPool = System::Collections::Generic::Stack<Ref<ReleaseListenerList>>;
    using ChangeListenerList = System::Collections::Generic::List<Ref<SourceChangedHandler>>;
    using RefreshCall = Mirel::ScriptRuntime::Delegate<void()>;

    // Dropped by ResetInjectName from class names that end with it.
    static constexpr const char* kClassNameSuffix = "Behavior";

    enum Flag : uint8_t
    {
        kEnableStepDone = 1,
        kFirstEnableDone = 2,
        kFullRefresh = 4,
        kStateAnnounced = 8,
    };

    MIREL_FIELD_F(bool, isSingleton, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Singletons are always injected first.\nIf this is a singleton other behaviours "
                                       "need not search up the hierarchy to find this service.\nSet this to true as a "
                                       "performance improvement if you are sure there will only be one object of "
                                       "this type.">) = false;
    MIREL_FIELD(Ref<System::String>, injectName);
    MIREL_FIELD_F(Ref<SourceList>, observedSources, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ChangeSet>, pendingChanges, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ChangeSet>, changesInProgress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ChangeSetPool>, changeSetPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SourceChangedHandler>, onSourceChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SortedQueueHandle, scheduledRefresh, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RefreshCall>, deferredRefresh, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReadFilterPredicate>, readFilter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, injectionState, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(Ref<StateListenerPool>, stateListenerListPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, flags, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<ReleaseListenerList>, releaseListeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateListenerList>, stateListeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ChangeListenerList>, changeListeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ReleaseListenerPool>, releaseListenerListPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RoutineRunner>, injectionRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, depth, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, version, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // The observed list as its readers see it; made with the list.
    MIREL_FIELD_F(Ref<SourceList>, observedSourcesView, Mirel::ScriptRuntime::kFieldPrivate);

    // --- Hooks of derived classes ---
    Ref<DependencySet> DeclareDependencies() override = 0;
    virtual void OnEnableEx() {}
    virtual void OnDisableEx() {}
    virtual void OnDestroyEx() {}
    virtual void OnDependenciesReleasing() {}
    virtual void OnDependenciesChanged() {}
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)
    MIREL_METHOD(OnDependenciesReleasing)
    MIREL_METHOD(OnDependenciesChanged)

    // Whether this behaviour counts as on for readers that ask: by default whether it is active and
    // enabled.
    virtual bool IsOn() { return get_isActiveAndEnabled(); }
    MIREL_METHOD(IsOn)

    // --- Engine messages. The three marked final are the base's own: a derived declaration of one
    // fails to compile, and their obsolete-notes name the hook to use instead. ---
    void Awake();
    void Start();
    virtual void OnEnable() final;
    virtual void OnDisable() final;
    virtual void OnDestroy() final;
    MIREL_METHOD_ATTRIBUTES(OnEnable, ObsoleteNote<"Use OnEnableEx!">)
    MIREL_METHOD_ATTRIBUTES(OnDisable, ObsoleteNote<"Use OnDisableEx!">)
    MIREL_METHOD_ATTRIBUTES(OnDestroy, ObsoleteNote<"UseOnDestroyEx!">)
    // The release step: release listeners hear it, then the disable step runs if it is due.
    void OnApplicationQuit();

    // --- IInjectable ---
    void SetInjectionState(int32_t state, bool notify) override;
    void RaiseInjectionStateChanged() override;
    bool get_enabled() override { return MonoBehaviour::get_enabled(); }
    void set_enabled(bool value) override { MonoBehaviour::set_enabled(value); }
    bool IsEnableStepDone() override { return HasFlags(kEnableStepDone); }
    Ref<RoutineRunner> get_injectionRoutine() override { return injectionRoutine; }
    void set_injectionRoutine(Ref<RoutineRunner> routine) override { injectionRoutine = routine; }
    void RunEnableStep() override;
    void RunDisableStep() override;
    MIREL_METHOD(SetInjectionState)
    MIREL_METHOD(RaiseInjectionStateChanged)
    MIREL_METHOD(get_enabled)
    MIREL_METHOD(set_enabled)
    MIREL_METHOD(IsEnableStepDone)
    MIREL_METHOD(get_injectionRoutine)
    MIREL_METHOD(set_injectionRoutine)
    MIREL_METHOD(RunEnableStep)
    MIREL_METHOD(RunDisableStep)

    // --- IOperation: the state is the injection state, Finished the state listeners ---
    void add_Finished(Ref<FinishedHandler> handler) override { AddStateListener(handler); }
    void remove_Finished(Ref<FinishedHandler> handler) override { RemoveStateListener(handler); }
    OperationState get_State() override { return static_cast<OperationState>(injectionState); }
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)

    // --- IObservableSource ---
    void Subscribe(Ref<SourceChangedHandler> handler) override { AddChangeListener(handler); }
    void Unsubscribe(Ref<SourceChangedHandler> handler) override { RemoveChangeListener(handler); }
    int32_t get_Version() override { return version; }
    MIREL_METHOD(Subscribe)
    MIREL_METHOD(Unsubscribe)
    MIREL_METHOD(get_Version)

    // The name named lookups find this service by.
    Ref<System::String> GetInjectName() override { return injectName; }
    MIREL_METHOD(GetInjectName)

    // --- Listeners ---
    void AddReleaseListener(Ref<ReleaseHandler> listener);
    void RemoveReleaseListener(Ref<ReleaseHandler> listener);
    void AddStateListener(Ref<FinishedHandler> listener);
    void RemoveStateListener(Ref<FinishedHandler> listener);
    void AddChangeListener(Ref<SourceChangedHandler> listener);
    bool RemoveChangeListener(Ref<SourceChangedHandler> listener);
    void NotifyChanged();
    Ref<RoutineRunner> NotifyChangedAt(float time);
    MIREL_METHOD(AddReleaseListener)
    MIREL_METHOD(RemoveReleaseListener)
    MIREL_METHOD(AddStateListener)
    MIREL_METHOD(RemoveStateListener)
    MIREL_METHOD(AddChangeListener)
    MIREL_METHOD(RemoveChangeListener)
    MIREL_METHOD(NotifyChanged)
    MIREL_METHOD(NotifyChangedAt)

    // --- State, depth, version, flags ---
    int32_t GetInjectionState() { return injectionState; }
    // Whether a dependency may be read: a live behaviour whose injection has completed. False for
    // none and for a destroyed one.
    static bool IsDependencyReady(Ref<InjectableBehaviour> dependency)
    {
        return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(dependency.Get())) &&
               dependency->injectionState == static_cast<int32_t>(OperationState::Completed);
    }
    MIREL_METHOD(IsDependencyReady)
    int32_t GetDepth() { return depth; }
    void SetDepth(int32_t value) { depth = value; }
    int32_t GetVersion() { return version; }
    void SetVersion(int32_t value) { version = value; }
    bool HasFlags(uint8_t mask) const { return (flags & mask) == mask; }
    void SetFlags(uint8_t mask, bool set)
    {
        flags = set ? static_cast<uint8_t>(flags | mask) : static_cast<uint8_t>(flags & ~mask);
    }
    uint8_t GetFlags() const { return flags; }
    Ref<SourceList> GetObservedSources() { return observedSourcesView; }
    bool HasScheduledRefresh() const { return !scheduledRefresh.Node.IsNull(); }
    MIREL_METHOD(GetInjectionState)
    MIREL_METHOD(GetDepth)
    MIREL_METHOD(SetDepth)
    MIREL_METHOD(GetVersion)
    MIREL_METHOD(SetVersion)

    // --- Change tracking ---
    // Takes the source's version into this one's (one more than it), telling dependants when asked.
    void UpdateVersionFrom(Ref<IObservableSource> source, bool notify);
    // True without an observed list, or when every observed optional value has a value.
    bool IsObservedValuesPresent();
    // Called by Inject<T> while this behaviour is being injected.
    void AddObservedSource(Ref<IObservableSource> source);
    MIREL_METHOD(UpdateVersionFrom)
    MIREL_METHOD(IsObservedValuesPresent)

    // For the two refresh hooks: whether the dependencies changed in the running pass. An optional
    // value without a value never did; under a full refresh every present one did. Arguments that
    // are all optional values also need their own HasChanged.
    template <class... T>
    bool DidChange(const Ref<T>&... dependencies)
    {
        if constexpr (sizeof...(T) > 0 && (std::is_base_of_v<IOptionalValue, T> && ...))
        {
            if (!(HasValue(static_cast<IOptionalValue*>(dependencies.Get())) && ...))
                return false;
            if (HasFlags(kFullRefresh))
                return true;
            return (ChangedValue(static_cast<IOptionalValue*>(dependencies.Get()), dependencies.GetObject()) || ...);
        }
        else
        {
            if (!(ObjectPresent(dependencies.GetObject()) && ...))
                return false;
            if (HasFlags(kFullRefresh))
                return true;
            return (InProgress(dependencies.GetObject()) || ...);
        }
    }

    // --- Owned routines ---
    Ref<RoutineRunner> StartOwnedRoutine(Ref<System::Object> routine);
    Ref<RoutineRunner> StartOwnedRoutine(Ref<System::Collections::IEnumerator> routine);
    MIREL_METHOD_(static_cast<Ref<RoutineRunner> (InjectableBehaviour::*)(Ref<System::Object>)>(
                      &InjectableBehaviour::StartOwnedRoutine),
                  Ref<RoutineRunner> (InjectableBehaviour::*)(Ref<System::Object>), StartOwnedRoutine)
    MIREL_METHOD_(static_cast<Ref<RoutineRunner> (InjectableBehaviour::*)(Ref<System::Collections::IEnumerator>)>(
                      &InjectableBehaviour::StartOwnedRoutine),
                  Ref<RoutineRunner> (InjectableBehaviour::*)(Ref<System::Collections::IEnumerator>), StartOwnedRoutine,
                  ObsoleteNote<"Return type should be IEnumerable">)
    static Ref<System::Collections::IEnumerator> WaitUntilInjected(Ref<InjectableBehaviour> behaviour);
    // Yields one frame at a time until the task's state is 2 or 3 (RoutineTask.cpp).
    static Ref<System::Collections::IEnumerator> WaitUntilTaskFinished(Ref<RoutineTask> task);

    // --- Editor and debugging aids ---
    void ResetInjectName();
    bool DebugPathContains(Ref<System::String> text);
    void DebugLog(Ref<System::Object> message);
    MIREL_METHOD_ATTRIBUTES(ResetInjectName, ContextMenuCommand<"Reset Inject Name">)
    MIREL_METHOD_ATTRIBUTES(DebugPathContains, ObsoleteNote<"Use only to debug.">)
    MIREL_METHOD_ATTRIBUTES(DebugLog, ObsoleteNote<"Use only to debug.">)

    // --- Dependency sets ---
    // The shared empty set: nothing to wait for.
    static Set Empty();
    // The set itself when it is a composite (or derives from one), else a new composite holding it.
    static Ref<PooledCompositeList> ToComposite(Set set);
    // Adds the element unless it is an empty-set sentinel or an optional value; null is added.
    static void AddTo(Ref<PooledCompositeList> composite, Ref<System::Object> element);
    // The composite while it holds anything; else it goes back to its pool and Empty is returned.
    static Set Finish(Ref<PooledCompositeList> composite);

    static Set Combine1(Set a);
    static Set Combine2(Set a, Set b);
    static Set Combine3(Set a, Set b, Set c);
    static Set Combine4(Set a, Set b, Set c, Set d);
    static Set Combine5(Set a, Set b, Set c, Set d, Set e);
    static Set Combine6(Set a, Set b, Set c, Set d, Set e, Set f);
    static Set Combine7(Set a, Set b, Set c, Set d, Set e, Set f, Set g);

    // Lets a routine yield a dependency set.
    static Ref<System::Object> AsRoutineStep(Set set) { return set; }
    // Lets a declaration pass an operation where a set is expected.
    static Set AsDependency(Ref<IOperation> operation);

    // --- Wait routines (defined in Game/Framework/Routines/DependencyWaits.h) ---
    // A new routine, not yet enumerated, that waits until this behaviour's lookup finds a T of the
    // name (a WaitForDependency<T>), or until that T has completed (a WaitForCompletion<T>).
    template <class T>
    auto AwaitDependency(Ref<System::String> name);
    template <class T>
    auto AwaitCompletion(Ref<System::String> name);

    // --- Lookup ---
    // The service of type T (by inject name or game-object name when a name is given), or null. A
    // found object that is not a T raises InvalidCastException.
    template <class T>
    static Ref<T> FindService(Ref<MirelEngine::Component> requester, Ref<System::String> name, bool fromParent)
    {
        Ref<System::Object> found = FindServiceObject(requester, Mirel::ScriptRuntime::TypeOf<T>(), name, fromParent);
        if (found.IsNull())
            return nullptr;
        Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(found);
        if (typed.IsNull())
            ThrowInvalidCast();
        return typed;
    }
    template <class T>
    static Ref<T> FindServiceStatic(Ref<MirelEngine::Component> requester, Ref<System::String> name)
    {
        return FindService<T>(requester, name, false);
    }
    // Finds and stores the service and returns what the set must wait for: a found behaviour
    // (whose injection this starts) or operation, else the shared completed operation.
    template <class T>
    static Set InjectWithFallback(Ref<InjectableBehaviour> requester, Ref<T>& field, Ref<System::String> name,
                                  bool fromParent)
    {
        field = FindService<T>(requester, name, fromParent);
        return WaitElementFor(requester, Ref<System::Object>(field.GetObject()));
    }
    // The same, observing what it found while the requester is being injected, and reporting a
    // missing required service with the requester's path.
    template <class T>
    static Set Inject(Ref<InjectableBehaviour> requester, Ref<T>& field, Ref<System::String> name = nullptr,
                      bool fromParent = false, bool required = true)
    {
        if (requester.IsNull())
            ThrowNullReference();
        Set element = InjectWithFallback<T>(requester, field, name, fromParent);
        AfterInject(requester, Ref<System::Object>(field.GetObject()), Mirel::ScriptRuntime::TypeOf<T>(), name,
                    required);
        return element;
    }
    template <class T>
    static Set Require(Ref<InjectableBehaviour> requester, Ref<System::String> name = nullptr)
    {
        Ref<T> local;
        return Inject<T>(requester, local, name, false, true);
    }

    // A new object of the class T, made with its one-argument constructor.
    template <class T, class Argument>
    static Ref<T> CreateInstance(Argument argument)
    {
        return Mirel::ScriptRuntime::New<T>(argument);
    }

    static Ref<System::Object> FindServiceObject(Ref<MirelEngine::Component> requester, Ref<System::Type> type,
                                                 Ref<System::String> name, bool fromParent);
    static Set WaitElementFor(Ref<InjectableBehaviour> requester, Ref<System::Object> found);
    static void AfterInject(Ref<InjectableBehaviour> requester, Ref<System::Object> found, Ref<System::Type> type,
                            Ref<System::String> name, bool required);
    [[noreturn]] static void ThrowInvalidCast();
    [[noreturn]] static void ThrowNullReference();

    // The refresh a change schedules, and the handler observed sources call.
    void RunDeferredRefresh();
    void OnSourceChanged(Ref<IObservableSource> source);
    bool PassesReadFilter(Ref<System::Object> value);

private:
    template <class... Elements>
    static Set Combine(Set first, const Elements&... elements);

    static bool HasValue(IOptionalValue* value);
    bool ChangedValue(IOptionalValue* value, System::Object* object);
    static bool ObjectPresent(System::Object* dependency);
    bool InProgress(System::Object* dependency);
    static Ref<ChangeSet> TakeChangeSet();
    static void ReturnChangeSet(Ref<ChangeSet> set);
    void CallStateListeners();
    void ReturnStateListeners();
    void RunFullRefresh();

    // The first observed sources as the change tracking uses them: each one's two interfaces,
    // found once per bound object (an interface reference casts at each use). An entry is valid
    // while the observed list still holds that object at its place and the object keeps its class.
    struct ObservedPart
    {
        System::Object* object = nullptr;
        Mirel::ScriptRuntime::RuntimeClass* klass = nullptr;
        IObservableSource* observable = nullptr;
        IOptionalValue* optional = nullptr;
    };
    static constexpr int32_t kTrackedSources = 4;
    // The place of the object among the tracked first observed sources, or -1.
    int32_t TrackedIndexOf(System::Object* object)
    {
        if (observedSources.IsNull() || object == nullptr)
            return -1;
        const int32_t count = std::min(observedSources->Count(), kTrackedSources);
        Ref<IObservableSource>* sources = observedSources->begin();
        for (int32_t i = 0; i < count; ++i)
            if (sources[i].GetObject() == object)
                return i;
        return -1;
    }
    // The entry of a tracked place (below kTrackedSources and the observed count).
    const ObservedPart& TrackedPart(int32_t index)
    {
        System::Object* object = observedSources->begin()[index].GetObject();
        ObservedPart& part = m_Tracked[index];
        if (part.object != object || object == nullptr || object->GetRuntimeClass() != part.klass) [[unlikely]]
            BindTrackedPart(part, object);
        return part;
    }
    static void BindTrackedPart(ObservedPart& part, System::Object* object);
    // True when it told the listeners of a bump.
    bool TakeVersionOf(IObservableSource* source, bool notify);
    void OnUntrackedSourceChanged(Ref<IObservableSource> source);
    // Records a change (by place when the place is not -1) and schedules the refresh.
    void AddPendingChange(System::Object* object, int32_t index);
    bool InTrackedBits(uint32_t bits, System::Object* object);

    // The running NotifyChanged walk, stepped back by removals during a call.
    NotifyWalk m_NotifyWalk;
    ObservedPart m_Tracked[kTrackedSources];
    // The changes of tracked sources, one bit per place: seen since the last deferred refresh,
    // and treated as changed by the running hooks. Changes of other sources go to the two sets.
    uint32_t m_PendingBits = 0;
    uint32_t m_InProgressBits = 0;
};

} // namespace Tarnwell
