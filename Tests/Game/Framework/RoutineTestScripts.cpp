#include "Tests/Game/Framework/RoutineTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace routine_test
{
namespace SR = Mirel::ScriptRuntime;

Ref<ManualOperation> ManualOperation::Make(Tarnwell::OperationState state)
{
    Ref<ManualOperation> operation = SR::New<ManualOperation>();
    operation->State = state;
    return operation;
}

void ManualOperation::End(Tarnwell::OperationState state)
{
    State = state;
    Ref<Tarnwell::FinishedHandler> listeners = Finished.m_Handlers;
    if (!listeners.IsNull())
        listeners->Invoke(Ref<Tarnwell::IOperation>(this));
}

namespace
{
void RegisterRoutineTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Host>(image);
    SR::RegisterClass<Gripper>(image);
    SR::RegisterClass<ManualOperation>(image);
}
} // namespace

void OpenRoutineTestAssembly()
{
    static bool opened = false;
    if (opened)
        return;
    SR::RuntimeApiRegisterAssembly("RoutineTests.dll", &RegisterRoutineTestClasses);
    opened = SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "RoutineTests.dll") != nullptr;
    ASSERT_TRUE(opened);
}
} // namespace routine_test
