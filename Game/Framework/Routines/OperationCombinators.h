#pragma once

#include "Game/Framework/Routines/Operation.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// Operations that are not routines: all of several, the first of several, one finished by hand and
// a signal. Routines yield them to wait.
namespace Tarnwell
{
using OperationArray = Mirel::ScriptRuntime::ManagedArray<Ref<IOperation>>;
using OperationList = System::Collections::Generic::List<Ref<IOperation>>;
using FinishedEvent = Mirel::ScriptRuntime::Event<void(Ref<IOperation>)>;

// Completed while it waits for nothing; Running while a child runs; Completed when the last child
// completed; Failed for good as soon as one child failed. Listeners stay registered and hear every
// change of state.
class AllOperations final : public System::Object, public IOperation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AllOperations, System::Object, "Tarnwell", "AllOperations")
    MIREL_IMPLEMENTS(IOperation)

    AllOperations();
    explicit AllOperations(int32_t capacity);
    explicit AllOperations(Ref<OperationArray> children);

    MIREL_FIELD_F(Ref<OperationList>, operations, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(FinishedEvent, Finished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(OperationState, State, Mirel::ScriptRuntime::kFieldPrivate) = OperationState::Completed;

    void add_Finished(Ref<FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    void set_State(OperationState value) { State = value; }
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)

    // Null and completed operations are ignored, and so is everything once the composite failed.
    void Add(Ref<IOperation> operation);
    MIREL_METHOD(Add)
    // The composite after adding the operation.
    static Ref<AllOperations> op_Addition(Ref<AllOperations> composite, Ref<IOperation> operation);
    MIREL_METHOD(op_Addition)

    int32_t Count() const { return operations->Count(); }

private:
    void OnChildFinished(Ref<IOperation> operation);
    Ref<FinishedHandler> ChildHandler();
};

inline Ref<AllOperations> operator+(const Ref<AllOperations>& composite, const Ref<IOperation>& operation)
{
    return AllOperations::op_Addition(composite, operation);
}

// Ends with the first child that finishes, in that child's state; NotStarted until then. A null
// child counts as finished and completes it.
class AnyOperation final : public System::Object, public IOperation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnyOperation, System::Object, "Tarnwell", "AnyOperation")
    MIREL_IMPLEMENTS(IOperation)

    AnyOperation();
    explicit AnyOperation(Ref<OperationArray> children);

    MIREL_FIELD_F(Ref<OperationList>, operations, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(FinishedEvent, Finished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IOperation>, First, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, Tag, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(OperationState, State, Mirel::ScriptRuntime::kFieldPrivate) = OperationState::NotStarted;

    void add_Finished(Ref<FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    void set_State(OperationState value) { State = value; }
    Ref<IOperation> get_First() { return First; }
    void set_First(Ref<IOperation> value) { First = value; }
    int32_t get_Tag() { return Tag; }
    void set_Tag(int32_t value) { Tag = value; }
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)
    MIREL_METHOD(get_First)
    MIREL_METHOD(set_First)
    MIREL_METHOD(get_Tag)
    MIREL_METHOD(set_Tag)

    void Add(Ref<IOperation> operation);
    MIREL_METHOD(Add)

    // The handler every composite starts with, so that Finished is never empty.
    MIREL_STATIC_FIELD_F(Ref<FinishedHandler>, s_NoListener, Mirel::ScriptRuntime::kFieldPrivate);

private:
    void OnChildFinished(Ref<IOperation> operation);
    void Complete(Ref<IOperation> operation);
    Ref<FinishedHandler> ChildHandler();
    void DropChildren();
};

// Finished by hand. Done is one shared operation, completed from the start.
class ManualOperation final : public System::Object, public IOperation
{
    MIREL_CLASS(ManualOperation, System::Object, "Tarnwell", "ManualOperation")
    MIREL_IMPLEMENTS(IOperation)

    MIREL_FIELD_F(FinishedEvent, Finished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(OperationState, State, Mirel::ScriptRuntime::kFieldPrivate) = OperationState::NotStarted;

    void add_Finished(Ref<FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    void set_State(OperationState value) { State = value; }
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)

    // Completed and tells the listeners, unless it had already finished.
    void Complete();
    MIREL_METHOD(Complete)

    static Ref<ManualOperation> get_Done();
    MIREL_METHOD(get_Done)

    MIREL_STATIC_FIELD_F(Ref<ManualOperation>, s_Done, Mirel::ScriptRuntime::kFieldPrivate);
};

// Running, and Completed only while the listeners of a Trigger run.
class SignalOperation final : public System::Object, public IOperation
{
    MIREL_CLASS(SignalOperation, System::Object, "Tarnwell", "SignalOperation")
    MIREL_IMPLEMENTS(IOperation)

    MIREL_FIELD_F(FinishedEvent, Finished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(OperationState, State, Mirel::ScriptRuntime::kFieldPrivate) = OperationState::Running;

    void add_Finished(Ref<FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    void set_State(OperationState value) { State = value; }
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)

    // Without listeners nothing happens. A listener's error propagates, the state back at Running.
    void Trigger();
    MIREL_METHOD(Trigger)
};
} // namespace Tarnwell
