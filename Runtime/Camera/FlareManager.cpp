#include "Runtime/Camera/FlareManager.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
FlareManager* s_FlareManager = nullptr;
} // namespace

int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            return int32_t(i);
        }
    }
    m_Flares.emplace_back();
    return int32_t(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, uint32_t, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareRecord& record = m_Flares[size_t(handle)];
    record.flare = flare;
    record.position = position;
    record.directional = directional;
    record.color = color;
    record.ignoreLayers = ignoreLayers;
    record.brightness = brightness;
    record.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    m_Flares[size_t(handle)].used = false;
}

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = MIREL_NEW(FlareManager, kMemRenderer);
    return *s_FlareManager;
}

void DestroyFlareManager()
{
    if (s_FlareManager != nullptr)
        MIREL_DELETE(s_FlareManager, kMemRenderer);
    s_FlareManager = nullptr;
}
