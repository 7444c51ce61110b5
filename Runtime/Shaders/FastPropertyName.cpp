#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/RegistryLock.h"
#include "Runtime/Utilities/Hash.h"

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace
{
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// One name of the known-name table; an empty slot has no text.
struct KnownName
{
    const char* text;
    uint32_t hash;
    uint32_t length;
    int32_t id;
};

uint64_t LoadWord(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

uint32_t LoadHalfWord(const char* bytes)
{
    uint32_t half;
    std::memcpy(&half, bytes, sizeof(half));
    return half;
}

// The hash of the known-name table: the length, then the text eight bytes at a time (the last
// word overlapping the one before when the length is no multiple of eight), each folded in by a
// multiply and a shift, then the high bits mixed into the low ones the table indexes by. Names are
// short and never hostile; equal hashes still compare the text.
uint32_t KnownNameHash(const char* text, size_t length)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto fold = [](uint64_t hash, uint64_t bytes) {
        hash = (hash ^ bytes) * kMultiplier;
        return hash ^ (hash >> 32);
    };
    uint64_t hash = fold(0, length);
    if (length >= 8)
    {
        const size_t last = length - 8;
        for (size_t offset = 0; offset < last; offset += 8)
            hash = fold(hash, LoadWord(text + offset));
        hash = fold(hash, LoadWord(text + last));
    }
    else if (length >= 4)
        hash = fold(hash, uint64_t(LoadHalfWord(text)) << 32 | LoadHalfWord(text + length - 4));
    else if (length > 0)
        hash = fold(hash, uint64_t(uint8_t(text[0])) << 16 | uint64_t(uint8_t(text[length / 2])) << 8 |
                              uint8_t(text[length - 1]));
    hash *= kMultiplier;
    return uint32_t(hash >> 32);
}

// Both texts hold length bytes.
bool SameText(const char* a, const char* b, size_t length)
{
    if (length >= 8)
    {
        const size_t last = length - 8;
        for (size_t offset = 0; offset < last; offset += 8)
            if (LoadWord(a + offset) != LoadWord(b + offset))
                return false;
        return LoadWord(a + last) == LoadWord(b + last);
    }
    if (length >= 4)
        return LoadHalfWord(a) == LoadHalfWord(b) && LoadHalfWord(a + length - 4) == LoadHalfWord(b + length - 4);
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Names come from the loading thread (shaders' programs) and the main thread (scripts) at once:
// lookups of known names share the lock, new names take it alone.
struct PropertyNameRegistry
{
    // In byte order; owns the name copies.
    std::map<const char*, int32_t, NameLess, LabelStlAllocator<std::pair<const char* const, int32_t>, kMemShader>>
        names;
    // The same names by KnownNameHash, open-addressed with linear probing; the slot count is a power
    // of two and at least twice the names, so a probe ends soon at an empty slot.
    dynamic_array<KnownName> known{kMemShader};
    dynamic_array<const char*> ordinary{kMemShader};
    int32_t nextOrdinary = 0;
};

// With the lock held alone; the slot count leaves room for the name.
void PlaceKnown(dynamic_array<KnownName>& known, const KnownName& name)
{
    const size_t mask = known.size() - 1;
    size_t slot = name.hash & mask;
    while (known[slot].text != nullptr)
        slot = (slot + 1) & mask;
    known[slot] = name;
}

// With the lock held alone, the name already in names: its slot, the slots doubled first when the
// names would fill more than half of them.
void AddKnown(PropertyNameRegistry& registry, const KnownName& name)
{
    if (registry.names.size() * 2 > registry.known.size())
    {
        dynamic_array<KnownName> grown{kMemShader};
        grown.resize(registry.known.empty() ? 256 : registry.known.size() * 2, KnownName{nullptr, 0, 0, -1});
        for (const KnownName& old : registry.known)
            if (old.text != nullptr)
                PlaceKnown(grown, old);
        registry.known = std::move(grown);
    }
    PlaceKnown(registry.known, name);
}

struct WaitingName
{
    int32_t* id;
    const char* name;
};

// Constant-initialised: names declared as static objects are parked before any start-up code runs.
constinit PropertyNameRegistry* s_Registry = nullptr;
constinit WaitingName s_Waiting[FastPropertyName::kMaxWaitingNames] = {};
constinit int s_WaitingCount = 0;

constexpr const char* kNonInit = "<noninit>";

// Taken by the shared lock for lookups and alone for new names.
constinit RegistryLock s_Lock;

// With the lock held alone.
int32_t InternLocked(const char* name)
{
    if (const auto it = s_Registry->names.find(name); it != s_Registry->names.end())
        return it->second;
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(MIREL_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);
    int32_t id;
    if (const int32_t vector = FindVectorParam(copy); vector >= 0)
        id = FastPropertyName::kVectorTag | vector;
    else if (const int32_t matrix = FindMatrixParam(copy); matrix >= 0)
        id = FastPropertyName::kMatrixTag | matrix;
    else if (const int32_t texture = FindTextureParam(copy); texture >= 0)
        id = FastPropertyName::kTextureTag | texture;
    else
    {
        id = s_Registry->nextOrdinary++;
        s_Registry->ordinary.push_back(copy);
    }
    s_Registry->names.emplace(copy, id);
    AddKnown(*s_Registry, {copy, KnownNameHash(copy, length), uint32_t(length), id});
    return id;
}

// -1 when the registry does not know the name (or does not exist).
int32_t FindKnown(const char* name)
{
    const size_t length = std::strlen(name);
    const uint32_t hash = KnownNameHash(name, length);
    std::shared_lock lock(s_Lock);
    if (s_Registry == nullptr || s_Registry->known.empty())
        return -1;
    const KnownName* known = s_Registry->known.data();
    const size_t mask = s_Registry->known.size() - 1;
    for (size_t slot = hash & mask; known[slot].text != nullptr; slot = (slot + 1) & mask)
        if (known[slot].hash == hash && known[slot].length == length && SameText(known[slot].text, name, length))
            return known[slot].id;
    return -1;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        return;
    if (const int32_t known = FindKnown(name); known != -1)
    {
        index = known;
        return;
    }
    std::unique_lock lock(s_Lock);
    if (s_Registry == nullptr)
    {
        if (s_WaitingCount >= kMaxWaitingNames)
        {
            LogMessage("More shader property names were declared before start-up than the waiting list holds", 0,
                       __FILE__, __LINE__, kLogError | kLogFatal, 0, 0, 0);
            return;
        }
        s_Waiting[s_WaitingCount++] = {&index, name};
        return;
    }
    index = InternLocked(name);
}

const char* FastPropertyName::GetName(int32_t id)
{
    if (id == -1)
        return kNonInit;
    const int32_t slot = id & kIndexMask;
    switch (id & kTagMask)
    {
    case kVectorTag:
        return slot < kBuiltinVectorCount ? GetVectorParamName(slot) : kNonInit;
    case kMatrixTag:
        return slot < kBuiltinMatrixCount ? GetMatrixParamName(slot) : kNonInit;
    case kTextureTag:
        return slot < kBuiltinTextureCount ? GetTextureParamName(slot) : kNonInit;
    default:
        break;
    }
    std::shared_lock lock(s_Lock);
    if (s_Registry == nullptr || size_t(id) >= s_Registry->ordinary.size())
        return kNonInit;
    return s_Registry->ordinary[size_t(id)];
}

int32_t GetPropertyID(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property.index;
}

uint32_t PropertyNameHash(const char* name)
{
    return CRC32Finish(CRC32Update(CRC32Init(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

int32_t FindPropertyByHash(uint32_t hash)
{
    std::shared_lock lock(s_Lock);
    int32_t id = -1;
    if (s_Registry == nullptr)
        return id;
    for (const auto& [name, nameId] : s_Registry->names)
        if (PropertyNameHash(name) == hash)
            id = nameId;
    return id;
}

void InitShaderPropertyNames()
{
    InitBuiltinParamNames();
    std::unique_lock lock(s_Lock);
    if (s_Registry != nullptr)
        return;
    s_Registry = MIREL_NEW(PropertyNameRegistry, kMemShader);
    for (int i = 0; i < s_WaitingCount; ++i)
        *s_Waiting[i].id = InternLocked(s_Waiting[i].name);
    s_WaitingCount = 0;
    // The device layer's program parameters intern their names through the registry.
    SetShaderPropertyNameInterner(&GetPropertyID);
}

void CleanupShaderPropertyNames()
{
    SetShaderPropertyNameInterner(nullptr);
    {
        std::unique_lock lock(s_Lock);
        if (s_Registry != nullptr)
        {
            for (const auto& [name, id] : s_Registry->names)
                MIREL_FREE(kMemShader, const_cast<char*>(name));
            MIREL_DELETE(s_Registry, kMemShader);
            s_Registry = nullptr;
        }
    }
    CleanupBuiltinParamNames();
}

void RegisterShaderPropertyNamesModule(RuntimeCallbackRegistry& registry)
{
    registry.Register([](void*) { InitShaderPropertyNames(); }, [](void*) { CleanupShaderPropertyNames(); }, 0,
                      nullptr);
}
