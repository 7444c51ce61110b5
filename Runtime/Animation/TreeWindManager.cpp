/*
 * Works out which wind each tree instance draws with and turns it into shader values. Requests
 * through GetTreeWindForRenderer pick the kind's shared wind, a pooled local one or none, and flag
 * the one they return. UpdateTreeWind then advances the flagged winds only and clears the flags,
 * so a wind nobody asked for stands still. ApplyWindProperties copies a wind's outputs into a
 * sheet. Requests and updates are tied by currentTime, which keys both the cached global wind and
 * each instance's phase steps. The module's start-up must run before any sheet is written, because
 * it interns the property names.
 */
#include "Runtime/Animation/TreeWindManager.h"

#include "Runtime/Camera/Renderers/WindZone.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// The wind vectors in the order of TreeWind's outputs, then the flag and the one name no value is
// written for.
FastPropertyName s_WindVectorNames[TreeWind::kOutputVectorCount];
FastPropertyName s_WindEnabled;
FastPropertyName s_WindAnimation;

// The billboard layout's vectors.
const int kBillboardVectors[] = {TreeWind::kWindVector, TreeWind::kWindGlobal, TreeWind::kWindBranchAdherences};

// The ten output components an instance's own phases replace, as (vector, component), in the
// order of the phases.
const int kPhaseComponents[10][2] = {
    {TreeWind::kWindGlobal, 0},       {TreeWind::kWindBranch, 0},       {TreeWind::kWindBranch, 2},
    {TreeWind::kWindLeaf1Ripple, 0},  {TreeWind::kWindLeaf1Tumble, 0},  {TreeWind::kWindLeaf1Twitch, 2},
    {TreeWind::kWindLeaf2Ripple, 0},  {TreeWind::kWindLeaf2Tumble, 0},  {TreeWind::kWindLeaf2Twitch, 2},
    {TreeWind::kWindFrondRipple, 0},
};

// Below this length a wind has no direction: the target keeps its direction at strength 0.
constexpr float kNoWindLength = 1e-6f;
// A local wind this close to the global one (squared) may go once it has settled.
constexpr float kSameWindSquared = 1e-5f * 1e-5f;

TreeWindManager* s_Manager = nullptr;
// Indexed by TreeWindLayout. ApplyWindProperties compares against these to skip sheets that
// already hold zero wind.
uint32_t s_ZeroWindHash[2] = {0, 0};

// The 3 must match the length of kBillboardVectors, which LayoutVector indexes without a check.
int LayoutVectorCount(TreeWindLayout layout)
{
    return layout == kTreeWindBillboardLayout ? 3 : TreeWind::kOutputVectorCount;
}

int LayoutVector(TreeWindLayout layout, int i)
{
    return layout == kTreeWindBillboardLayout ? kBillboardVectors[i] : i;
}

// Exact compare: a wind of length 1e-7 counts as wind here, while SetTargetWind gives it strength
// 0.
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Splits a wind vector into unit direction and strength: (3, 0, 4) becomes (0.6, 0, 0.8) at
// strength 5. TargetWind multiplies them back, so the result may differ by rounding.
void SetTargetWind(TreeWind& wind, const Vector3f& w)
{
    const float length = Magnitude(w);
    if (length <= kNoWindLength)
    {
        // The pointer leads into the wind's own member, so SetTarget is handed a separate copy.
        const float* current = wind.GetTargetDirection();
        const float direction[3] = {current[0], current[1], current[2]};
        wind.SetTarget(direction, 0.0f);
    }
    else
    {
        const float direction[3] = {w.x / length, w.y / length, w.z / length};
        wind.SetTarget(direction, length);
    }
}

void HeadFor(TreeWind& wind, const Vector3f& w, float time)
{
    SetTargetWind(wind, w);
    wind.Advance(true, time);
}

Vector3f TargetWind(const TreeWind& wind)
{
    const float* d = wind.GetTargetDirection();
    const float s = wind.GetTargetStrength();
    return Vector3f(d[0] * s, d[1] * s, d[2] * s);
}

// The sum is kept until currentTime changes, so a zone altered within one wind time is not noticed
// before the next. The reference points into the manager and a later sum overwrites it.
const Vector3f& GetGlobalWindVector(TreeWindManager& manager)
{
    // Directional zones blow the same everywhere: one sum per wind time.
    if (manager.globalWindTime != manager.currentTime)
    {
        manager.globalWind = SumWindZoneVectors(AABB::Zero, WindZone::kDirectional);
        manager.globalWindTime = manager.currentTime;
    }
    return manager.globalWind;
}

// Returns the local wind, else the shared wind, else null. The shared wind counts only if it is
// registered and is blowing, settling or about to blow; in a settled calm the instance gets null.
TreeWind* GetTreeWind(TreeWindManager& manager, const AABB& bounds, LocalTreeWind*& slot, TreeWind& treeWind)
{
    const Vector3f g = GetGlobalWindVector(manager);
    TreeWind* shared = nullptr;
    for (TreeWindManager::SharedEntry& entry : manager.sharedEntries)
    {
        if (entry.wind != &treeWind)
            continue;
        if (treeWind.GetTargetStrength() != 0.0f || treeWind.IsChanging() || !IsZero(g))
        {
            entry.dirty = true;
            shared = &treeWind;
        }
        break;
    }

    const Vector3f l = SumWindZoneVectors(bounds, WindZone::kSpherical);
    if (slot == nullptr)
    {
        if (IsZero(l))
            return shared;
        void* block = manager.pool.Allocate();
        if (block == nullptr)
            return shared; // the pool logged it; the instance takes the shared wind
        std::memset(block, 0, sizeof(LocalTreeWind));
        LocalTreeWind* local = new (block) LocalTreeWind();
        if (shared != nullptr)
        {
            // Copying the whole wind carries over strength, direction and phases, so the instance
            // goes on from the motion it already showed. Without a shared wind only the parameters
            // are taken and the rest starts from defaults.
            local->wind = *shared;
        }
        else
        {
            local->wind.SetParameters(treeWind.GetParameters());
            local->wind.Advance(true, manager.currentTime);
        }
        SetTargetWind(local->wind, g + l);
        std::vector<LocalTreeWind*>& winds = manager.localWinds;
        // Inserting at the lower bound keeps the list sorted by address, which the binary search
        // in ReleaseLocalTreeWind relies on.
        const auto at = std::lower_bound(winds.begin(), winds.end(), local);
        if (at == winds.end() || *at != local)
            winds.insert(at, local);
        slot = local;
    }

    LocalTreeWind* local = slot;
    // Refreshed on each request, because UpdateTreeWind sums the spherical zones over this stored
    // box.
    local->bounds = bounds;
    // The local target still includes the spherical part. With global (2, 0, 0) and a zone adding
    // (1, 0, 0), the target is (3, 0, 0) and the squared difference 1, so the wind stays. Once the
    // zone is gone, an update heads it for (2, 0, 0), and after settling it is released.
    const Vector3f difference = g - TargetWind(local->wind);
    if (local->wind.IsChanging() || Dot(difference, difference) > kSameWindSquared)
    {
        local->needsUpdate = true;
        return &local->wind;
    }
    ReleaseLocalTreeWind(manager, local);
    slot = nullptr;
    return shared;
}

// The record was built by placement new in a pool block, so the destructor is called by hand
// before the block goes back. The list is left to the caller.
void DestroyLocalWind(TreeWindManager& manager, LocalTreeWind* local)
{
    local->~LocalTreeWind();
    manager.pool.Deallocate(local);
}

void InitializeTreeWindModule(void*)
{
    for (int i = 0; i < TreeWind::kOutputVectorCount; ++i)
        s_WindVectorNames[i].Init(TreeWind::kOutputPropertyNames[i]);
    s_WindAnimation.Init("_ST_WindAnimation");
    s_WindEnabled.Init("_WindEnabled");
    s_Manager = MIREL_NEW(TreeWindManager, kMemTerrain);
    for (TreeWindLayout layout : {kTreeWindMeshLayout, kTreeWindBillboardLayout})
    {
        // A throwaway sheet per layout gives the hash of zero wind. The names above must be
        // interned first, since their indices go into the sheet.
        ShaderPropertySheet sheet(kMemTerrain);
        ResetWindProperties(sheet, layout);
        sheet.ComputeHash();
        s_ZeroWindHash[layout] = sheet.GetHash();
    }
}

void CleanupTreeWindModule(void*)
{
    MIREL_DELETE(s_Manager, kMemTerrain);
    s_Manager = nullptr;
}
} // namespace

// NaN equals no number, so the first request sums the directional zones even while currentTime is
// still 0.
TreeWindManager::TreeWindManager()
    : sharedEntries(kMemTerrain),
      pool(sizeof(LocalTreeWind), 20 * sizeof(LocalTreeWind), kMemTerrain, 16),
      globalWindTime(std::numeric_limits<float>::quiet_NaN())
{
}

// Destroys directly, since ReleaseLocalTreeWind would erase from the list being walked. The pool
// is still alive here, but slots held by instances are not cleared and must not be used
// afterwards.
TreeWindManager::~TreeWindManager()
{
    for (LocalTreeWind* local : localWinds)
        DestroyLocalWind(*this, local);
}

TreeWindManager* GetTreeWindManager()
{
    return s_Manager;
}

void RegisterTreeWindModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InitializeTreeWindModule, &CleanupTreeWindModule, 1, nullptr);
}

void AddSharedTreeWind(TreeWindManager& manager, TreeWind& wind)
{
    // One entry per wind: GetTreeWind flags only the first match, so a duplicate would keep a
    // dirty flag of its own that no request sets.
    for (const TreeWindManager::SharedEntry& entry : manager.sharedEntries)
    {
        if (entry.wind == &wind)
            return;
    }
    manager.sharedEntries.push_back(TreeWindManager::SharedEntry {&wind, false});
}

void RemoveSharedTreeWind(TreeWindManager& manager, const TreeWind& wind)
{
    for (auto it = manager.sharedEntries.begin(); it != manager.sharedEntries.end(); ++it)
    {
        if (it->wind == &wind)
        {
            manager.sharedEntries.erase(it);
            return;
        }
    }
}

// Contributions add up, so equal and opposite zones cancel to zero and read as no wind.
Vector3f SumWindZoneVectors(const AABB& bounds, int32_t mode)
{
    Vector3f sum(0, 0, 0);
    for (const WindZone* zone : GetWindSources())
    {
        Vector3f direction;
        float strength = 0.0f;
        if (zone->mode == mode && zone->ComputeWindVector(bounds, direction, strength))
            sum = sum + direction * strength;
    }
    return sum;
}

void ResetWindProperties(ShaderPropertySheet& sheet, TreeWindLayout layout)
{
    sheet.Clear(true);
    // The flag plus the layout's vectors: 1 + 3 = 4 or 1 + 15 = 16.
    sheet.Reserve(layout == kTreeWindBillboardLayout ? 4 : 16);
    sheet.SetFloat(s_WindEnabled.index, false, 0.0f);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < LayoutVectorCount(layout); ++i)
        sheet.SetVector(s_WindVectorNames[LayoutVector(layout, i)].index, zero, false);
}

TreeWind* GetTreeWindForRenderer(TreeWindManager& manager, WindPhaseRecord& state, LocalTreeWind*& localWind,
                                 const AABB& bounds, TreeWind& treeWind)
{
    TreeWind* wind = GetTreeWind(manager, bounds, localWind, treeWind);
    if (wind == nullptr)
    {
        ClearWindPhaseRecord(state);
        return nullptr;
    }
    // The phases take one update's steps once per wind time, however often the instance draws.
    if (state.time != manager.currentTime)
    {
        state.time = manager.currentTime;
        wind->AddPhaseSteps(state.phases);
    }
    return wind;
}

void ApplyWindProperties(ShaderPropertySheet& sheet, TreeWindLayout layout, const TreeWind* wind,
                         const WindPhaseRecord& state)
{
    if (wind == nullptr)
    {
        if (sheet.GetHash() == s_ZeroWindHash[layout])
            return;
        // Same properties and values as ResetWindProperties, so after rehashing the next call with
        // null can return early.
        sheet.SetFloat(s_WindEnabled.index, false, 0.0f);
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < LayoutVectorCount(layout); ++i)
            sheet.SetVector(s_WindVectorNames[LayoutVector(layout, i)].index, zero, false);
        sheet.ComputeHash();
        return;
    }

    float values[TreeWind::kOutputVectorCount * 4];
    // The wind may be shared by many instances, so this instance's phases go into a copy.
    std::memcpy(values, wind->Outputs(), sizeof(values));
    if (layout == kTreeWindBillboardLayout)
    {
        // Billboards carry no global sway of their own.
        values[TreeWind::kWindGlobal * 4] = 0.0f;
    }
    else
    {
        // For n = 5 the pair is (kWindLeaf1Twitch, 2), so phases[5] lands in values[10 * 4 + 2],
        // which is values[42].
        for (int n = 0; n < 10; ++n)
            values[kPhaseComponents[n][0] * 4 + kPhaseComponents[n][1]] = state.phases[n];
    }
    sheet.SetFloat(s_WindEnabled.index, false, 1.0f);
    for (int i = 0; i < LayoutVectorCount(layout); ++i)
    {
        const int vector = LayoutVector(layout, i);
        sheet.SetVector(s_WindVectorNames[vector].index, values + vector * 4, false);
    }
    // The null path above trusts the stored hash, so it has to follow every change of values.
    sheet.ComputeHash();
}

// Takes the pointer by value: the caller must clear its own slot, as GetTreeWind does.
void ReleaseLocalTreeWind(TreeWindManager& manager, LocalTreeWind* localWind)
{
    if (localWind == nullptr)
        return;
    std::vector<LocalTreeWind*>& winds = manager.localWinds;
    const auto at = std::lower_bound(winds.begin(), winds.end(), localWind);
    // A wind that is not listed is not this manager's to give back.
    MIREL_ASSERT(at != winds.end() && *at == localWind);
    // lower_bound yields the first address not below the one sought, so a miss shows up as the end
    // or as another pointer; nothing is freed then.
    if (at == winds.end() || *at != localWind)
        return;
    winds.erase(at);
    DestroyLocalWind(manager, localWind);
}

void UpdateTreeWind(TreeWindManager& manager, float time)
{
    // Read while currentTime is still the old one, so this reuses the sum the requests since the
    // last update worked with, if there were any.
    const Vector3f g = GetGlobalWindVector(manager);
    for (TreeWindManager::SharedEntry& entry : manager.sharedEntries)
    {
        if (entry.dirty)
        {
            HeadFor(*entry.wind, g, time);
            entry.dirty = false;
        }
        else
        {
            // Moves the last time along without advancing, so an idle stretch is not left between
            // it and the next Advance.
            entry.wind->SetTime(time);
        }
    }
    for (LocalTreeWind* local : manager.localWinds)
    {
        if (local->needsUpdate)
        {
            HeadFor(local->wind, g + SumWindZoneVectors(local->bounds, WindZone::kSpherical), time);
            local->needsUpdate = false;
        }
        else
        {
            local->wind.SetTime(time);
        }
    }
    // Set last. A new value makes the next request sum the directional zones again and lets each
    // phase record take one more set of steps.
    manager.currentTime = time;
}
