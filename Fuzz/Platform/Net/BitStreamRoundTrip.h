#pragma once

// What the targets over the transport's bit streams share: a message read from the input writes
// back and reads again the same.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Net/BitStream.h"

#include <cstddef>
#include <cstdint>

namespace fuzz
{
// Reads a T from the input; when that takes, checks it, writes it out and requires that the bytes
// written read again to a T alike by same.
template <typename T, typename Read, typename Write, typename Check, typename Same>
void RequireRoundTrip(const uint8_t* data, size_t size, Read read, Write write, Check check, Same same)
{
    Mirel::Net::BitStream in(data, size);
    T value;
    if (!read(in, value))
        return;
    check(value);
    Mirel::Net::BitStream out;
    write(out, value);
    T again;
    Require(read(out, again) && same(value, again));
}

template <typename T, typename Read, typename Write, typename Same>
void RequireRoundTrip(const uint8_t* data, size_t size, Read read, Write write, Same same)
{
    RequireRoundTrip<T>(data, size, read, write, [](const T&) {}, same);
}
} // namespace fuzz
