#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/RegistryLock.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace
{
constexpr const char* kBuiltinKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_OFF",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
    "ENABLE_LOD_FADE",
    "MIREL_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "ETC1_EXTERNAL_ALPHA",
};

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct KeywordRegistry
{
    // In byte order; owns the name copies.
    std::map<const char*, int32_t, NameLess, LabelStlAllocator<std::pair<const char* const, int32_t>, kMemShader>>
        names;
    // The same copies by index.
    const char* byIndex[kMaxShaderKeywords] = {};
};

constinit KeywordRegistry* s_Registry = nullptr;
// Shared by lookups of known names, held alone to register one.
constinit RegistryLock s_Lock;

// With the lock held alone and room left.
int32_t RegisterLocked(KeywordRegistry& registry, const char* name)
{
    const int32_t index = int32_t(registry.names.size());
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(MIREL_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    registry.names.emplace(copy, index);
    registry.byIndex[index] = copy;
    return index;
}

// With the lock held alone.
KeywordRegistry& EnsureRegistryLocked()
{
    if (s_Registry == nullptr)
    {
        s_Registry = MIREL_NEW(KeywordRegistry, kMemShader);
        for (const char* name : kBuiltinKeywordNames)
            RegisterLocked(*s_Registry, name);
    }
    return *s_Registry;
}

// -1 when the name is not registered (or there is no registry yet).
int32_t FindKeyword(const char* name)
{
    std::shared_lock lock(s_Lock);
    if (s_Registry == nullptr)
        return -1;
    const auto it = s_Registry->names.find(name);
    return it == s_Registry->names.end() ? -1 : it->second;
}
} // namespace

int32_t GetOrCreateShaderKeyword(const char* name)
{
    MIREL_ASSERT(name != nullptr);
    if (name == nullptr)
        name = "";
    if (const int32_t index = FindKeyword(name); index != -1)
        return index;

    core::string message;
    {
        std::unique_lock lock(s_Lock);
        KeywordRegistry& registry = EnsureRegistryLocked();
        if (const auto it = registry.names.find(name); it != registry.names.end())
            return it->second;
        if (registry.names.size() < size_t(kMaxShaderKeywords))
            return RegisterLocked(registry, name);
        // A full registry takes no more names, so the list below is the same for every refused one
        // and the text differs only by the name: each refused name is reported once.
        message = FormatString("Maximum number (%i) of shader keywords exceeded, keyword ", kMaxShaderKeywords);
        message += name;
        message += " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                   "Keywords used in project now:";
        for (const auto& [registered, index] : registry.names)
        {
            message += " ";
            message += registered;
        }
    }
    LogMessageOnce(message.c_str(), kLogScriptingError, 0);
    return kMaxShaderKeywords - 1;
}

const char* GetShaderKeywordName(int32_t index)
{
    if (uint32_t(index) >= uint32_t(kMaxShaderKeywords))
        return "";
    {
        std::shared_lock lock(s_Lock);
        if (s_Registry != nullptr)
            return s_Registry->byIndex[index] != nullptr ? s_Registry->byIndex[index] : "";
    }
    std::unique_lock lock(s_Lock);
    const char* name = EnsureRegistryLocked().byIndex[index];
    return name != nullptr ? name : "";
}

void ParseShaderKeywordString(const core::string& text, ShaderKeywordSet& keywords)
{
    keywords.Reset();
    const size_t length = text.size();
    // One buffer for every piece: on the stack for ordinary texts, a temporary block for longer.
    constexpr size_t kStackTextLength = 1983;
    char stackBuffer[kStackTextLength + 16];
    char* buffer = stackBuffer;
    if (length > kStackTextLength)
        buffer = static_cast<char*>(MIREL_MALLOC(kMemTempAlloc, length + 16));

    const char* const begin = text.data();
    const char* const end = begin + length;
    for (const char* piece = begin; piece < end;)
    {
        if (*piece == ' ')
        {
            ++piece;
            continue;
        }
        const char* pieceEnd = piece;
        while (pieceEnd < end && *pieceEnd != ' ')
            ++pieceEnd;
        const size_t pieceLength = size_t(pieceEnd - piece);
        std::memcpy(buffer, piece, pieceLength);
        buffer[pieceLength] = '\0';
        // A stored text may hold a NUL: the name ends there, and a piece that starts with one
        // names nothing, as an empty piece does (no keyword is written back as "").
        if (buffer[0] != '\0')
            keywords.Enable(GetOrCreateShaderKeyword(buffer));
        piece = pieceEnd;
    }

    if (buffer != stackBuffer)
        MIREL_FREE(kMemTempAlloc, buffer);
}

void ShaderKeywordSetToNames(const ShaderKeywordSet& keywords, std::vector<core::string>& names)
{
    names.clear();
    names.reserve(size_t(keywords.Count()));
    for (int32_t index = 0; index < kMaxShaderKeywords; ++index)
        if (keywords.IsEnabled(index))
            names.emplace_back(GetShaderKeywordName(index));
    std::sort(names.begin(), names.end());
}

void ShaderKeywordSetToString(const ShaderKeywordSet& keywords, core::string& text)
{
    std::vector<core::string> names;
    ShaderKeywordSetToNames(keywords, names);
    text.clear();
    for (const core::string& name : names)
    {
        if (!text.empty())
            text += " ";
        text += name;
    }
}

void InitializeBuiltinShaderKeywords()
{
    std::unique_lock lock(s_Lock);
    EnsureRegistryLocked();
}

void DestroyShaderKeywords()
{
    std::unique_lock lock(s_Lock);
    if (s_Registry == nullptr)
        return;
    for (const auto& [name, index] : s_Registry->names)
        MIREL_FREE(kMemShader, const_cast<char*>(name));
    MIREL_DELETE(s_Registry, kMemShader);
    s_Registry = nullptr;
}
