#pragma once

#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A record of the vehicle-damage table that the CSV table loader reads at start-up: the vehicle
// and the blend shape its damage drives, read by the header names "Vehicle" and "Morph". Plain
// data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleDamageRow final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleDamageRow, System::Object, "Game", "VehicleDamageRow")

    explicit VehicleDamageRow(Ref<Tarnwell::CsvReader> reader)
    {
        ConfigRowFields::TryGetText(reader, "Vehicle", vehicle);
        ConfigRowFields::TryGetText(reader, "Morph", morph);
    }

    MIREL_FIELD(Ref<System::String>, vehicle);
    MIREL_FIELD(Ref<System::String>, morph);
};

} // namespace Game
