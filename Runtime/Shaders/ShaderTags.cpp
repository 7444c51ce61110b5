/*
 * Gives shader tag names small integer ids and reads the queue and light mode out of tag values.
 * Names and ids live in one registry, made by start-up or by the first name lookup, whichever
 * comes first, and guarded by one lock that known names only share. ComputeShaderLightMode turns
 * ids back into text through that registry, while ParseRenderQueue works on plain text and needs
 * no registry. Name pointers handed out stay valid until DestroyShaderTags.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/RegistryLock.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>

namespace
{
// Registered in this order into an empty registry, so a name's position is its id: "LIGHTMODE" is
// 0 and "true" is 6. Moving an entry changes the ids.
constexpr const char* kBuiltinTagNames[kBuiltinShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR",      "Vertex",          "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT",
};

constexpr const char* kUnknownTag = "<unknown tag>";

struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const { return CompareCaseInsensitive(a, b) < 0; }
};

// Ids are positions in byId, so both containers must gain each name together. Because the first
// spelling is kept, looking up "LightMode" finds id 0, whose name reads "LIGHTMODE".
struct TagRegistry
{
    // In case-insensitive order; owns the name copies, as first written.
    std::map<const char*, int32_t, CaseInsensitiveLess,
             LabelStlAllocator<std::pair<const char* const, int32_t>, kMemShader>>
        names;
    // The same copies by id.
    dynamic_array<const char*> byId{kMemShader};
};

constinit TagRegistry* s_Registry = nullptr;
// Shared by lookups of known names, held alone to register one.
constinit RegistryLock s_Lock;

// With the lock held alone.
int32_t RegisterLocked(TagRegistry& registry, const char* name)
{
    const int32_t id = int32_t(registry.byId.size());
    const size_t length = std::strlen(name);
    // The map keeps the pointer as its key, so it needs a copy that outlives the caller's text.
    auto* copy = static_cast<char*>(MIREL_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    registry.names.emplace(copy, id);
    registry.byId.push_back(copy);
    return id;
}

// With the lock held alone.
TagRegistry& EnsureRegistryLocked()
{
    if (s_Registry == nullptr)
    {
        s_Registry = MIREL_NEW(TagRegistry, kMemShader);
        for (const char* name : kBuiltinTagNames)
            RegisterLocked(*s_Registry, name);
    }
    return *s_Registry;
}

// The length must equal that of the name, since it bounds the comparison and marks where the
// offset starts.
struct RenderQueueName
{
    const char* name;
    size_t length;
    int32_t value;
};

// Tried in this order; no name is the beginning of another.
constexpr RenderQueueName kRenderQueueNames[] = {
    {"BACKGROUND", 10, 1000},  {"GEOMETRY", 8, 2000}, {"ALPHATEST", 9, 2450},
    {"TRANSPARENT", 11, 3000}, {"OVERLAY", 7, 4000},
};

// Indexed by light mode, in step with kShaderLightModeRenderPaths: entry 4, "FORWARDBASE", belongs
// to the forward path.
constexpr const char* kLightModeNames[kShaderLightModeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM",    "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",    "META",
};

// Changes only a-z, whatever the locale, and leaves other bytes as they are.
template <class String>
void UpperCaseAscii(String& text)
{
    char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        if (bytes[i] >= 'a' && bytes[i] <= 'z')
            bytes[i] = char(bytes[i] - 'a' + 'A');
}
} // namespace

const int32_t kShaderLightModeRenderPaths[kShaderLightModeCount] = {
    kShaderRenderPathNone,
    kShaderRenderPathVertex,
    kShaderRenderPathVertexLightmaps,
    kShaderRenderPathVertexLightmaps,
    kShaderRenderPathForward,
    kShaderRenderPathForward,
    kShaderRenderPathPrepass,
    kShaderRenderPathPrepass,
    kShaderRenderPathNone,
    kShaderRenderPathNone,
    kShaderRenderPathDeferred,
    kShaderRenderPathNone,
};

int32_t ShaderTagNameToID(const char* name)
{
    MIREL_ASSERT(name != nullptr);
    if (name == nullptr)
        name = "";
    {
        std::shared_lock lock(s_Lock);
        if (s_Registry != nullptr)
            if (const auto it = s_Registry->names.find(name); it != s_Registry->names.end())
                return it->second;
    }
    std::unique_lock lock(s_Lock);
    // Searched again because another thread may have registered the name between the two locks.
    TagRegistry& registry = EnsureRegistryLocked();
    if (const auto it = registry.names.find(name); it != registry.names.end())
        return it->second;
    return RegisterLocked(registry, name);
}

const char* ShaderTagIDToName(int32_t id)
{
    std::shared_lock lock(s_Lock);
    // Must come before the built-in table is indexed, where a negative id would read outside it.
    if (id < 0)
        return kUnknownTag;
    // Before start-up the table answers with the ids that registration will give, so reading a
    // name need not create the registry.
    if (s_Registry == nullptr)
        return id < kBuiltinShaderTagCount ? kBuiltinTagNames[id] : kUnknownTag;
    return size_t(id) < s_Registry->byId.size() ? s_Registry->byId[size_t(id)] : kUnknownTag;
}

// Accepts a queue name in any case, alone or followed by an offset: "Geometry" gives 2000,
// "Geometry+10" gives 2010 and "Transparent-1" gives 2999. On failure the queue is left untouched.
bool ParseRenderQueue(const char* text, int32_t& queue)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(text);
    core::temp_string upper(text, length);
    UpperCaseAscii(upper);
    for (const RenderQueueName& row : kRenderQueueNames)
    {
        if (length < row.length || std::memcmp(upper.c_str(), row.name, row.length) != 0)
            continue;
        if (length == row.length)
        {
            queue = row.value;
            return true;
        }
        const char* const start = upper.c_str() + row.length;
        char* end = nullptr;
        const long long number = std::strtoll(start, &end, 10);
        // The name is followed by something other than a number, as in "GeometryX".
        if (end == start)
            continue;
        // The sum is formed in 64 bits: a number near the int32 limits would wrap an int, and one
        // past the long range comes back clamped, far outside. Either is no queue.
        if (number < int64_t(std::numeric_limits<int32_t>::min()) - row.value ||
            number > int64_t(std::numeric_limits<int32_t>::max()) - row.value)
            return false;
        queue = int32_t(row.value + number);
        return true;
    }
    return false;
}

// Both results are always written. A missing or unknown light mode gives the "always" mode, and
// only the unknown one logs an error.
void ComputeShaderLightMode(const ShaderTagMap& tags, int32_t& lightMode, bool& requiresSoftVegetation)
{
    lightMode = kShaderLightModeAlways;
    if (const auto it = tags.find(kShaderTagLightMode); it != tags.end())
    {
        const char* name = ShaderTagIDToName(it->second);
        int32_t found = -1;
        for (int32_t mode = 0; mode < kShaderLightModeCount && found == -1; ++mode)
            if (CompareCaseInsensitive(name, kLightModeNames[mode]) == 0)
                found = mode;
        if (found == -1)
            LogMessage(Concat("Invalid lightMode: ", name).c_str(), 0, "", 0, kLogError, 0, 0, 0);
        else
            lightMode = found;
    }

    requiresSoftVegetation = false;
    if (const auto it = tags.find(kShaderTagRequireOptions); it != tags.end())
    {
        core::string options(ShaderTagIDToName(it->second));
        UpperCaseAscii(options);
        // Found anywhere in the value, so the option may stand among others.
        requiresSoftVegetation = std::strstr(options.c_str(), "SOFTVEGETATION") != nullptr;
    }
}

void InitializeBuiltinShaderTags()
{
    std::unique_lock lock(s_Lock);
    EnsureRegistryLocked();
}

void DestroyShaderTags()
{
    std::unique_lock lock(s_Lock);
    if (s_Registry == nullptr)
        return;
    // The map's keys are these same copies, so each is freed once, through byId. Deleting the map
    // afterwards does not read them.
    for (const char* name : s_Registry->byId)
        MIREL_FREE(kMemShader, const_cast<char*>(name));
    MIREL_DELETE(s_Registry, kMemShader);
    // A later name lookup then builds a new registry with the built-in names; other names may get
    // different ids.
    s_Registry = nullptr;
}
