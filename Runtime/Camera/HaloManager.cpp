#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
HaloManager* s_HaloManager = nullptr;
} // namespace

int32_t HaloManager::AddHalo()
{
    Halo halo;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layerMask,
                             float size)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.layerMask = layerMask;
        halo.size = size;
        return;
    }
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
    {
        if (it->handle == handle)
        {
            m_Halos.erase(it);
            return;
        }
    }
}

const HaloManager::Halo* HaloManager::FindHalo(int32_t handle) const
{
    for (const Halo& halo : m_Halos)
    {
        if (halo.handle == handle)
            return &halo;
    }
    return nullptr;
}

HaloManager* GetHaloManager()
{
    return s_HaloManager;
}

void CreateHaloManager()
{
    if (s_HaloManager == nullptr)
        s_HaloManager = MIREL_NEW(HaloManager, kMemRenderer);
}

void DestroyHaloManager()
{
    if (s_HaloManager != nullptr)
        MIREL_DELETE(s_HaloManager, kMemRenderer);
    s_HaloManager = nullptr;
}
