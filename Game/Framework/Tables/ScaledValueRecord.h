#pragma once

#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// One row of a scaled-value configuration table: a name, a whole number stored in hundredths and
// shown with a fixed prefix, and a plain number, each read through the configuration field
// readers in that order. A column the table lacks, or a text that is no whole number, reads as
// null or 0, never as an error. Plain managed data; main thread, inside the table loader.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A value in hundredths and its display text (prefix, separator, the amount as text).
struct ScaledValue
{
    MIREL_VALUE_TYPE(ScaledValue, "Game", "ScaledValue")

    static constexpr const char* kPrefix = "Value";
    static constexpr const char* kSeparator = ": ";

    // hundredths / 100 in single precision, then widened: -5 gives the float -0.05 as a double.
    MIREL_FIELD(double, amount) = 0.0;
    MIREL_FIELD(Ref<System::String>, displayText);
    MIREL_FIELD(Ref<System::String>, prefix);

    static ScaledValue FromHundredths(int32_t hundredths);
    Ref<System::String> ToString() const { return displayText; }
};

class ScaledValueRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScaledValueRecord, System::Object, "Game", "ScaledValueRecord")

    static constexpr const char* kNameColumn = "Name";
    static constexpr const char* kValueColumn = "Value";
    static constexpr const char* kNumberColumn = "Number";

    ScaledValueRecord() = default;
    // The reader on one record of the table.
    explicit ScaledValueRecord(Ref<Tarnwell::CsvReader> reader);

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(ScaledValue, value);
    MIREL_FIELD(int32_t, number) = 0;
};

// What a label asks for the record it shows.
class ScaledValueRecordSource
{
    MIREL_INTERFACE(ScaledValueRecordSource, "Game", "ScaledValueRecordSource")
    virtual Ref<ScaledValueRecord> GetRecord() = 0;
    MIREL_METHOD(GetRecord)

protected:
    ~ScaledValueRecordSource() = default;
};

} // namespace Game
