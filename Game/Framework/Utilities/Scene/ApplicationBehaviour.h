#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// Two injectable bases for components that exist once. SingletonBehaviour<T> keeps the live
// instance of T (the deriving class itself) reachable through Instance, found by the singleton
// search of Singleton<T> when the cached one is gone. ApplicationBehaviour<T>, the start-up class's
// base, hears the application quitting and becoming inactive or active again, logs both, turns them
// into the Quitting and StateChanged events and brackets each with two hooks. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class SingletonBehaviour : public InjectableBehaviour, public ISingletonCandidate
{
    MIREL_GENERIC_CLASS(SingletonBehaviour, InjectableBehaviour, "Tarnwell", "SingletonBehaviour", T)
    MIREL_IMPLEMENTS(ISingletonCandidate)

    MIREL_STATIC_FIELD_F(Ref<T>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    // The cached live instance, else what the search finds (reported when nothing is found; no
    // prefab is used). Can be null.
    static Ref<T> get_Instance()
    {
        if (!MirelEngine::IsAlive(instance.Get().Get()))
            instance = Singleton<T>::GetInstance(true, false);
        return instance.Get();
    }
    // The same search, silent; never makes an instance.
    static bool Exists()
    {
        if (MirelEngine::IsAlive(instance.Get().Get()))
            return true;
        instance = Singleton<T>::GetInstance(false, false);
        return MirelEngine::IsAlive(instance.Get().Get());
    }
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(Exists)

    // The search looks for objects of T; every one may serve.
    bool IsSingletonCandidate() override { return true; }
    MIREL_METHOD(IsSingletonCandidate)

    // The base's start (which registers singletons with the service registry), then this object
    // becomes the instance.
    void Start()
    {
        InjectableBehaviour::Start();
        Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(static_cast<System::Object*>(this)));
        if (typed.IsNull())
            SingletonDetail::ThrowInvalidCast();
        instance = typed;
    }

private:
};

namespace ApplicationDetail
{
void LogQuitting();
// The current UTC date stamp followed by the text of the state.
void LogStateChange(bool active);
void Quit();
// The quit message's own steps around the hooks: nothing persistent is made from here on.
void MarkQuitting();
bool IsPlaying();
} // namespace ApplicationDetail

template <class T>
class ApplicationBehaviour : public SingletonBehaviour<T>
{
    MIREL_GENERIC_CLASS(ApplicationBehaviour, SingletonBehaviour<T>, "Tarnwell", "ApplicationBehaviour", T)

    using QuitHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using StateHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Quitting, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, StateChanged, Mirel::ScriptRuntime::kFieldPrivate);

    virtual void BeforeQuit() = 0;
    virtual void AfterQuit() = 0;
    virtual void BeforeStateChange() = 0;
    virtual void AfterStateChange() = 0;
    MIREL_METHOD(BeforeQuit)
    MIREL_METHOD(AfterQuit)
    MIREL_METHOD(BeforeStateChange)
    MIREL_METHOD(AfterStateChange)

    Ref<DependencySet> DeclareDependencies() override { return InjectableBehaviour::Empty(); }
    MIREL_METHOD(DeclareDependencies)

    void add_Quitting(Ref<QuitHandler> handler) { Quitting += handler.Get(); }
    void remove_Quitting(Ref<QuitHandler> handler) { Quitting -= handler.Get(); }
    void add_StateChanged(Ref<StateHandler> handler) { StateChanged += handler.Get(); }
    void remove_StateChanged(Ref<StateHandler> handler) { StateChanged -= handler.Get(); }
    void RaiseQuitting() { Quitting.Raise(); }
    void RaiseStateChanged(bool state) { StateChanged.Raise(state); }
    MIREL_METHOD(add_Quitting)
    MIREL_METHOD(remove_Quitting)
    MIREL_METHOD(add_StateChanged)
    MIREL_METHOD(remove_StateChanged)
    MIREL_METHOD(RaiseQuitting)
    MIREL_METHOD(RaiseStateChanged)

    // The hooks and subscribers hear the quit, then the behaviour's release step runs.
    void OnApplicationQuit()
    {
        if (!ApplicationDetail::IsPlaying())
            return;
        ApplicationDetail::MarkQuitting();
        BeforeQuit();
        ApplicationDetail::LogQuitting();
        RaiseQuitting();
        AfterQuit();
        InjectableBehaviour::OnApplicationQuit();
    }

    // False: logged before the hooks and subscribers run; true (active again): after them.
    void OnApplicationStateChanged(bool state)
    {
        if (!state)
            ApplicationDetail::LogStateChange(false);
        BeforeStateChange();
        RaiseStateChanged(state);
        AfterStateChange();
        if (state)
            ApplicationDetail::LogStateChange(true);
    }
    MIREL_METHOD(OnApplicationStateChanged)

    // The engine's focus message drives the state: true when the application is active again.
    void OnApplicationFocus(bool focused)
    {
        if (ApplicationDetail::IsPlaying())
            OnApplicationStateChanged(focused);
    }
    MIREL_METHOD(OnApplicationFocus)

    // Asks the engine to end the application; a failure is logged, never passed on.
    static void Quit() { ApplicationDetail::Quit(); }
    MIREL_METHOD(Quit)
};

} // namespace Tarnwell
