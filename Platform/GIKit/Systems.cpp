// The GI kit's systems and probe sets.
#include "Platform/GIKit/Systems.h"

#include <cstring>

namespace GIKit
{
namespace Enlighten
{

void BaseSystem::Release()
{
    // The cast to void* yields the start of the most derived object, which is the address to free.
    // It has to come before the destructor call, because the dynamic type is gone afterwards.
    void* memory = dynamic_cast<void*>(this);
    this->~BaseSystem();
    GEO_FREE(memory);
}

bool CpuSystem::Initialise(const RadSystemCore* core, const InputWorkspace* workspace,
                           const PrecomputedVisibilityData* visibility, IGpuTextureAllocator* allocator)
{
    if (!core || core->outputCount < 1 || core->outputCount > uint32_t(kMaxOutputs))
        return false;
    m_Core = core;
    m_InputWorkspace = workspace;
    m_VisibilityData = visibility;
    m_Guid = core->guid;
    m_Allocator = allocator;
    // Four bytes per texel: a 64 x 32 output takes 8192 bytes of staging memory.
    const size_t bytes = size_t(core->outputWidth) * size_t(core->outputHeight) * 4;
    for (uint32_t i = 0; i < core->outputCount; ++i)
    {
        m_Staged[i] = static_cast<uint32_t*>(GEO_ALLOC(bytes, 16));
        if (!m_Staged[i])
            return false;
        std::memset(m_Staged[i], 0, bytes);
    }
    m_Solver = Geo::GeoNew<SystemSolver>();
    if (!m_Solver || !m_Solver->Build(*core, workspace, visibility))
        return false;
    // Textures come last, so a failed Build leaves none behind. A null texture does not fail the
    // setup; PublishSystem passes over such an output.
    for (uint32_t i = 0; i < core->outputCount; ++i)
        m_OutputTextures[i] = CreateOutputTexture(int32_t(i), int32_t(i));
    return true;
}

IGpuTexture* CpuSystem::CreateOutputTexture(int32_t, int32_t type)
{
    if (!m_Allocator || !m_Core)
        return nullptr;
    return m_Allocator->CreateTexture(m_Core->outputWidth, m_Core->outputHeight, type);
}

CpuSystem::~CpuSystem()
{
    // Goes over all kMaxOutputs slots, not outputCount, so it also fits a system whose Initialise
    // stopped halfway.
    for (int32_t i = 0; i < kMaxOutputs; ++i)
    {
        if (m_OutputTextures[i])
            m_OutputTextures[i]->Release();
        m_OutputTextures[i] = nullptr;
        m_OutputUpdated[i] = false;
        GEO_FREE(m_Staged[i]);
        m_Staged[i] = nullptr;
    }
    Geo::GeoDelete(m_Solver);
    m_Solver = nullptr;
}

void BaseProbeSet::Release()
{
    this->~BaseProbeSet();
    GEO_FREE(this);
}

BaseProbeSet::~BaseProbeSet()
{
    // m_Output is left alone because it is the host's memory.
    Geo::GeoDelete(m_Solver);
    GEO_FREE(m_Staged);
}

} // namespace Enlighten
} // namespace GIKit
