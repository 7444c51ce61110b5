#pragma once

#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A record of the utilities' price table that the CSV table loader reads at start-up: a product
// and its price in hundredths, read by the header names "Product" and "Price". Plain data; main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PriceRow final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PriceRow, System::Object, "Game", "PriceRow")

    explicit PriceRow(Ref<Tarnwell::CsvReader> reader)
    {
        ConfigRowFields::TryGetText(reader, "Product", product);
        ConfigRowFields::TryGetInt(reader, "Price", price);
    }

    MIREL_FIELD(Ref<System::String>, product);
    MIREL_FIELD(int32_t, price) = 0;
};

} // namespace Game
