/*
 * Builds a record from the reader's current row, passing the whole number of its value column
 * through FromHundredths to get the amount and its label together.
 */
#include "Game/Framework/Tables/ScaledValueRecord.h"

#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

ScaledValue ScaledValue::FromHundredths(int32_t hundredths)
{
    ScaledValue scaled;
    // Amount and text both come from this one float: 1250 gives 12.5 and "Value: 12.5". Above
    // 16777216 a float no longer holds every integer, so neighbouring inputs can share a result.
    const float amount = static_cast<float>(hundredths) / 100.0f;
    scaled.amount = static_cast<double>(amount);
    scaled.prefix = Ref<System::String>(System::String::New(kPrefix));
    // The float's own text, as the single-precision value prints (7 significant digits).
    float boxed = amount;
    Ref<System::Object> amountText(SR::RuntimeApiObjectBox(SR::ResolveClass<float>(), &boxed));
    scaled.displayText = System::String::Format(Ref<System::String>(System::String::New("{0}{1}{2}")),
                                                Ref<System::Object>(scaled.prefix.Get()),
                                                Ref<System::Object>(System::String::New(kSeparator)), amountText);
    return scaled;
}

ScaledValueRecord::ScaledValueRecord(Ref<Tarnwell::CsvReader> reader)
{
    ConfigRowFields::TryGetText(reader, kNameColumn, name);
    // Stays 0 when the column is missing or malformed, so the record still gets a display text,
    // "Value: 0".
    int32_t hundredths = 0;
    ConfigRowFields::TryGetInt(reader, kValueColumn, hundredths);
    value = ScaledValue::FromHundredths(hundredths);
    ConfigRowFields::TryGetInt(reader, kNumberColumn, number);
}

} // namespace Game
