#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Assert.h"

#include <bit>
#include <cstdint>
#include <vector>

// Shader keywords: the names ("SHADOWS_SCREEN", "FOG_LINEAR") that pick a program's variant. Every
// name maps once to an index 0..127 in one global registry, and a combination of keywords is a
// fixed 128-bit set, so that variants are matched and cached by value, never by text.
//
//   ShaderKeywordSet keywords;
//   ParseShaderKeywordString("FOG_LINEAR SHADOWS_SCREEN", keywords); // bits 20 and 7
//   keywords.Enable(GetOrCreateShaderKeyword("_EMISSION"));
//   core::string text;
//   ShaderKeywordSetToString(keywords, text); // "FOG_LINEAR SHADOWS_SCREEN _EMISSION"
//
// Any thread may look names up and register new ones: shaders parse on the loading thread while
// materials and scripts switch keywords on the main thread. Known names only read.

constexpr int kMaxShaderKeywords = 128;

// The built-in keywords, registered first at start-up, so their indices are fixed.
enum BuiltinShaderKeyword : int32_t
{
    kShaderKeywordSpot = 0,
    kShaderKeywordDirectional = 1,
    kShaderKeywordDirectionalCookie = 2,
    kShaderKeywordPoint = 3,
    kShaderKeywordPointCookie = 4,
    kShaderKeywordShadowsOff = 5,
    kShaderKeywordShadowsDepth = 6,
    kShaderKeywordShadowsScreen = 7,
    kShaderKeywordShadowsCube = 8,
    kShaderKeywordShadowsSoft = 9,
    kShaderKeywordShadowsSplitSpheres = 10,
    kShaderKeywordShadowsNative = 11,
    kShaderKeywordShadowsSingleCascade = 12,
    kShaderKeywordLightmapOff = 13,
    kShaderKeywordLightmapOn = 14,
    kShaderKeywordDirLightmapOff = 15,
    kShaderKeywordDirLightmapCombined = 16,
    kShaderKeywordDirLightmapSeparate = 17,
    kShaderKeywordDynamicLightmapOff = 18,
    kShaderKeywordDynamicLightmapOn = 19,
    kShaderKeywordFogLinear = 20,
    kShaderKeywordFogExp = 21,
    kShaderKeywordFogExp2 = 22,
    kShaderKeywordEmission = 23,
    kShaderKeywordVertexLightOn = 24,
    kShaderKeywordSoftParticlesOn = 25,
    kShaderKeywordHdrLightPrepassOn = 26,
    kShaderKeywordEnableLodFade = 27,
    kShaderKeywordHdrOn = 28,
    kShaderKeywordLodFadePercentage = 29,
    kShaderKeywordLodFadeCrossfade = 30,
    kShaderKeywordEtc1ExternalAlpha = 31,
    kBuiltinShaderKeywordCount = 32,
};

// The shadow keywords (depth, screen, cube) in the first word.
constexpr uint64_t kShadowShaderKeywordsMask = 0x1C0;

// A set of keyword indices: index i is bit (i mod 64) of word (i / 64). A plain 16-byte value.
class ShaderKeywordSet
{
public:
    void Enable(int32_t index) { m_Words[Word(index)] |= Bit(index); }
    void Disable(int32_t index) { m_Words[Word(index)] &= ~Bit(index); }
    bool IsEnabled(int32_t index) const { return (m_Words[Word(index)] & Bit(index)) != 0; }
    void Reset() { m_Words[0] = m_Words[1] = 0; }
    int Count() const { return std::popcount(m_Words[0]) + std::popcount(m_Words[1]); }
    bool IsEmpty() const { return (m_Words[0] | m_Words[1]) == 0; }
    uint64_t GetWord(int word) const { return m_Words[word]; }
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        m_Words[0] |= other.m_Words[0];
        m_Words[1] |= other.m_Words[1];
        return *this;
    }

    friend bool operator==(const ShaderKeywordSet&, const ShaderKeywordSet&) = default;

private:
    static int Word(int32_t index)
    {
        MIREL_ASSERT(uint32_t(index) < uint32_t(kMaxShaderKeywords));
        return (index >> 6) & 1;
    }
    static uint64_t Bit(int32_t index) { return uint64_t(1) << (index & 63); }

    uint64_t m_Words[2] = {0, 0};
};

// The index of a name (case-sensitive), registered when new. With 128 names registered a new
// name is not registered: the "Maximum number (%i) of shader keywords exceeded" error is logged
// once for it and 127 answered, so its bit aliases the last keyword's.
int32_t GetOrCreateShaderKeyword(const char* name);
// The registered name of an index; "" for an index without one. Stays valid until shutdown.
const char* GetShaderKeywordName(int32_t index);
// The set of the space-separated names of a stored keyword text (materials, shader binaries);
// empty pieces are skipped and new names registered.
void ParseShaderKeywordString(const core::string& text, ShaderKeywordSet& keywords);
// The names of the set's keywords in ascending byte order.
void ShaderKeywordSetToNames(const ShaderKeywordSet& keywords, std::vector<core::string>& names);
// Those names joined by single spaces: the stored keyword text.
void ShaderKeywordSetToString(const ShaderKeywordSet& keywords, core::string& text);

// The registry from the shader module's start-up to its shutdown: the 32 built-in names first.
// A lookup before start-up makes the registry with them.
void InitializeBuiltinShaderKeywords();
void DestroyShaderKeywords();
