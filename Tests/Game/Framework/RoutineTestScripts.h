#pragma once

#include "Game/Framework/Routines/Operation.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Component.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <string>

// Scripts shared by the routine, list, set and string suites, in their own "RoutineTests.dll".
namespace routine_test
{
using Mirel::ScriptRuntime::Ref;

// A plain host component.
class Host : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Host, MirelEngine::MonoBehaviour, "RoutineTests", "Host")
};

class Gripper : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Gripper, MirelEngine::MonoBehaviour, "RoutineTests", "Gripper")
};

// An operation whose state the test sets; it tells its listeners once it is finished.
class ManualOperation final : public System::Object, public Tarnwell::IOperation
{
    MIREL_CLASS(ManualOperation, System::Object, "RoutineTests", "ManualOperation")
    MIREL_IMPLEMENTS(Tarnwell::IOperation)

    static Ref<ManualOperation> Make(Tarnwell::OperationState state = Tarnwell::OperationState::Running);

    void add_Finished(Ref<Tarnwell::FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<Tarnwell::FinishedHandler> handler) override { Finished -= handler.Get(); }
    Tarnwell::OperationState get_State() override { return State; }
    void End(Tarnwell::OperationState state);
    bool HasListeners() const { return Finished.HasSubscribers(); }

    MIREL_FIELD(Mirel::ScriptRuntime::Event<void(Ref<Tarnwell::IOperation>)>, Finished);
    MIREL_FIELD(Tarnwell::OperationState, State);
};

// Opens "MirelGame.dll" and "RoutineTests.dll" once for every suite that needs them.
void OpenRoutineTestAssembly();

// The class name of what the call raised, "" when it returned.
template <class Call>
std::string RaisedClass(Call call)
{
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& raised)
    {
        return raised.GetException()->GetRuntimeClass()->name;
    }
    return "";
}
} // namespace routine_test
