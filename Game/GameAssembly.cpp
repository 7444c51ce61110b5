#include "Game/GameAssembly.h"

#include "Game/Framework/FrameworkClasses.h"
#include "Game/Utilities/MapperRecord.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace
{
void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);

    // Utilities: the base of the mappers' records.
    Mirel::ScriptRuntime::RegisterClass<MapperRecord>(image);
}
} // namespace

void RegisterGameAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly(kGameAssemblyName, &RegisterGameClasses);
}
} // namespace Game
