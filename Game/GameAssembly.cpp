#include "Game/GameAssembly.h"

#include "Game/Framework/FrameworkClasses.h"
#include "Game/Persistence/SaveModelClasses.h"
#include "Game/UI/UiTextRow.h"
#include "Game/Utilities/MapperRecord.h"
#include "Kits/KitClasses.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWireClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace
{
void RegisterGameClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    // The script kits, over the framework.
    Kits::RegisterKitClasses(image);

    // The save model and the wire it is written with.
    Mirel::ProtoWire::RegisterProtoWireClasses(image);
    Persistence::RegisterSaveModelClasses(image);

    // Utilities: the base of the mappers' records.
    Mirel::ScriptRuntime::RegisterClass<MapperRecord>(image);

    // The user interface's table rows.
    Mirel::ScriptRuntime::RegisterClass<UiTextRow>(image);
}
} // namespace

void RegisterGameAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly(kGameAssemblyName, &RegisterGameClasses);
}
} // namespace Game
