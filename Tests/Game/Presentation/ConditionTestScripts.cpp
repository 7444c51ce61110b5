/*
 * Registers both doubles in the given assembly image, from which the suite then adds them to its
 * objects.
 */
#include "Tests/Game/Presentation/ConditionTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace condition_test
{
void RegisterConditionTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<ReadyAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<CountingAutoSaver>(image);
}
} // namespace condition_test
