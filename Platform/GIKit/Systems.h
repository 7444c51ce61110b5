#pragma once

// The GI kit's solver objects: a system (its GUID, cores, five output slots with their
// output-updated flags) and a probe set (its core, positions and output records). Both come from
// the kit's allocator and are released through Release; the update manager owns them once added.
#include "Platform/GIKit/Albedo.h"
#include "Platform/GIKit/GpuTexture.h"
#include "Platform/GIKit/PrecomputedData.h"
#include "Platform/GIKit/Solver.h"

#include <cstdint>

namespace GIKit
{
namespace Enlighten
{

class MultithreadCpuWorker;

class BaseSystem : public Geo::IGeoReleasable
{
public:
    // Runs the most derived destructor, then frees the object through the kit's allocator.
    void Release() override;

    const Geo::GeoGuid& GetGuid() const { return m_Guid; }
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    bool IsEnvironmentChanged() const { return m_EnvironmentChanged; }

    void SetEnvironmentGuid(const Geo::GeoGuid& guid)
    {
        m_EnvironmentGuid = guid;
        m_EnvironmentChanged = true;
    }

protected:
    ~BaseSystem() override = default;

    friend class MultithreadCpuWorker;
    friend class MultithreadCpuUpdateManager;
    Geo::GeoGuid m_Guid;
    int32_t m_UpdateCounter = -1;
    Geo::GeoGuid m_EnvironmentGuid;
    bool m_EnvironmentChanged = false;
};

class CpuSystemCommon : public BaseSystem
{
public:
    const RadSystemCore* GetRadSystemCore() const { return m_Core; }
    const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }
    const PrecomputedVisibilityData* GetVisibilityData() const { return m_VisibilityData; }
    IGpuTexture* GetOutputTexture(int32_t index) const { return m_OutputTextures[index]; }
    // Whether the last step put output index in place (a step that kept it clears the flag).
    bool IsOutputUpdated(int32_t index) const { return m_OutputUpdated[index]; }
    AlbedoBuffer* GetAlbedoBuffer() const { return m_AlbedoBuffer; }
    EmissiveBuffer* GetEmissiveBuffer() const { return m_EmissiveBuffer; }

protected:
    ~CpuSystemCommon() override = default;

    const RadSystemCore* m_Core = nullptr;
    const InputWorkspace* m_InputWorkspace = nullptr;
    const PrecomputedVisibilityData* m_VisibilityData = nullptr;
    IGpuTexture* m_OutputTextures[kMaxOutputs] = {};
    bool m_OutputUpdated[kMaxOutputs] = {};
    AlbedoBuffer* m_AlbedoBuffer = nullptr;
    EmissiveBuffer* m_EmissiveBuffer = nullptr;
};

// The CPU solver's system. A subclass may make its own output textures and act after each step
// that wrote its outputs.
class CpuSystem : public CpuSystemCommon
{
public:
    CpuSystem() = default;

    // Sets the system up over its data (not owned; they must outlive it) and makes one output
    // texture per output of the core through CreateOutputTexture. False without a core, when the
    // memory cannot be had, or when the data do not fit together (SystemSolver::Build).
    bool Initialise(const RadSystemCore* core, const InputWorkspace* workspace,
                    const PrecomputedVisibilityData* visibility, IGpuTextureAllocator* allocator);

    // Makes output index's texture of the given type; the default asks the manager's allocator.
    virtual IGpuTexture* CreateOutputTexture(int32_t index, int32_t type);
    // After a step has put the outputs in place, on the thread of the per-frame update.
    virtual void OnPostUpdate() {}

protected:
    // Releases the output textures still in their slots and the staging memory.
    ~CpuSystem() override;

    void SetOutputTexture(int32_t index, IGpuTexture* texture) { m_OutputTextures[index] = texture; }
    void ClearOutputUpdated(int32_t index) { m_OutputUpdated[index] = false; }

private:
    friend class MultithreadCpuWorker;
    IGpuTextureAllocator* m_Allocator = nullptr;
    // One step's outputs, written by the workers and put in place afterwards.
    uint32_t* m_Staged[kMaxOutputs] = {};
    SystemSolver* m_Solver = nullptr;
};

class BaseProbeSet : public Geo::IGeoReleasable
{
public:
    void Release() override;

    const Geo::GeoGuid& GetGuid() const { return m_Guid; }
    const RadProbeSetCore* GetCore() const { return m_Core; }
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    void SetEnvironmentGuid(const Geo::GeoGuid& guid)
    {
        m_EnvironmentGuid = guid;
        m_EnvironmentChanged = true;
    }
    // True once after each step that wrote the probe set's records.
    bool TakeNewOutput()
    {
        const bool fresh = m_HasNewOutput;
        m_HasNewOutput = false;
        return fresh;
    }

private:
    ~BaseProbeSet() override;
    friend class MultithreadCpuWorker;
    friend class MultithreadCpuUpdateManager;

    Geo::GeoGuid m_Guid;
    const RadProbeSetCore* m_Core = nullptr;
    const void* m_Positions = nullptr;
    int32_t m_CoefficientCount = 0;
    // probeCount records of 3 x m_CoefficientCount floats (red, green, blue), the host's.
    float* m_Output = nullptr;
    float* m_Staged = nullptr;
    ProbeSolver* m_Solver = nullptr;
    int32_t m_UpdateCounter = -1;
    Geo::GeoGuid m_EnvironmentGuid;
    bool m_EnvironmentChanged = false;
    bool m_HasNewOutput = false;
};

} // namespace Enlighten
} // namespace GIKit
