#include "Game/GameAssembly.h"

#include "Game/Framework/FrameworkClasses.h"
#include "Game/Persistence/SaveModelClasses.h"
#include "Game/Utilities/MapperRecord.h"
#include "Game/Utilities/GameUtility.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWireClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace
{
void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);

    // The save model and the wire it is written with.
    Mirel::ProtoWire::RegisterProtoWireClasses(image);
    Persistence::RegisterSaveModelClasses(image);

    // Utilities: the base of the mappers' records.
    Mirel::ScriptRuntime::RegisterClass<MapperRecord>(image);
    // Utilities: the game's own small helpers.
    Mirel::ScriptRuntime::RegisterClass<GameUtility>(image);
}
} // namespace

void RegisterGameAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly(kGameAssemblyName, &RegisterGameClasses);
}
} // namespace Game
