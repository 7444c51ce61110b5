#pragma once

// The GI kit's light descriptions, its command base with the update-light commands, and the
// worker's command ring, into which the host writes commands in place.
//
//   void* room = worker.GetCommandRing().Reserve(sizeof(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>));
//   new (room) Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(guid, light, 0);
//   worker.GetCommandRing().Commit();
//   worker.SignalCommands();
#include "Platform/GIKit/GeoCore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GIKit
{
namespace Enlighten
{

class MultithreadCpuWorker;

// Light descriptions: the wire format between host and kit. Fields without a meaning for a kind
// are zeros.
struct DirectionalLight
{
    static constexpr int32_t kType = 2;
    int32_t type = kType;
    uint8_t flags = 0;
    uint8_t unset0[3] = {};
    uint64_t reserved = 0;
    float direction[4] = {};
    float colour[4] = {};
    uint32_t mask = 0xFFFFFFFFu;
    uint8_t unset1[12] = {};
};

struct PointLight
{
    static constexpr int32_t kType = 1;
    int32_t type = kType;
    uint8_t flags = 0;
    uint8_t unset0[3] = {};
    uint64_t reserved = 0;
    float position[4] = {};
    float colour[4] = {};
    uint32_t mask = 0;
    float range = 0;
    const float* falloffTable = nullptr;
};

struct Spotlight
{
    static constexpr int32_t kType = 0;
    int32_t type = kType;
    uint8_t flags = 0;
    uint8_t unset0[3] = {};
    uint64_t reserved = 0;
    float position[4] = {};
    float direction[4] = {};
    float colour[4] = {};
    uint32_t mask = 0;
    float range = 0;
    float outerAngle = 0;
    float innerAngle = 0;
    const float* falloffTable = nullptr;
    uint8_t unset1[8] = {};
};

static_assert(sizeof(DirectionalLight) == 64 && offsetof(DirectionalLight, direction) == 16 &&
              offsetof(DirectionalLight, colour) == 32 && offsetof(DirectionalLight, mask) == 48);
static_assert(sizeof(PointLight) == 64 && offsetof(PointLight, position) == 16 && offsetof(PointLight, colour) == 32 &&
              offsetof(PointLight, range) == 52 && offsetof(PointLight, falloffTable) == 56);
static_assert(sizeof(Spotlight) == 96 && offsetof(Spotlight, position) == 16 && offsetof(Spotlight, direction) == 32 &&
              offsetof(Spotlight, colour) == 48 && offsetof(Spotlight, range) == 68 &&
              offsetof(Spotlight, outerAngle) == 72 && offsetof(Spotlight, innerAngle) == 76 &&
              offsetof(Spotlight, falloffTable) == 80);

// A light's trailing values, as a command carries them and as the immediate update takes them.
struct LightUpdateFlags
{
    uint8_t directional = 0;
    uint8_t enabled = 1;
    int32_t reserved = 0;
    int32_t count = 1;
};

// A command of the worker's ring: made in place in reserved room, run once on the worker, then
// destroyed there.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(MultithreadCpuWorker& worker) = 0;
};

template <class Light>
class UpdateLightCommandGeneric : public Command
{
public:
    UpdateLightCommandGeneric(const Geo::GeoGuid& guid, const Light& light, uint8_t directional)
        : m_Light(light), m_Guid(guid), m_Directional(directional)
    {
    }
    void Execute(MultithreadCpuWorker& worker) override;

    Light m_Light;
    Geo::GeoGuid m_Guid;
    uint8_t m_Directional;
    uint8_t m_Enabled = 1;
    uint8_t m_Unset[2] = {};
    int32_t m_Reserved = 0;
    int32_t m_Count = 1;
};

// Defined with the worker (UpdateManager.cpp) for the three kinds.
extern template class UpdateLightCommandGeneric<DirectionalLight>;
extern template class UpdateLightCommandGeneric<PointLight>;
extern template class UpdateLightCommandGeneric<Spotlight>;

static_assert(sizeof(UpdateLightCommandGeneric<PointLight>) <= 112);
static_assert(sizeof(UpdateLightCommandGeneric<DirectionalLight>) <= 112);
static_assert(sizeof(UpdateLightCommandGeneric<Spotlight>) <= 144);

// Commands in order, in blocks of the kit's allocator that are reused. Reserve hands out room for
// one command (16-byte aligned); Commit makes the last reserved room part of the ring. One
// producer; the worker runs the committed commands in order.
class CommandRing
{
public:
    static constexpr uint32_t kBlockBytes = 64 * 1024;
    static constexpr uint32_t kMaxCommandBytes = 4096;

    CommandRing() = default;
    ~CommandRing();
    CommandRing(const CommandRing&) = delete;
    CommandRing& operator=(const CommandRing&) = delete;

    // Null for more than kMaxCommandBytes or when memory cannot be had.
    void* Reserve(uint32_t bytes);
    void Commit();
    // Runs and destroys every committed command, oldest first; the room is reused.
    void ExecuteAll(MultithreadCpuWorker& worker);
    bool IsEmpty() const { return m_Committed == 0; }
    size_t GetCommittedCount() const { return m_Committed; }

private:
    struct Block
    {
        uint8_t* bytes;
        uint32_t used;
    };
    std::vector<Block> m_Blocks;
    size_t m_CurrentBlock = 0;
    // The pending reservation: its block and offset (of its 16-byte size header).
    bool m_Reserved = false;
    size_t m_ReservedBlock = 0;
    uint32_t m_ReservedOffset = 0;
    uint32_t m_ReservedBytes = 0;
    size_t m_Committed = 0;
};

} // namespace Enlighten
} // namespace GIKit
