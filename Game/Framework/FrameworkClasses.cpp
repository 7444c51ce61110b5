#include "Game/Framework/FrameworkClasses.h"

#include "Game/Framework/Routines/Operation.h"
#include "Game/Framework/Utilities/HalfFloat.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

// The one list of the framework's classes, bases before the classes that derive from them.
void RegisterFrameworkClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Operations: anything that can be waited for.
    Mirel::ScriptRuntime::RegisterEnum<OperationState>(image);
    RegisterClass<IOperation>(image);

    // Numeric utilities.
    RegisterClass<HalfFloat>(image);
}
} // namespace Tarnwell
