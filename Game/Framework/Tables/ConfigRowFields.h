#pragma once

#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The field readers of the configuration tables' rows: one call per field, naming the column by
// its header, the converted value written to the out-parameter on every normal return (0, false
// or null after a failure), so a row never keeps an earlier value. Numbers are invariant: integers
// take white space and a sign only; decimals also take a point, an exponent, a comma as the point
// and one trailing "%" that scales by 0.01. A column the table lacks reads as no text, never as
// the reader's FormatException. Static, no state; main thread, inside the table loader.
//
//   ConfigRowFields::TryGetText(reader, "Id", id);
//   ConfigRowFields::TryGetInt(reader, "Budget", budget);
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ConfigRowFields final : public System::Object
{
    MIREL_CLASS(ConfigRowFields, System::Object, "Game", "ConfigRowFields")
    using Reader = Ref<Tarnwell::CsvReader>;
    using Text = Ref<System::String>;

    // The texts that mean true, compared whole and case-sensitively; anything else means false.
    static constexpr const char* kTrueTexts[] = {"1", "True", "true", "TRUE", "yes"};

    // True when the reader has text for the column (the empty text counts); null and false when not.
    static bool TryGetText(Reader reader, const char* name, Text& value);
    // The integer, or 0 and false for anything but white space, a sign and digits within Int32.
    static bool TryGetInt(Reader reader, const char* name, int32_t& value);
    // Always true; the value says whether the text is one of kTrueTexts.
    static bool TryGetBool(Reader reader, const char* name, bool& value);
    // The decimal, scaled by 0.01 for a trailing "%", or 0 and false. A column without text raises
    // NullReferenceException before the value is written. A float beyond the largest finite float
    // fails; a double beyond the largest finite double fails too.
    static bool TryGetFloat(Reader reader, const char* name, float& value);
    static bool TryGetDouble(Reader reader, const char* name, double& value);
    // The fallback and false when the header lacks the column; otherwise TryGetDouble, so a
    // present column that is no number gives 0 and false.
    static bool TryGetDoubleOrDefault(Reader reader, const char* name, double& value, double fallback);

    // The same for names made by scripts.
    static bool TryGetText(Reader reader, Text name, Text& value);
    static bool TryGetInt(Reader reader, Text name, int32_t& value);
    static bool TryGetBool(Reader reader, Text name, bool& value);
    static bool TryGetFloat(Reader reader, Text name, float& value);
    static bool TryGetDouble(Reader reader, Text name, double& value);
    static bool TryGetDoubleOrDefault(Reader reader, Text name, double& value, double fallback);
    MIREL_METHOD_SIG(TryGetText, bool (*)(Reader, Text, Text&))
    MIREL_METHOD_SIG(TryGetInt, bool (*)(Reader, Text, int32_t&))
    MIREL_METHOD_SIG(TryGetBool, bool (*)(Reader, Text, bool&))
    MIREL_METHOD_SIG(TryGetFloat, bool (*)(Reader, Text, float&))
    MIREL_METHOD_SIG(TryGetDouble, bool (*)(Reader, Text, double&))
    MIREL_METHOD_SIG(TryGetDoubleOrDefault, bool (*)(Reader, Text, double&, double))

    // The conversions themselves, on a field's text (null: no text).
    static bool ParseInt(const System::String* text, int32_t& value);
    static bool ParseBool(const System::String* text);
    static bool ParseFloat(const System::String* text, float& value);
    static bool ParseDouble(const System::String* text, double& value);
};

} // namespace Game
