#pragma once

#include <cstdint>

// A colour of four floats, nominally 0 to 1. Plain value, any thread.
struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
};

// A colour of four bytes, r, g, b, a in memory; as a packed 32-bit word r is the lowest byte and a
// the highest, whatever the host's byte order. Stored as "ColorRGBA" (version 2) holding the word
// "rgba". Plain value, any thread.
struct ColorRGBA32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr bool operator==(const ColorRGBA32&) const = default;

    constexpr uint32_t GetUInt32() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    static constexpr ColorRGBA32 FromUInt32(uint32_t word)
    {
        return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }

    static const char* GetTypeString() { return "ColorRGBA"; }
    // Lets stored array counts be checked against the bytes that remain.
    static constexpr uint64_t kMinimumStoredSize = 4;
    // Defined in ColorUtility.h, which the transferring code includes.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
