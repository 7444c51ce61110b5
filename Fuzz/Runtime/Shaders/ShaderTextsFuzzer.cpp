// The shader texts that files carry: a material's or a shader binary's keyword text, and a
// sub-shader's or material's render-queue tag value. The first byte chooses which; the rest is the
// text, in a buffer of exactly its size.
//
// Keywords: every piece that names a keyword sets that keyword's bit, the set holds no more
// keywords than the text has pieces, and the set written back as text parses to the same set.
// Queues: the answer agrees with a reading of its own (the name, then white space, a sign and
// digits summed in 64 bits, saturated far past the int32 range), a result outside int32 fails,
// and a failure leaves the output as it was. Each input starts from the built-in keywords alone
// and frees what it registered, so inputs do not depend on each other.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
void CheckKeywords(const uint8_t* data, size_t size)
{
    InitializeBuiltinShaderKeywords();
    ClearLogMessagesOnce();

    std::unique_ptr<char[]> bytes(new char[size + 1]);
    if (size != 0)
        std::memcpy(bytes.get(), data, size);
    bytes[size] = '\0';
    const core::string text(bytes.get(), size);
    ShaderKeywordSet keywords;
    keywords.Enable(kMaxShaderKeywords - 1);
    ParseShaderKeywordString(text, keywords);

    int pieces = 0;
    for (size_t begin = 0; begin < size;)
    {
        size_t end = begin;
        while (end < size && bytes[end] != ' ')
            ++end;
        if (end > begin && bytes[begin] != '\0')
        {
            ++pieces;
            const core::string name(bytes.get() + begin, end - begin);
            // Registered by the parse, so asking again registers nothing.
            const int32_t index = GetOrCreateShaderKeyword(name.c_str());
            fuzz::Require(index >= 0 && index < kMaxShaderKeywords);
            fuzz::Require(keywords.IsEnabled(index));
        }
        begin = end + 1;
    }
    fuzz::Require(keywords.Count() <= pieces);

    core::string written;
    ShaderKeywordSetToString(keywords, written);
    ShaderKeywordSet reparsed;
    ParseShaderKeywordString(written, reparsed);
    fuzz::Require(reparsed == keywords);
    DestroyShaderKeywords();
}

bool IsStrtolSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The queue the text names, read without the C library; false when it names none.
bool ExpectedQueue(const char* text, int64_t& queue)
{
    static const struct
    {
        const char* name;
        int64_t value;
    } kRows[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    const size_t length = std::strlen(text);
    for (const auto& row : kRows)
    {
        const size_t nameLength = std::strlen(row.name);
        if (length < nameLength)
            continue;
        bool matches = true;
        for (size_t i = 0; i < nameLength && matches; ++i)
        {
            const char c = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
            matches = c == row.name[i];
        }
        if (!matches)
            continue;
        if (length == nameLength)
        {
            queue = row.value;
            return true;
        }
        const char* p = text + nameLength;
        while (IsStrtolSpace(*p))
            ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        if (*p < '0' || *p > '9')
            continue;
        // Saturated far past the int32 range: the sum still tells whether it fits.
        int64_t number = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (number < int64_t(1) << 50)
                number = number * 10 + (*p - '0');
        const int64_t sum = row.value + (negative ? -number : number);
        if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
            return false;
        queue = int64_t(sum);
        return true;
    }
    return false;
}

void CheckRenderQueue(const uint8_t* data, size_t size)
{
    // A tag value is a C string: the text ends at its first NUL.
    size_t length = 0;
    while (length < size && data[length] != 0)
        ++length;
    std::unique_ptr<char[]> text(new char[length + 1]);
    if (length != 0)
        std::memcpy(text.get(), data, length);
    text[length] = '\0';

    constexpr int32_t kUntouched = -123456789;
    int32_t queue = kUntouched;
    const bool parsed = ParseRenderQueue(text.get(), queue);
    int64_t expected = 0;
    const bool named = ExpectedQueue(text.get(), expected);
    fuzz::Require(parsed == named);
    fuzz::Require(parsed ? queue == expected : queue == kUntouched);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    if ((selector & 1) == 0)
        CheckKeywords(data, size);
    else
        CheckRenderQueue(data, size);
    return 0;
}
