#include "Game/Framework/Routines/OperationCombinators.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<OperationList> NewOperationList(int32_t capacity)
{
    if (capacity < 0)
        SR::ThrowArgumentOutOfRange("capacity");
    Ref<OperationList> list = OperationList::New();
    if (capacity > 0)
        list->_items = OperationList::Items::New(capacity);
    return list;
}

// By identity, as the class library's reference comparison of operations.
bool RemoveOperation(OperationList& list, const Ref<IOperation>& operation)
{
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        if (list[i].GetObject() == operation.GetObject())
        {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}
} // namespace

// --- AllOperations ------------------------------------------------------------------------------

AllOperations::AllOperations()
    : AllOperations(2)
{
}

AllOperations::AllOperations(int32_t capacity)
    : operations(NewOperationList(capacity))
{
}

AllOperations::AllOperations(Ref<OperationArray> children)
    : operations(NewOperationList(children->GetLength()))
{
    for (int32_t i = 0; i < children->GetLength(); ++i)
        Add((*children)[i]);
}

Ref<FinishedHandler> AllOperations::ChildHandler()
{
    return FinishedHandler::Bind<&AllOperations::OnChildFinished>(Ref<AllOperations>(this));
}

void AllOperations::Add(Ref<IOperation> operation)
{
    if (operation.IsNull() || State == OperationState::Failed)
        return;
    const OperationState childState = operation->get_State();
    if (childState == OperationState::Completed)
        return;
    if (childState == OperationState::Failed)
    {
        OnChildFinished(operation);
        return;
    }
    State = OperationState::Running;
    operations->Add(operation);
    operation->add_Finished(ChildHandler());
}

Ref<AllOperations> AllOperations::op_Addition(Ref<AllOperations> composite, Ref<IOperation> operation)
{
    composite->Add(operation);
    return composite;
}

void AllOperations::OnChildFinished(Ref<IOperation> operation)
{
    const OperationState before = State;
    const OperationState childState = operation->get_State();
    if (childState == OperationState::Completed)
    {
        operation->remove_Finished(ChildHandler());
        RemoveOperation(*operations, operation);
        if (operations->Count() == 0)
            State = OperationState::Completed;
    }
    else if (childState == OperationState::Failed)
    {
        Ref<FinishedHandler> handler = ChildHandler();
        for (const Ref<IOperation>& child : *operations)
            child->remove_Finished(handler);
        operations->Clear();
        State = OperationState::Failed;
    }
    if (State != before)
        Finished.Raise(Ref<IOperation>(this));
}

// --- AnyOperation -------------------------------------------------------------------------------

AnyOperation::AnyOperation()
    : operations(NewOperationList(0))
{
    if (s_NoListener.IsNull())
        s_NoListener = FinishedHandler::FromLambda([](Ref<IOperation>) {});
    Finished += s_NoListener.Get();
}

AnyOperation::AnyOperation(Ref<OperationArray> children)
    : AnyOperation()
{
    for (int32_t i = 0; i < children->GetLength(); ++i)
        Add((*children)[i]);
}

Ref<FinishedHandler> AnyOperation::ChildHandler()
{
    return FinishedHandler::Bind<&AnyOperation::OnChildFinished>(Ref<AnyOperation>(this));
}

void AnyOperation::Add(Ref<IOperation> operation)
{
    if (IsFinished(Ref<IOperation>(this)))
        return;
    if (IsFinished(operation))
    {
        Complete(operation);
        return;
    }
    operation->add_Finished(ChildHandler());
    operations->Add(operation);
}

void AnyOperation::OnChildFinished(Ref<IOperation> operation)
{
    if (!IsFinished(operation))
        return;
    operation->remove_Finished(ChildHandler());
    if (RemoveOperation(*operations, operation))
        Complete(operation);
}

void AnyOperation::DropChildren()
{
    Ref<FinishedHandler> handler = ChildHandler();
    for (const Ref<IOperation>& child : *operations)
        child->remove_Finished(handler);
    operations->Clear();
}

void AnyOperation::Complete(Ref<IOperation> operation)
{
    First = operation;
    DropChildren();
    // A null child is finished without a state of its own: it completes the composite.
    State = operation.IsNull() ? OperationState::Completed : operation->get_State();
    Finished.Raise(Ref<IOperation>(this));
}

// --- ManualOperation ----------------------------------------------------------------------------

void ManualOperation::Complete()
{
    if (IsFinished(Ref<IOperation>(this)))
        return;
    State = OperationState::Completed;
    Finished.Raise(Ref<IOperation>(this));
}

Ref<ManualOperation> ManualOperation::get_Done()
{
    if (s_Done.IsNull())
    {
        Ref<ManualOperation> done = SR::New<ManualOperation>();
        done->Complete();
        s_Done = done;
    }
    return s_Done;
}

// --- SignalOperation ----------------------------------------------------------------------------

void SignalOperation::Trigger()
{
    if (!Finished.HasSubscribers())
        return;
    State = OperationState::Completed;
    struct BackToRunning
    {
        SignalOperation* signal;
        ~BackToRunning() { signal->State = OperationState::Running; }
    } reset{this};
    Finished.Raise(Ref<IOperation>(this));
}
} // namespace Tarnwell
