#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/Hash.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace
{
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Names come from the loading thread (shaders' programs) and the main thread (scripts) at once:
// lookups of known names share the lock, new names take it alone.
struct PropertyNameRegistry
{
    // In byte order; owns the name copies.
    std::map<const char*, int32_t, NameLess, LabelStlAllocator<std::pair<const char* const, int32_t>, kMemShader>>
        names;
    // The same names by hash, for the lookups of known names.
    std::unordered_map<std::string_view, int32_t, std::hash<std::string_view>, std::equal_to<std::string_view>,
                       LabelStlAllocator<std::pair<const std::string_view, int32_t>, kMemShader>>
        byText;
    dynamic_array<const char*> ordinary{kMemShader};
    int32_t nextOrdinary = 0;
};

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

// Readers share it, a writer holds it alone. Lookups of known names are what every material and
// renderer does, so a reader pays one atomic add; new names are rare and wait for the readers.
// Constant-initialised, so names declared as static objects may take it before any initialiser ran.
class RegistryLock
{
public:
    void lock_shared()
    {
        for (;;)
        {
            int32_t state = m_State.load(std::memory_order_relaxed);
            if (state >= 0 && m_State.compare_exchange_weak(state, state + 1, std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
    }
    void unlock_shared() { m_State.fetch_sub(1, std::memory_order_release); }
    void lock()
    {
        for (;;)
        {
            int32_t idle = 0;
            if (m_State.compare_exchange_weak(idle, -1, std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
    }
    void unlock() { m_State.store(0, std::memory_order_release); }

private:
    // Readers inside; -1 a writer.
    std::atomic<int32_t> m_State{0};
};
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
    s_Registry->byText.emplace(std::string_view(copy, length), id);
    return id;
}

// -1 when the registry does not know the name (or does not exist).
int32_t FindKnown(const char* name)
{
    std::shared_lock lock(s_Lock);
    if (s_Registry == nullptr)
        return -1;
    const auto it = s_Registry->byText.find(std::string_view(name));
    return it != s_Registry->byText.end() ? it->second : -1;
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
}

void CleanupShaderPropertyNames()
{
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
