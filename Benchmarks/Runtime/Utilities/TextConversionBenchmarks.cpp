// UTF-8 to UTF-16 and back against a plain decoding loop and glibc's iconv, on the same mixed
// text (ASCII with Latin, Cyrillic and CJK runs, as localised game text is).
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Utilities/TextConversion.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::string MakeText(size_t size)
{
    const char* pieces[] = {"Build the bridge ", "caf\xC3\xA9 ", "\xD0\x9C\xD0\xBE\xD1\x81\xD1\x82 ",
                            "\xE6\xA9\x8B\xE3\x82\x92\xE6\x9E\xB6\xE3\x81\x91\xE3\x82\x8B ", "level 12: ok. "};
    std::string text;
    // The index mixes the pieces in a fixed, uneven order that starts 0, 2, 4, 2, 4, 1. Whole
    // pieces are appended, so no character is cut and the text may run past the requested size by
    // less than one piece.
    for (size_t i = 0; text.size() < size; ++i)
        text += pieces[(i * 7 + i / 3) % 5];
    return text;
}

// The textbook decoder: lead byte, then continuation bytes, no checks.
size_t PlainUTF8ToUTF16(const uint8_t* s, size_t n, uint16_t* out)
{
    // The input has to end on a character boundary, since continuation bytes are read without
    // looking at n. The output needs room for at most one unit per input byte.
    size_t w = 0;
    for (size_t i = 0; i < n;)
    {
        const uint8_t c = s[i];
        if (c < 0x80)
        {
            out[w++] = c;
            i += 1;
        }
        else if (c < 0xE0)
        {
            // Five bits come from the lead byte and six from the next: C3 A9 gives 0xC0 | 0x29 =
            // 0xE9.
            out[w++] = uint16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        }
        else if (c < 0xF0)
        {
            // Four bits, then six and six: E6 A9 8B gives 0x6000 | 0xA40 | 0x0B = 0x6A4B.
            out[w++] = uint16_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        }
        else
        {
            // A four-byte character becomes a single replacement character, not a surrogate pair;
            // the benchmark text contains none.
            out[w++] = 0xFFFD;
            i += 4;
        }
    }
    return w;
}

// Takes each unit as a whole character, so it fits text without surrogate pairs, like the text
// made here. A unit becomes at most three bytes.
size_t PlainUTF16ToUTF8(const uint16_t* u, size_t n, uint8_t* out)
{
    size_t w = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t c = u[i];
        if (c < 0x80)
        {
            out[w++] = uint8_t(c);
        }
        else if (c < 0x800)
        {
            // For 0x41C the upper bits give 0xD0 and the lower six give 0x9C.
            out[w++] = uint8_t(0xC0 | (c >> 6));
            out[w++] = uint8_t(0x80 | (c & 0x3F));
        }
        else
        {
            out[w++] = uint8_t(0xE0 | (c >> 12));
            out[w++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            out[w++] = uint8_t(0x80 | (c & 0x3F));
        }
    }
    return w;
}

// Returns bytes written, not units, found from how far iconv has reduced the room left in the
// output.
size_t IconvConvert(iconv_t cd, const void* in, size_t inBytes, void* out, size_t outBytes)
{
    char* src = const_cast<char*>(static_cast<const char*>(in));
    char* dst = static_cast<char*>(out);
    const size_t room = outBytes;
    // The call with null buffers puts the descriptor back in its initial state, because one
    // descriptor serves every round.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &src, &inBytes, &dst, &outBytes);
    return room - outBytes;
}

// Input and output buffers are allocated before timing. utf8 must stay the first member, since the
// sizes of the others are taken from it and members are initialised in declaration order.
struct Fixture
{
    std::string utf8;
    std::vector<uint16_t> utf16;
    std::vector<uint16_t> units;
    std::vector<char> bytes;

    explicit Fixture(size_t size) : utf8(MakeText(size)), utf16(utf8.size()), units(utf8.size()), bytes(utf8.size() * 4)
    {
        size_t count = 0;
        // utf16 begins with one unit per UTF-8 byte, enough even for pure ASCII, and is then cut
        // to the count actually produced.
        ConvertUTF8ToUTF16(utf8.data(), utf8.size(), utf16.data(), &count);
        utf16.resize(count);
    }
};

void UTF8ToUTF16_VersusPlainLoop(benchmark::State& state)
{
    Fixture f(size_t(state.range(0)));
    size_t count = 0;
    CompareWithReference(
        state,
        {.unitsPerRound = double(f.utf8.size()), .unit = BenchmarkUnit::kGigabytesPerSecond, .roundsPerIteration = 16},
        [&] {
            ConvertUTF8ToUTF16(f.utf8.data(), f.utf8.size(), f.units.data(), &count);
            benchmark::DoNotOptimize(count);
        },
        [&] {
            // Both sides write to the same output buffer, so neither gains from a different memory
            // placement.
            benchmark::DoNotOptimize(PlainUTF8ToUTF16(reinterpret_cast<const uint8_t*>(f.utf8.data()), f.utf8.size(),
                                                      f.units.data()));
        });
}

void UTF8ToUTF16_VersusIconv(benchmark::State& state)
{
    Fixture f(size_t(state.range(0)));
    // iconv_open takes the target encoding first. Naming the byte order keeps a byte order mark
    // out of the output.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    size_t count = 0;
    CompareWithReference(
        state,
        {.unitsPerRound = double(f.utf8.size()), .unit = BenchmarkUnit::kGigabytesPerSecond, .roundsPerIteration = 16},
        [&] {
            ConvertUTF8ToUTF16(f.utf8.data(), f.utf8.size(), f.units.data(), &count);
            benchmark::DoNotOptimize(count);
        },
        [&] {
            benchmark::DoNotOptimize(
                IconvConvert(cd, f.utf8.data(), f.utf8.size(), f.units.data(), f.units.size() * 2));
        });
    iconv_close(cd);
}

void UTF16ToUTF8_VersusPlainLoop(benchmark::State& state)
{
    Fixture f(size_t(state.range(0)));
    size_t count = 0;
    CompareWithReference(
        state,
        {.unitsPerRound = double(f.utf16.size() * 2),
         .unit = BenchmarkUnit::kGigabytesPerSecond,
         .roundsPerIteration = 16},
        [&] {
            ConvertUTF16ToUTF8(f.utf16.data(), f.utf16.size(), f.bytes.data(), &count);
            benchmark::DoNotOptimize(count);
        },
        [&] {
            benchmark::DoNotOptimize(
                PlainUTF16ToUTF8(f.utf16.data(), f.utf16.size(), reinterpret_cast<uint8_t*>(f.bytes.data())));
        });
}

void UTF16ToUTF8_VersusIconv(benchmark::State& state)
{
    Fixture f(size_t(state.range(0)));
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    size_t count = 0;
    CompareWithReference(
        state,
        {.unitsPerRound = double(f.utf16.size() * 2),
         .unit = BenchmarkUnit::kGigabytesPerSecond,
         .roundsPerIteration = 16},
        [&] {
            ConvertUTF16ToUTF8(f.utf16.data(), f.utf16.size(), f.bytes.data(), &count);
            benchmark::DoNotOptimize(count);
        },
        [&] {
            benchmark::DoNotOptimize(
                IconvConvert(cd, f.utf16.data(), f.utf16.size() * 2, f.bytes.data(), f.bytes.size()));
        });
    iconv_close(cd);
}
}

BENCHMARK(UTF8ToUTF16_VersusPlainLoop)->Arg(256)->Arg(64 << 10);
BENCHMARK(UTF8ToUTF16_VersusIconv)->Arg(256)->Arg(64 << 10);
// The argument is still the size of the UTF-8 text, from which the UTF-16 input is made, so that
// input has a different byte size.
BENCHMARK(UTF16ToUTF8_VersusPlainLoop)->Arg(256)->Arg(64 << 10);
BENCHMARK(UTF16ToUTF8_VersusIconv)->Arg(256)->Arg(64 << 10);
