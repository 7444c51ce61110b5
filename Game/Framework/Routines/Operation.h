#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// The framework's contract for anything that can be waited for: owned routines, the operation
// combinators, behaviours being injected. An operation tells its Finished listeners once it ends.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

enum class OperationState : int32_t
{
    NotStarted = 0,
    Running = 1,
    Completed = 2,
    Failed = 3,
};
MIREL_ENUM(OperationState, "Tarnwell", "OperationState")
MIREL_ENUM_VALUES(OperationState, {"NotStarted", OperationState::NotStarted}, {"Running", OperationState::Running},
                  {"Completed", OperationState::Completed}, {"Failed", OperationState::Failed})

class IOperation;
// Called with the operation that finished.
using FinishedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<IOperation>)>;

class IOperation
{
    MIREL_INTERFACE(IOperation, "Tarnwell", "IOperation")
    virtual void add_Finished(Ref<FinishedHandler> handler) = 0;
    virtual void remove_Finished(Ref<FinishedHandler> handler) = 0;
    virtual OperationState get_State() = 0;
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)

protected:
    ~IOperation() = default;
};

// Finished: null, Completed or Failed.
inline bool IsFinished(const Ref<IOperation>& operation)
{
    if (operation.IsNull())
        return true;
    const OperationState state = operation->get_State();
    return state == OperationState::Completed || state == OperationState::Failed;
}

// Completed: not null and exactly Completed.
inline bool IsCompleted(const Ref<IOperation>& operation)
{
    return !operation.IsNull() && operation->get_State() == OperationState::Completed;
}
} // namespace Tarnwell
