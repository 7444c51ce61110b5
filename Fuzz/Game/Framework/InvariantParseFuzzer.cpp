// Reads the input, as UTF-8 text, as a float, a double and an integer the way data files' numbers
// are read (InvariantParse). Whatever the bytes, nothing crashes, the only managed failures are
// FormatException and OverflowException, and a plain number (an optional minus, digits, an optional
// fraction and exponent) reads as exactly the value std::from_chars gives.
#include "Fuzz/FuzzTarget.h"
#include "Game/Framework/Utilities/Text/InvariantText.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace invariant_parse_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// The class library's number grammar without white space, plus sign or group separators.
bool IsPlainNumber(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < n && text[i] == '-')
        ++i;
    size_t count = digits();
    if (i < n && text[i] == '.')
    {
        ++i;
        count += digits();
    }
    if (count == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

bool IsExpectedFailure(const SR::ManagedException& failure)
{
    return failure.As<System::FormatException>() != nullptr || failure.As<System::OverflowException>() != nullptr;
}

template <class T, class Parse>
void Check(const std::string& text, Ref<System::String> input, Parse parse)
{
    T parsed{};
    try
    {
        parsed = parse(input);
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(IsExpectedFailure(failure));
        return;
    }
    if constexpr (!std::is_integral_v<T>)
    {
        if (IsPlainNumber(text))
        {
            T expected{};
            const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), expected);
            if (read.ec == std::errc())
                fuzz::Require(parsed == expected);
        }
    }
    else if (IsPlainNumber(text) && text.find_first_of(".eE") == std::string::npos)
    {
        long long expected = 0;
        const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), expected);
        if (read.ec == std::errc())
            fuzz::Require(parsed == expected);
    }
}
} // namespace invariant_parse_fuzz

using namespace invariant_parse_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: parsing makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("InvariantParseFuzz"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::String> input = System::String::New(text.c_str(), text.size());
    Check<float>(text, input, [](Ref<System::String> s) { return Tarnwell::InvariantParse::ParseFloat(s); });
    Check<double>(text, input, [](Ref<System::String> s) { return Tarnwell::InvariantParse::ParseDouble(s); });
    Check<int32_t>(text, input, [](Ref<System::String> s) { return Tarnwell::InvariantParse::ParseInt(s); });
    return 0;
}
