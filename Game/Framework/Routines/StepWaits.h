#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Coroutine.h"

// Routines stepped by hand with a time step (SteppedRoutine) and the waits they yield. The waits
// that listen to events never unsubscribe: they live as long as the events hold them.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;
using Action = Mirel::ScriptRuntime::Delegate<void()>;
using ActionEvent = Mirel::ScriptRuntime::Event<void()>;

class IStepWait
{
    MIREL_INTERFACE(IStepWait, "Tarnwell", "IStepWait")
    virtual void Tick(float deltaTime) = 0;
    virtual bool get_IsDone() = 0;
    MIREL_METHOD(Tick)
    MIREL_METHOD(get_IsDone)

protected:
    ~IStepWait() = default;
};

// A parameterless event that others can hold: made over an event variable, it raises itself from it.
class EventRelay final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EventRelay, System::Object, "Tarnwell", "EventRelay")

    // Subscribes Raise to the source; the combined delegate goes back into the variable.
    explicit EventRelay(ActionEvent& source);
    explicit EventRelay(Ref<Action> handler);

    MIREL_FIELD_F(ActionEvent, Event, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Event(Ref<Action> handler) { Event += handler.Get(); }
    void remove_Event(Ref<Action> handler) { Event -= handler.Get(); }
    void Raise() { Event.Raise(); }
    MIREL_METHOD(add_Event)
    MIREL_METHOD(remove_Event)
    MIREL_METHOD(Raise)
};

// Moves its routine on once per Step, unless the value it yielded last is a wait not yet done.
class SteppedRoutine final : public System::Object
{
    MIREL_CLASS(SteppedRoutine, System::Object, "Tarnwell", "SteppedRoutine")

    MIREL_FIELD_F(Ref<System::Collections::IEnumerator>, routine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, finished, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_finished() { return finished; }
    void set_finished(bool value) { finished = value; }
    MIREL_METHOD(get_finished)
    MIREL_METHOD(set_finished)

    void Start(Ref<System::Collections::IEnumerator> enumerator);
    MIREL_METHOD(Start)
    // False once the routine has ended (or without one); the routine's errors propagate.
    bool Step(float deltaTime);
    MIREL_METHOD(Step)
};

// Done once the event has been raised after the wait was made.
class WaitForEvent final : public MirelEngine::WaitInstruction, public IStepWait
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaitForEvent, MirelEngine::WaitInstruction, "Tarnwell", "WaitForEvent")
    MIREL_IMPLEMENTS(IStepWait)

    explicit WaitForEvent(ActionEvent& source);

    MIREL_FIELD_F(bool, fired, Mirel::ScriptRuntime::kFieldPrivate);

    void Tick(float) override {}
    bool get_IsDone() override { return fired; }
    MIREL_METHOD(Tick)
    MIREL_METHOD(get_IsDone)

private:
    void OnFired() { fired = true; }
};

// Which source of a WaitForAnyEvent fired first.
class WaitForAnyEventResult final : public System::Object
{
    MIREL_CLASS(WaitForAnyEventResult, System::Object, "Tarnwell", "WaitForAnyEventResult")

    MIREL_FIELD(int32_t, Index);
};

// Done once any of up to 16 sources has fired; the result keeps the index of the first.
class WaitForAnyEvent final : public MirelEngine::WaitInstruction, public IStepWait
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaitForAnyEvent, MirelEngine::WaitInstruction, "Tarnwell", "WaitForAnyEvent")
    MIREL_IMPLEMENTS(IStepWait)

    using Sources = Mirel::ScriptRuntime::ManagedArray<Ref<EventRelay>>;
    static constexpr int32_t kMaxSources = 16;

    // Without sources the wait ends only through Finish. A 17th source raises
    // IndexOutOfRangeException, after the first 16 were subscribed.
    WaitForAnyEvent(Ref<WaitForAnyEventResult>& result, Ref<Sources> sources);

    MIREL_FIELD_F(bool, fired, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WaitForAnyEventResult>, result, Mirel::ScriptRuntime::kFieldPrivate);

    void Tick(float) override {}
    bool get_IsDone() override { return fired; }
    // Done, the result untouched.
    void Finish() { fired = true; }
    MIREL_METHOD(Tick)
    MIREL_METHOD(get_IsDone)
    MIREL_METHOD(Finish)

private:
    void OnSourceFired(int32_t index);
};

// Lets the routine on at the count-th Step after the one that yielded it (counts 0 and 1: the next).
class WaitSteps final : public MirelEngine::WaitInstruction, public IStepWait
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaitSteps, MirelEngine::WaitInstruction, "Tarnwell", "WaitSteps")
    MIREL_IMPLEMENTS(IStepWait)

    explicit WaitSteps(int32_t count)
        : remaining(count)
    {
    }

    MIREL_FIELD_F(int32_t, remaining, Mirel::ScriptRuntime::kFieldPrivate);

    void Tick(float) override { --remaining; }
    bool get_IsDone() override { return remaining < 2; }
    MIREL_METHOD(Tick)
    MIREL_METHOD(get_IsDone)
};

// Done once the ticked time steps add up to the seconds.
class WaitTime final : public MirelEngine::WaitInstruction, public IStepWait
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaitTime, MirelEngine::WaitInstruction, "Tarnwell", "WaitTime")
    MIREL_IMPLEMENTS(IStepWait)

    explicit WaitTime(float seconds)
        : remaining(seconds)
    {
    }

    MIREL_FIELD_F(float, remaining, Mirel::ScriptRuntime::kFieldPrivate);

    void Tick(float deltaTime) override { remaining -= deltaTime; }
    bool get_IsDone() override { return remaining <= 0.0f; }
    MIREL_METHOD(Tick)
    MIREL_METHOD(get_IsDone)
};
} // namespace Tarnwell
