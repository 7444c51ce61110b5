/*
 * Reads numbers from text, converts amounts between currencies and writes a date as a fixed-form
 * stamp. For currencies, a dictionary built on first use maps a code to its position, and the
 * position selects the rate from a parallel array. An unknown currency shows as a result of 0,
 * while text that is not a number raises an exception.
 */
#include "Game/Framework/Utilities/Text/InvariantText.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdio>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;

namespace
{
// With these styles "1,234.5" reads as 1234.5; ParseInt uses the Integer style, which refuses the
// comma.
constexpr NumberStyles kFloatStyles = NumberStyles::Float | NumberStyles::AllowThousands;

// ISO 4217 codes, one per position of the rate table.
constexpr const char* kCurrencyCodes[CurrencyRates::kCurrencyCount] = {
    "USD", "GBP", "CHF", "JOD", "KRW", "CNY", "SGD", "CAD", "DKK", "THB", "EUR",
    "JPY", "HKD", "PLN", "ZAR", "SEK", "ILS", "TWD", "BRL", "MXN", "INR",
};
// Each rate belongs to the code at the same position above, so both tables and kCurrencyCount have
// to change together.
constexpr double kCurrencyRates[CurrencyRates::kCurrencyCount] = {
    1.0,    1.274,  0.9005, 1.6286,  0.000981, 0.1387, 0.832, 0.934,  0.1559, 0.02606, 1.0545,
    0.009527, 0.1711, 0.41969, 0.0751, 0.1629, 0.445,  0.0323, 0.3049, 0.0463, 0.008288,
};
} // namespace

// --- InvariantParse ---

void InvariantParse::TakeCulture()
{
    if (invariantCulture.IsNull())
        invariantCulture = System::Globalization::CultureInfo::get_InvariantCulture();
}

float InvariantParse::ParseFloat(Ref<System::String> text)
{
    TakeCulture();
    return SR::ParseSingle(text.Get(), kFloatStyles);
}

double InvariantParse::ParseDouble(Ref<System::String> text)
{
    TakeCulture();
    return SR::ParseDouble(text.Get(), kFloatStyles);
}

int32_t InvariantParse::ParseInt(Ref<System::String> text)
{
    TakeCulture();
    return SR::ParseInt32(text.Get(), NumberStyles::Integer);
}

// --- CurrencyRates ---

double CurrencyRates::Rate(Ref<System::String> code)
{
    Ref<System::String> upper = code->ToUpperInvariant();
    if (codePositions.IsNull())
    {
        Ref<CodeTable> table = CodeTable::New();
        for (int32_t i = 0; i < kCurrencyCount; ++i)
            table->Add(System::String::New(kCurrencyCodes[i]), i);
        // Stored only once it is full, so the shared field never refers to a partly filled table.
        codePositions = table;
    }
    int32_t position = 0;
    if (!codePositions->TryGetValue(upper, position))
        return 0.0;
    return kCurrencyRates[position];
}

double CurrencyRates::Convert(Ref<System::String> fromCode, Ref<System::String> toCode, double amount)
{
    const double from = Rate(fromCode->ToUpperInvariant());
    const double to = Rate(toCode->ToUpperInvariant());
    // An unknown target has rate 0 and must not become the divisor; an unknown source needs no
    // check, since its 0 makes the product 0.
    if (to == 0.0)
        return 0.0;
    // The amount passes through US dollars: 100 GBP in EUR is 1.274 * 100 / 1.0545, about 120.8.
    return from * amount / to;
}

// --- DateFormat ---

Ref<System::String> DateFormat::ToIsoDate(System::DateTime date)
{
    char text[32];
    // The Z is a literal character, written whatever kind of time the date holds. A four-digit
    // year gives 20 characters and a terminator, which fit the 32 bytes.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02dZ", date.get_Year(), date.get_Month(), date.get_Day(),
                  date.get_Hour(), date.get_Minute(), date.get_Second());
    return System::String::New(text);
}

} // namespace Tarnwell
