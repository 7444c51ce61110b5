/*
 * Registers both test script classes in the assembly image it is handed, so that tests can add
 * them as components.
 */
#include "Tests/Game/Framework/GameClassTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace gameclass_test
{
void RegisterGameClassTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<RecordingPlayback>(image);
    Mirel::ScriptRuntime::RegisterClass<StubAdProvider>(image);
}
} // namespace gameclass_test
