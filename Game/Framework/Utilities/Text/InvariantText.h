#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Text that does not depend on the device's regional settings: numbers read with the invariant
// culture, prices converted between currencies by a fixed rate table, and a compact UTC-style date
// stamp. Main thread: the rate table is built on first use without a lock.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class InvariantParse final : public System::Object
{
    MIREL_CLASS(InvariantParse, System::Object, "Tarnwell", "InvariantParse")

    // White space around, a leading sign, group separators, a decimal point and an exponent. A null
    // text raises ArgumentNullException, a malformed one FormatException, one out of range
    // OverflowException.
    static float ParseFloat(Ref<System::String> text);
    static double ParseDouble(Ref<System::String> text);
    // White space around and a leading sign; the same failures.
    static int32_t ParseInt(Ref<System::String> text);
    MIREL_METHOD(ParseFloat)
    MIREL_METHOD(ParseDouble)
    MIREL_METHOD(ParseInt)

    MIREL_STATIC_FIELD_F(Ref<System::Globalization::CultureInfo>, invariantCulture, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static void TakeCulture();
};

class CurrencyRates final : public System::Object
{
    MIREL_CLASS(CurrencyRates, System::Object, "Tarnwell", "CurrencyRates")

    using CodeTable = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;

    static constexpr int32_t kCurrencyCount = 21;

    // The code's value in the base currency (position 0, US dollars); 0 for a code not in the
    // table. Codes match in any case; a null code raises NullReferenceException.
    static double Rate(Ref<System::String> code);
    // The amount in the source currency as an amount in the target currency; 0 when either code is
    // not in the table.
    static double Convert(Ref<System::String> fromCode, Ref<System::String> toCode, double amount);
    MIREL_METHOD(Rate)
    MIREL_METHOD(Convert)

    MIREL_STATIC_FIELD_F(Ref<CodeTable>, codePositions, Mirel::ScriptRuntime::kFieldPrivate);
};

class DateFormat final : public System::Object
{
    MIREL_CLASS(DateFormat, System::Object, "Tarnwell", "DateFormat")

    // "2015-03-05 07:04:09Z": the date's own fields, without any time-zone conversion; the year
    // without leading zeros, the rest with two digits.
    static Ref<System::String> ToIsoDate(System::DateTime date);
    MIREL_METHOD(ToIsoDate)
};

} // namespace Tarnwell
