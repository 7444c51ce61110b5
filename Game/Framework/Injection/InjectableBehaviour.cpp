/*
 * Takes a component from registration through injection, enabling, change refreshes and teardown,
 * and supplies the helpers that look up its dependencies and combine them into a set to wait for.
 * Awake hands the behaviour to the injection manager, AfterInject fills the observed list while
 * the state is Running, and RunEnableStep does a full refresh and then subscribes to that list.
 * After that OnSourceChanged passes a source's version on at once, but only marks the change and
 * schedules one RunDeferredRefresh, which runs the releasing hook and then the changed hook. The
 * hooks learn what changed from the in-progress bits and set, and the static read filter rejects
 * those same values during release. State and release listener lists and change sets come from
 * static pools and go back cleared.
 */
#include "Game/Framework/Injection/InjectableBehaviour.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Routines/OperationCombinators.h"
#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>
#include <bit>
#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::Collections::IEnumerator;

namespace
{
// Starting size of the pool's storage, not a limit: nothing here refuses a push beyond it.
constexpr int32_t kChangeSetPoolCapacity = 512;
constexpr int32_t kReleaseListCapacity = 16;
constexpr int32_t kChangeListCapacity = 5;

// For a type T, a name N and a path P the pieces join as: Missing dependency T named N required by
// P, with N quoted. Without a name, the last piece follows T directly.
constexpr const char* kMissingPrefix = "Missing dependency ";
constexpr const char* kMissingName = " named ";
constexpr const char* kMissingMiddle = " required by ";
constexpr const char* kDebugSeparator = " | ";
constexpr const char* kDebugPathSeparator = " @ ";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

bool IsPlaying()
{
    return MirelEngine::Application::get_isPlaying();
}

// Restores the read filter however the hook ends.
struct ReadFilterScope
{
    // Captured at construction, so the scope has to be opened before the current filter is
    // replaced. The filter is static, shared by whatever hooks are running, and nested refreshes
    // unwind to the filter of the one around them.
    Ref<ReadFilterPredicate> saved = DependencyReadFilter::get_Current();
    ~ReadFilterScope() { DependencyReadFilter::set_Current(saved); }
};

// The object's optional-value part when its class implements the interface, found with one cast
// (a typed reference would cast again at each use).
IOptionalValue* OptionalPart(System::Object* object)
{
    // Null yields null, the same answer as an object without the interface; callers treat both as
    // having no value to be missing.
    if (object == nullptr ||
        !SR::RuntimeApiClassIsSubclassOf(object->GetRuntimeClass(), IOptionalValue::StaticClass(), true))
        return nullptr;
    return SR::RememberedDynamicCast<IOptionalValue>(object);
}

// Routine behind NotifyChangedAt. It takes the behaviour by reference because the body runs on
// after the call that made it has returned.
Ref<IEnumerator> NotifyWhenTimeReached(Ref<InjectableBehaviour> behaviour, float time)
{
    // The clock is read again after each wait, so a wait that ends early leads to another for the
    // remainder. With a target of 10 and a clock at 7.5 the first wait is 2.5 seconds; the max
    // keeps the duration from going negative.
    while (MirelEngine::Time::get_time() < time)
        co_yield Ref<System::Object>(
            SR::New<MirelEngine::WaitForSeconds>(std::max(0.0f, time - MirelEngine::Time::get_time())));
    // This yield happens even when the time had already passed, so listeners are not called during
    // the routine's first step.
    co_yield nullptr;
    behaviour->NotifyChanged();
}

// Ends on Completed alone. A null behaviour counts as not completed, so the routine goes on
// yielding for it.
Ref<IEnumerator> WaitForCompletion(Ref<InjectableBehaviour> behaviour)
{
    while (behaviour.IsNull() || behaviour->get_State() != OperationState::Completed)
        co_yield nullptr;
}
} // namespace

InjectableBehaviour::InjectableBehaviour()
{
    injectName = Text("");
    // Negative means not yet measured; Awake fills it in and OnDestroy puts it back.
    depth = -1;
    Ref<InjectableBehaviour> self(this);
    // The three delegates are bound once and kept, so the handler given to Unsubscribe is the same
    // object that was given to Subscribe, and scheduling a refresh or setting the filter makes no
    // new delegate.
    deferredRefresh = RefreshCall::Bind<&InjectableBehaviour::RunDeferredRefresh>(self);
    onSourceChanged = SourceChangedHandler::Bind<&InjectableBehaviour::OnSourceChanged>(self);
    readFilter = ReadFilterPredicate::Bind<&InjectableBehaviour::PassesReadFilter>(self);
}

// --- Engine messages ---

void InjectableBehaviour::Awake()
{
    if (!IsPlaying())
        return;
    // A depth that is already set, for instance through SetDepth, is kept. Otherwise the object
    // itself counts as one level: a root gets 1, its child 2, its grandchild 3. The refresh queue
    // receives this number with each scheduled refresh.
    if (depth < 0)
    {
        int32_t levels = 0;
        for (Ref<MirelEngine::Transform> t = get_transform(); !t.IsNull(); t = t->get_parent())
            ++levels;
        depth = levels;
    }
    InjectionManager::Register(Ref<IInjectable>::FromObject(this));
}

void InjectableBehaviour::Start()
{
    if (IsPlaying() && isSingleton)
        ServiceRegistry::RegisterSingleton(Ref<InjectableBehaviour>(this));
}

// The engine sends OnDisable when a behaviour is disabled inside its own Awake, before any
// OnEnable, and OnEnable again after an Awake that re-enabled it; each step runs only when it
// changes the behaviour's enabled state.
void InjectableBehaviour::OnEnable()
{
    if (!IsEnableStepDone())
        RunEnableStep();
}

void InjectableBehaviour::OnDisable()
{
    if (IsEnableStepDone())
        RunDisableStep();
}

// Runs the changed hook with every present dependency reported as changed, since DidChange looks
// at the flag before the recorded changes. The read filter is lifted because this may run inside
// another behaviour's releasing hook, whose filter would still be current.
void InjectableBehaviour::RunFullRefresh()
{
    ReadFilterScope filter;
    SetFlags(kFullRefresh, true);
    DependencyReadFilter::set_Current(nullptr);
    try
    {
        OnDependenciesChanged();
    }
    catch (...)
    {
        // A flag left set after a throw would make later deferred refreshes report unchanged
        // dependencies as changed.
        SetFlags(kFullRefresh, false);
        throw;
    }
    SetFlags(kFullRefresh, false);
}

void InjectableBehaviour::RunEnableStep()
{
    // Set before the hooks run: OnEnable then skips a second pass if it arrives meanwhile, and
    // readers of IsEnableStepDone already see true inside OnEnableEx.
    SetFlags(kEnableStepDone, true);
    if (!HasFlags(kFirstEnableDone))
    {
        SetFlags(kEnableStepDone | kFirstEnableDone, true);
        // On the first enable the version is raised above the observed ones without telling
        // listeners. With sources at 4 and 9 and this version at 0, it becomes 5 and then 10; in
        // the order 9, 4 it becomes 10 and stays there.
        if (!observedSourcesView.IsNull())
            for (int32_t i = 0; i < observedSourcesView->Count(); ++i)
                UpdateVersionFrom((*observedSourcesView)[i], false);
    }
    OnEnableEx();
    RunFullRefresh();
    // Subscribing comes after the full refresh, which has already covered the current values, so a
    // source that changes during the two hooks does not also schedule a refresh through this list.
    if (!observedSources.IsNull())
        for (int32_t i = 0; i < observedSources->Count(); ++i)
            if (Ref<IObservableSource> source = (*observedSources)[i]; !source.IsNull())
                source->Subscribe(onSourceChanged);
}

void InjectableBehaviour::RunDisableStep()
{
    // The queued refresh is dropped, but its recorded changes are not: they become the in-progress
    // changes of the releasing hook below.
    if (HasScheduledRefresh())
    {
        DeferredCallQueue::Cancel(scheduledRefresh);
        scheduledRefresh = SortedQueueHandle();
    }
    if (!observedSources.IsNull())
        for (int32_t i = 0; i < observedSources->Count(); ++i)
            if (Ref<IObservableSource> source = (*observedSources)[i]; !source.IsNull())
                source->Unsubscribe(onSourceChanged);
    {
        ReadFilterScope filter;
        // Moved rather than copied, so that the set has one owner and cleanUp returns it to the
        // pool once.
        changesInProgress = pendingChanges;
        pendingChanges = nullptr;
        m_InProgressBits = m_PendingBits;
        m_PendingBits = 0;
        // The hook must release everything it holds, so DidChange reports each present dependency
        // as changed. The read filter still rejects just those that really changed.
        SetFlags(kFullRefresh, true);
        DependencyReadFilter::set_Current(readFilter);
        auto cleanUp = [this] {
            SetFlags(kFullRefresh, false);
            m_InProgressBits = 0;
            if (!changesInProgress.IsNull())
            {
                ReturnChangeSet(changesInProgress);
                changesInProgress = nullptr;
            }
        };
        try
        {
            OnDependenciesReleasing();
        }
        catch (...)
        {
            cleanUp();
            throw;
        }
        cleanUp();
    }
    // Runs after the releasing hook, with the filter restored and the in-progress changes gone.
    // The enabled flag is cleared last, so both hooks still see the enable step as done.
    OnDisableEx();
    SetFlags(kEnableStepDone, false);
}

void InjectableBehaviour::OnDestroy()
{
    if (!IsPlaying())
        return;
    // Runs on the normal and the throwing path alike, so a failing hook cannot leave a destroyed
    // singleton registered. The pending bits go together with the list, because they name places
    // in it.
    auto cleanUp = [this] {
        if (!observedSources.IsNull())
            observedSources->Clear();
        m_PendingBits = 0;
        depth = -1;
        flags = 0;
        if (isSingleton)
            ServiceRegistry::UnregisterSingleton(Ref<InjectableBehaviour>(this));
    };
    try
    {
        // The local reference keeps the runner while Stop runs code that may change the field.
        if (Ref<RoutineRunner> routine = injectionRoutine; !routine.IsNull())
        {
            // Stopping completes the routine: the manager marks this Completed and enables it.
            routine->Stop();
            injectionRoutine = nullptr;
        }
        // Checked after the routine is stopped, because stopping can itself run the enable step,
        // which then needs its matching disable step.
        if (HasFlags(kEnableStepDone))
            InjectionManager::RunDisableIfEnabled(Ref<IInjectable>::FromObject(this));
        // A behaviour whose injection never began skips OnDestroyEx. Listeners are dropped before
        // the state goes back, and the reset is silent.
        if (injectionState != static_cast<int32_t>(OperationState::NotStarted))
        {
            OnDestroyEx();
            ReturnStateListeners();
            SetInjectionState(static_cast<int32_t>(OperationState::NotStarted), false);
        }
    }
    catch (...)
    {
        cleanUp();
        throw;
    }
    cleanUp();
}

void InjectableBehaviour::OnApplicationQuit()
{
    if (!IsPlaying())
        return;
    if (Ref<ReleaseListenerList> listeners = releaseListeners; !listeners.IsNull())
    {
        // Detached before the calls, so a listener that removes itself finds no list and cannot
        // shift the one being walked. A listener added meanwhile goes into another list and is not
        // called here.
        releaseListeners = nullptr;
        for (int32_t i = 0; i < listeners->Count(); ++i)
            (*listeners)[i]->Invoke(Ref<InjectableBehaviour>(this));
        listeners->Clear();
        if (releaseListenerListPool.IsNull())
            releaseListenerListPool = ReleaseListenerPool::New();
        releaseListenerListPool->Push(listeners);
    }
    InjectionManager::RunDisableIfEnabled(Ref<IInjectable>::FromObject(this));
}

// --- Injection state ---

void InjectableBehaviour::SetInjectionState(int32_t state, bool notify)
{
    if (state == injectionState)
        return;
    injectionState = state;
    SetFlags(kStateAnnounced, notify);
    if (notify)
        CallStateListeners();
}

void InjectableBehaviour::RaiseInjectionStateChanged()
{
    SetFlags(kStateAnnounced, true);
    CallStateListeners();
}

void InjectableBehaviour::CallStateListeners()
{
    if (stateListeners.IsNull())
        return;
    if (stateListenerListPool.IsNull())
        stateListenerListPool = StateListenerPool::New();
    // The walk uses a copy, so listeners may add or remove themselves during the calls. One
    // removed by an earlier listener is still called this time, and an added one waits for the
    // next change. A nested call takes a copy of its own, as this one is off the pool.
    Ref<StateListenerList> copy =
        stateListenerListPool->Count() > 0 ? stateListenerListPool->Pop() : StateListenerList::New();
    for (int32_t i = 0; i < stateListeners->Count(); ++i)
        copy->Add((*stateListeners)[i]);
    Ref<IOperation> self = Ref<IOperation>::FromObject(this);
    for (int32_t i = 0; i < copy->Count(); ++i)
    {
        try
        {
            (*copy)[i]->Invoke(self);
        }
        catch (const SR::ManagedException& raised)
        {
            // A managed exception is logged against this object and the walk goes on, so one
            // failing listener does not keep the state change from the others.
            MirelEngine::Debug::DebugLogExceptionWithContext(raised.GetException(), Ref<MirelEngine::Object>(this));
        }
    }
    copy->Clear();
    stateListenerListPool->Push(copy);
}

void InjectableBehaviour::ReturnStateListeners()
{
    if (stateListeners.IsNull())
        return;
    // Cleared before the push, since whoever pops the list next adds to it without clearing.
    stateListeners->Clear();
    if (stateListenerListPool.IsNull())
        stateListenerListPool = StateListenerPool::New();
    stateListenerListPool->Push(stateListeners);
    stateListeners = nullptr;
}

// --- Listeners ---

void InjectableBehaviour::AddReleaseListener(Ref<ReleaseHandler> listener)
{
    if (releaseListeners.IsNull())
    {
        if (!releaseListenerListPool.IsNull() && releaseListenerListPool->Count() > 0)
            releaseListeners = releaseListenerListPool->Pop();
        else
        {
            releaseListeners = ReleaseListenerList::New();
            releaseListeners->_items = ReleaseListenerList::Items::New(kReleaseListCapacity);
        }
    }
    releaseListeners->Add(listener);
}

void InjectableBehaviour::RemoveReleaseListener(Ref<ReleaseHandler> listener)
{
    if (releaseListeners.IsNull())
        return;
    // Compares by identity and removes the first match alone, so a listener added twice needs two
    // removals.
    for (int32_t i = 0; i < releaseListeners->Count(); ++i)
        if ((*releaseListeners)[i].Get() == listener.Get())
        {
            releaseListeners->RemoveAt(i);
            break;
        }
    // An emptied list goes back to the pool and the field becomes null, which the other listener
    // methods read as having no listeners.
    if (releaseListeners->Count() == 0)
    {
        if (releaseListenerListPool.IsNull())
            releaseListenerListPool = ReleaseListenerPool::New();
        releaseListenerListPool->Push(releaseListeners);
        releaseListeners = nullptr;
    }
}

void InjectableBehaviour::AddStateListener(Ref<FinishedHandler> listener)
{
    if (stateListeners.IsNull())
    {
        if (!stateListenerListPool.IsNull() && stateListenerListPool->Count() > 0)
            stateListeners = stateListenerListPool->Pop();
        else
            stateListeners = StateListenerList::New();
    }
    stateListeners->Add(listener);
}

void InjectableBehaviour::RemoveStateListener(Ref<FinishedHandler> listener)
{
    if (stateListeners.IsNull())
        return;
    for (int32_t i = 0; i < stateListeners->Count(); ++i)
        if ((*stateListeners)[i].Get() == listener.Get())
        {
            stateListeners->RemoveAt(i);
            break;
        }
    if (stateListeners->Count() == 0)
        ReturnStateListeners();
}

void InjectableBehaviour::AddChangeListener(Ref<SourceChangedHandler> listener)
{
    if (changeListeners.IsNull())
    {
        changeListeners = ChangeListenerList::New();
        changeListeners->_items = ChangeListenerList::Items::New(kChangeListCapacity);
    }
    changeListeners->Add(listener);
}

bool InjectableBehaviour::RemoveChangeListener(Ref<SourceChangedHandler> listener)
{
    // Removal goes through the walk object so that a NotifyChanged in progress can adjust its
    // position; removing straight from the list would make it skip a listener.
    return !changeListeners.IsNull() && m_NotifyWalk.Remove(*changeListeners, listener);
}

void InjectableBehaviour::NotifyChanged()
{
    if (!changeListeners.IsNull())
        m_NotifyWalk.Run(*changeListeners, Ref<IObservableSource>::FromObject(this));
}

Ref<RoutineRunner> InjectableBehaviour::NotifyChangedAt(float time)
{
    return StartOwnedRoutine(NotifyWhenTimeReached(Ref<InjectableBehaviour>(this), time));
}

// --- Change tracking ---

void InjectableBehaviour::UpdateVersionFrom(Ref<IObservableSource> source, bool notify)
{
    TakeVersionOf(source.IsNull() ? nullptr : source.Get(), notify);
}

// Keeps this version above that of its sources. At version 3, a source at 5 raises it to 6; a
// repeat from the same source at 5 changes nothing and tells nobody. The result says whether
// listeners were called, and so whether they may have changed this object's lists.
bool InjectableBehaviour::TakeVersionOf(IObservableSource* source, bool notify)
{
    if (source == nullptr)
        return false;
    const int32_t sourceVersion = source->get_Version();
    if (version > sourceVersion)
        return false;
    version = sourceVersion + 1;
    if (notify)
        NotifyChanged();
    return notify;
}

bool InjectableBehaviour::IsObservedValuesPresent()
{
    if (observedSources.IsNull())
        return true;
    const int32_t count = observedSources->Count();
    const int32_t tracked = std::min(count, kTrackedSources);
    const Ref<IObservableSource>* sources = observedSources->begin();
    // The first four places use their remembered interfaces and the later ones are cast on each
    // call: with six sources, places 0 to 3 go through the parts and 4 and 5 through OptionalPart.
    for (int32_t i = 0; i < tracked; ++i)
    {
        System::Object* object = sources[i].GetObject();
        ObservedPart& part = m_Tracked[i];
        // The class is compared as well as the address, so a remembered interface pointer is not
        // used on an object of another class found at the same address.
        if (part.object != object || object == nullptr || object->GetRuntimeClass() != part.klass) [[unlikely]]
            BindTrackedPart(part, object);
        if (part.optional != nullptr && !part.optional->get_HasValue())
            return false;
    }
    for (int32_t i = tracked; i < observedSources->Count(); ++i)
    {
        IOptionalValue* value = OptionalPart((*observedSources)[i].GetObject());
        if (value != nullptr && !value->get_HasValue())
            return false;
    }
    return true;
}

void InjectableBehaviour::BindTrackedPart(ObservedPart& part, System::Object* object)
{
    part.object = object;
    part.klass = object == nullptr ? nullptr : object->GetRuntimeClass();
    part.observable = SR::RememberedDynamicCast<IObservableSource>(object);
    part.optional = OptionalPart(object);
}

bool InjectableBehaviour::InTrackedBits(uint32_t bits, System::Object* object)
{
    if (bits == 0 || observedSources.IsNull())
        return false;
    const int32_t count = observedSources->Count();
    // Visits the set bits from the lowest, clearing one per round: 0101 gives place 0, then place
    // 2. A bit only names a place, so the object there is compared, and the count check covers a
    // list that has become shorter.
    for (; bits != 0; bits &= bits - 1)
    {
        const int32_t index = std::countr_zero(bits);
        if (index < count && (*observedSources)[index].GetObject() == object)
            return true;
    }
    return false;
}

void InjectableBehaviour::AddObservedSource(Ref<IObservableSource> source)
{
    if (observedSources.IsNull())
    {
        // Both fields refer to the same list, so sources added later show up in the view as well.
        observedSources = SourceList::New();
        observedSourcesView = observedSources;
    }
    observedSources->Add(source);
}

Ref<InjectableBehaviour::ChangeSet> InjectableBehaviour::TakeChangeSet()
{
    if (changeSetPool.IsNull())
    {
        changeSetPool = ChangeSetPool::New();
        changeSetPool->_array = ChangeSetPool::Items::New(kChangeSetPoolCapacity);
    }
    if (changeSetPool->Count() > 0)
        return changeSetPool->Pop();
    return ChangeSet::New();
}

void InjectableBehaviour::ReturnChangeSet(Ref<ChangeSet> set)
{
    if (set.IsNull())
        return;
    // Keeping the storage: the next use fills it again without allocating.
    set->ClearKeepingStorage();
    // Called just to create the pool; the set it returns is not used.
    if (changeSetPool.IsNull())
        TakeChangeSet();
    changeSetPool->Push(set);
}

// Handler given to the observed sources. It forwards the version at once, so dependants hear of
// the change now, while this behaviour's own hooks wait for the deferred refresh.
void InjectableBehaviour::OnSourceChanged(Ref<IObservableSource> source)
{
    // A disabled behaviour needs no record of the change, as its next enable step reports
    // everything as changed.
    if (!HasFlags(kEnableStepDone))
        return;
    System::Object* object = source.GetObject();
    // The place as the tracked parts remember it, confirmed in the list: a source's changes then
    // wait on the list's storage only to confirm, not to find, the place. Any place that holds the
    // source serves, as the change tracking compares the objects there.
    int32_t index = 0;
    // Searches the remembered parts, not the list. Reaching kTrackedSources means no part holds
    // the object.
    while (index < kTrackedSources && m_Tracked[index].object != object)
        ++index;
    if (index == kTrackedSources || object == nullptr || observedSources.IsNull() ||
        index >= observedSources->Count() || observedSources->begin()[index].GetObject() != object ||
        object->GetRuntimeClass() != m_Tracked[index].klass) [[unlikely]]
    {
        // The remembered place did not hold, so the list itself is searched. A negative result
        // means the source lies beyond the tracked places or has left the list.
        index = TrackedIndexOf(object);
        if (index < 0)
        {
            OnUntrackedSourceChanged(source);
            return;
        }
        // Binds the part of that place.
        TrackedPart(index);
    }
    // The version bump tells this behaviour's listeners, which may change the observed list.
    const bool told = TakeVersionOf(m_Tracked[index].observable, true);
    // Before injection has completed the version still travels on, but no refresh is scheduled.
    if (injectionState != static_cast<int32_t>(OperationState::Completed))
        return;
    // Needed only when listeners ran: they may have moved or removed the source, and its old bit
    // would then mark whatever now stands there.
    if (told && (index >= observedSources->Count() || observedSources->begin()[index].GetObject() != object))
        [[unlikely]]
    {
        AddPendingChange(object, TrackedIndexOf(object));
        return;
    }
    m_PendingBits |= 1u << index;
    // Further changes before the refresh runs add their bits to the same pass, so a burst leads to
    // one refresh.
    if (!HasScheduledRefresh())
        scheduledRefresh = DeferredCallQueue::ScheduleShared(deferredRefresh, 0, depth, version);
}

void InjectableBehaviour::OnUntrackedSourceChanged(Ref<IObservableSource> source)
{
    UpdateVersionFrom(source, true);
    if (injectionState != static_cast<int32_t>(OperationState::Completed))
        return;
    System::Object* object = source.GetObject();
    AddPendingChange(object, TrackedIndexOf(object));
}

void InjectableBehaviour::AddPendingChange(System::Object* object, int32_t index)
{
    if (index >= 0)
        m_PendingBits |= 1u << index;
    else
    {
        // The set is taken when a change without a tracked place first needs it; changes in the
        // first four places cost one bit each.
        if (pendingChanges.IsNull())
            pendingChanges = TakeChangeSet();
        pendingChanges->Add(Ref<System::Object>(object));
    }
    if (!HasScheduledRefresh())
        scheduledRefresh = DeferredCallQueue::ScheduleShared(deferredRefresh, 0, depth, version);
}

void InjectableBehaviour::RunDeferredRefresh()
{
    // The handle and the pending changes are cleared before the hooks run, so a change made by a
    // hook is recorded afresh and schedules another refresh, and is not lost with this one.
    scheduledRefresh = SortedQueueHandle();
    changesInProgress = pendingChanges;
    pendingChanges = nullptr;
    m_InProgressBits = m_PendingBits;
    m_PendingBits = 0;
    // Emptying the in-progress changes ends the pass for DidChange. Without it, later calls would
    // still report these dependencies as changed.
    auto cleanUp = [this] {
        m_InProgressBits = 0;
        if (!changesInProgress.IsNull())
            ReturnChangeSet(changesInProgress);
        changesInProgress = nullptr;
    };
    ReadFilterScope filter;
    try
    {
        // The releasing hook runs under the filter that rejects changed values, and the changed
        // hook runs without it, so it can take up the new ones. DidChange gives both hooks the
        // same set of changes.
        DependencyReadFilter::set_Current(readFilter);
        OnDependenciesReleasing();
        DependencyReadFilter::set_Current(nullptr);
        OnDependenciesChanged();
    }
    catch (...)
    {
        cleanUp();
        throw;
    }
    cleanUp();
}

bool InjectableBehaviour::PassesReadFilter(Ref<System::Object> value)
{
    return !InProgress(value.GetObject());
}

bool InjectableBehaviour::HasValue(IOptionalValue* value)
{
    return value != nullptr && value->get_HasValue();
}

bool InjectableBehaviour::ChangedValue(IOptionalValue* value, System::Object* object)
{
    // Reads the value without a null check: DidChange has passed it through HasValue first.
    return InProgress(object) && value->get_HasChanged();
}

bool InjectableBehaviour::ObjectPresent(System::Object* dependency)
{
    IOptionalValue* value = OptionalPart(dependency);
    // Null and objects that are not optional values count as present; only an optional value can
    // be absent.
    return value == nullptr || value->get_HasValue();
}

bool InjectableBehaviour::InProgress(System::Object* dependency)
{
    // A change is recorded in one of two places, as a bit or in the set, so both are asked. The
    // bits come first, as they need no hash lookup.
    return InTrackedBits(m_InProgressBits, dependency) ||
           (!changesInProgress.IsNull() && changesInProgress->Contains(Ref<System::Object>(dependency)));
}

// --- Owned routines ---

Ref<RoutineRunner> InjectableBehaviour::StartOwnedRoutine(Ref<System::Object> routine)
{
    // A behaviour being injected is disabled and cannot carry routines: the manager's host does.
    Ref<MirelEngine::MonoBehaviour> routineHost;
    if (injectionState == static_cast<int32_t>(OperationState::Running))
        routineHost = InjectionManager::GetHost();
    return RoutineRunner::Start(Ref<MirelEngine::Object>(this), routine, routineHost);
}

Ref<RoutineRunner> InjectableBehaviour::StartOwnedRoutine(Ref<IEnumerator> routine)
{
    Ref<MirelEngine::MonoBehaviour> routineHost;
    if (injectionState == static_cast<int32_t>(OperationState::Running))
        routineHost = InjectionManager::GetHost();
    return RoutineRunner::Start(Ref<MirelEngine::Object>(this), routine, routineHost);
}

Ref<IEnumerator> InjectableBehaviour::WaitUntilInjected(Ref<InjectableBehaviour> behaviour)
{
    return WaitForCompletion(behaviour);
}

// --- Editor and debugging aids ---

void InjectableBehaviour::ResetInjectName()
{
    Ref<System::String> name = GetType()->get_Name();
    const int32_t suffixLength = static_cast<int32_t>(std::char_traits<char>::length(kClassNameSuffix));
    // The suffix has 8 characters, so DoorBehavior gives 12 - 8 = 4 and becomes Door.
    // DoorBehaviour does not end with it and is kept whole.
    if (name->get_Length() >= suffixLength && name->EndsWith(Text(kClassNameSuffix)))
        name = name->Substring(0, name->get_Length() - suffixLength);
    injectName = name;
}

bool InjectableBehaviour::DebugPathContains(Ref<System::String> text)
{
    return StringHelpers::DescribeObject(Ref<MirelEngine::Component>(this))->Contains(text);
}

void InjectableBehaviour::DebugLog(Ref<System::Object> message)
{
    if (message.IsNull())
        return;
    Ref<System::String> frame = Text(std::to_string(MirelEngine::Time::get_frameCount()).c_str());
    // The parts form one line of frame number, message and object description, as in 120 | text @
    // description.
    auto* parts = System::String::TextArray::New(5);
    (*parts)[0] = frame;
    (*parts)[1] = Text(kDebugSeparator);
    (*parts)[2] = message->ToString();
    (*parts)[3] = Text(kDebugPathSeparator);
    (*parts)[4] = StringHelpers::DescribeObject(Ref<MirelEngine::Component>(this));
    MirelEngine::Debug::DebugLogWarningWithContext(
        Ref<System::Object>(System::String::Concat(Ref<System::String::TextArray>(parts)).Get()),
        Ref<MirelEngine::Object>(this));
}

// --- Lookup ---

Ref<System::Object> InjectableBehaviour::FindServiceObject(Ref<MirelEngine::Component> requester,
                                                           Ref<System::Type> type, Ref<System::String> name,
                                                           bool fromParent)
{
    return ServiceRegistry::Find(requester, type, name, fromParent);
}

InjectableBehaviour::Set InjectableBehaviour::WaitElementFor(Ref<InjectableBehaviour> requester,
                                                             Ref<System::Object> found)
{
    // A behaviour that finds itself is not waited for, since its injection could then never
    // finish. That case, a null and an object that is neither injectable nor an operation all give
    // the completed operation.
    if (!found.IsNull() && found.GetObject() != requester.GetObject())
    {
        // Tested before IOperation because a behaviour is both, and its injection has to be
        // started before waiting on it can end.
        if (Ref<IInjectable> injectable = SR::RefCast<IInjectable>(found); !injectable.IsNull())
        {
            InjectionManager::Inject(injectable);
            return found;
        }
        if (!SR::RefCast<IOperation>(found).IsNull())
            return found;
    }
    return Set(ManualOperation::get_Done().GetObject());
}

void InjectableBehaviour::AfterInject(Ref<InjectableBehaviour> requester, Ref<System::Object> found,
                                      Ref<System::Type> type, Ref<System::String> name, bool required)
{
    if (!found.IsNull())
    {
        // Lookups outside injection are not observed, so the observed list holds just what was
        // found while Running.
        if (requester->injectionState == static_cast<int32_t>(OperationState::Running))
            if (Ref<IObservableSource> source = SR::RefCast<IObservableSource>(found); !source.IsNull())
                requester->AddObservedSource(source);
        return;
    }
    // A missing required service is logged, not thrown. WaitElementFor has already answered with
    // the completed operation, so the requester's injection does not wait for it.
    if (!required)
        return;
    Ref<System::String> typeName = StringHelpers::TypeName(Ref<System::Object>(type.Get()));
    Ref<System::String> path = StringHelpers::DescribeObject(Ref<MirelEngine::Component>(requester.Get()));
    Ref<System::String> message =
        System::String::IsNullOrEmpty(name)
            ? System::String::Concat(Text(kMissingPrefix), typeName, Text(kMissingMiddle), path)
            : System::String::Concat(System::String::Concat(Text(kMissingPrefix), typeName, Text(kMissingName)),
                                     StringHelpers::Quote(name), Text(kMissingMiddle), path);
    MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(message.Get()),
                                                 Ref<MirelEngine::Object>(requester.Get()));
}

void InjectableBehaviour::ThrowInvalidCast()
{
    SR::Raise<System::InvalidCastException>();
}

void InjectableBehaviour::ThrowNullReference()
{
    SR::ThrowNullReference();
}

// --- Dependency sets ---

InjectableBehaviour::Set InjectableBehaviour::Empty()
{
    return Set(RoutineFlattener::EmptyArray().Get());
}

// A composite passed in is returned as it is, so additions made through the result change the
// caller's set.
Ref<PooledCompositeList> InjectableBehaviour::ToComposite(Set set)
{
    // A class test, not an interface test: any other enumerable is one element of a new composite.
    if (Ref<PooledCompositeList> composite = SR::RefCast<PooledCompositeList>(set); !composite.IsNull())
        return composite;
    Ref<PooledCompositeList> composite = PooledCompositeList::Get();
    AddTo(composite, set);
    return composite;
}

// Filters what enters a composite, so a set made only of empty sets and optional values ends up
// empty and Finish can recycle it.
void InjectableBehaviour::AddTo(Ref<PooledCompositeList> composite, Ref<System::Object> element)
{
    if (RoutineFlattener::IsSentinel(element.GetObject()))
        return;
    if (!SR::RefCast<IOptionalValue>(element).IsNull())
        return;
    composite->Add(element);
}

InjectableBehaviour::Set InjectableBehaviour::Finish(Ref<PooledCompositeList> composite)
{
    if (composite->get_Count() != 0)
        return Set(composite.Get());
    // After the release the composite belongs to its pool again, so the caller gets the shared
    // empty set in its place.
    composite->Release();
    return Empty();
}

// Extends the first set in place when it is a composite, as a base's set often is; the caller
// should go on with the result and not with the argument. If a holds two elements, b is the empty
// set and c an operation, the result is a with three.
template <class... Elements>
InjectableBehaviour::Set InjectableBehaviour::Combine(Set first, const Elements&... elements)
{
    Ref<PooledCompositeList> composite = ToComposite(first);
    (AddTo(composite, elements), ...);
    return Finish(composite);
}

// The template is private and defined in this source file, so code elsewhere combines sets through
// these fixed-count versions. Even one argument is normalised: a lone operation comes back inside
// a composite.
InjectableBehaviour::Set InjectableBehaviour::Combine1(Set a)
{
    return Combine(a);
}

InjectableBehaviour::Set InjectableBehaviour::Combine2(Set a, Set b)
{
    return Combine(a, b);
}

InjectableBehaviour::Set InjectableBehaviour::Combine3(Set a, Set b, Set c)
{
    return Combine(a, b, c);
}

InjectableBehaviour::Set InjectableBehaviour::Combine4(Set a, Set b, Set c, Set d)
{
    return Combine(a, b, c, d);
}

InjectableBehaviour::Set InjectableBehaviour::Combine5(Set a, Set b, Set c, Set d, Set e)
{
    return Combine(a, b, c, d, e);
}

InjectableBehaviour::Set InjectableBehaviour::Combine6(Set a, Set b, Set c, Set d, Set e, Set f)
{
    return Combine(a, b, c, d, e, f);
}

InjectableBehaviour::Set InjectableBehaviour::Combine7(Set a, Set b, Set c, Set d, Set e, Set f, Set g)
{
    return Combine(a, b, c, d, e, f, g);
}

// Gives the same object under the set type and makes no composite; Combine does any wrapping.
InjectableBehaviour::Set InjectableBehaviour::AsDependency(Ref<IOperation> operation)
{
    return Set::FromObject(operation.GetObject());
}

} // namespace Tarnwell
