#include "Game/GameAssembly.h"

#include "Game/Framework/FrameworkClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace
{
void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
}
} // namespace

void RegisterGameAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly(kGameAssemblyName, &RegisterGameClasses);
}
} // namespace Game
