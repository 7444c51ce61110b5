/*
 * Registered lights hang in an intrusive circular list whose sentinel is the manager's own
 * m_Lights, so registering allocates no nodes. The counting, filtering and main-light queries walk
 * that list through ForEachLight and judge each light by its SharedLightData. The free functions
 * at the end create, hand out and destroy the one instance.
 */
#include "Runtime/Lighting/LightManager.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"

namespace
{
LightManager* s_LightManager = nullptr;
} // namespace

float MainLightScore(const SharedLightData& data)
{
    if (data.m_RenderMode == kLightRenderModeNotImportant)
        return -1.0f;
    // White light of intensity 2 scores 2 without shadows and 32 with them, so a shadowed light
    // beats an unshadowed one up to sixteen times as bright.
    float score = data.m_Intensity * (0.3f * data.m_Color.r + 0.59f * data.m_Color.g + 0.11f * data.m_Color.b);
    if (data.m_Shadows.m_Type != 0)
        score *= 16.0f;
    return score;
}

bool LightHasExtent(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    if (data.m_Type == kLightPoint)
        return !(data.m_Range < 1e-8f);
    if (data.m_Type == kLightSpot)
        return !(data.m_Range < 0.001f) && !(data.m_SpotAngle < 0.001f);
    return true;
}

LightManager::~LightManager()
{
    // The head is read again on each pass because every removal changes it; the null test covers a
    // sentinel that is not linked.
    while (m_Lights.Next() != nullptr && m_Lights.Next() != &m_Lights)
        m_Lights.Next()->RemoveFromList();
}

Light& LightManager::ToLight(ListElement& element)
{
    return static_cast<Light&>(element);
}

void LightManager::AddLight(Light& light)
{
    // In a circular list, the place before the sentinel is the end.
    static_cast<ListElement&>(light).InsertBefore(m_Lights);
}

void LightManager::RemoveLight(Light& light)
{
    static_cast<ListElement&>(light).RemoveFromList();
}

size_t LightManager::GetLightCount() const
{
    size_t count = 0;
    ForEachLight([&count](Light&) { ++count; });
    return count;
}

Light* LightManager::GetFirstLight() const
{
    ListElement* first = m_Lights.Next();
    // An empty list shows as a null link or as a sentinel that points to itself, and the sentinel
    // must never be cast to a Light.
    return first != nullptr && first != &m_Lights ? &ToLight(*first) : nullptr;
}

bool LightManager::IsLightRelevant(const Light& light, uint32_t cameraCullingMask)
{
    const SharedLightData& data = light.GetLightData();
    if (data.m_Type == kLightArea)
        return false;
    if (data.m_ActuallyLightmapped && data.m_Lightmapping != 1)
        return false;
    if ((data.m_CullingMask & cameraCullingMask) == 0)
        return false;
    // Written as a negated >= so that a NaN intensity is rejected too.
    if (!(data.m_Intensity >= 0.001f))
        return false;
    return LightHasExtent(light);
}

dynamic_array<Light*> LightManager::GetLights(int32_t type, int32_t layer) const
{
    // The caller keeps it as long as it likes: not from the temporary stack.
    dynamic_array<Light*> lights(kMemRenderer);
    // The mask keeps the shift below 32, where a larger count would be undefined: layer 33 tests
    // bit 1.
    const uint32_t bit = 1u << (uint32_t(layer) & 31u);
    ForEachLight([&](Light& light) {
        const SharedLightData& data = light.GetLightData();
        if (data.m_Type == type && (data.m_CullingMask & bit) != 0)
            lights.push_back(&light);
    });
    return lights;
}

Light* LightManager::FindMainDirectionalLight(bool onlyRelevant) const
{
    Light* best = nullptr;
    // Starting at -1 lets a black light with score 0 still be chosen, and the strict comparison
    // below keeps the first of equals.
    float bestScore = -1.0f;
    ForEachLight([&](Light& light) {
        const SharedLightData& data = light.GetLightData();
        if (data.m_Type != kLightDirectional || data.m_RenderMode == kLightRenderModeNotImportant)
            return;
        if (onlyRelevant && !IsLightRelevant(light, 0xFFFFFFFFu))
            return;
        const float score = MainLightScore(data);
        if (score > bestScore)
        {
            bestScore = score;
            best = &light;
        }
    });
    return best;
}

LightManager* GetLightManager()
{
    return s_LightManager;
}

void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = MIREL_NEW(LightManager, kMemRenderer);
}

void DestroyLightManager()
{
    if (s_LightManager != nullptr)
        MIREL_DELETE(s_LightManager, kMemRenderer);
    // Cleared so that GetLightManager returns null and a later CreateLightManager builds a new
    // manager.
    s_LightManager = nullptr;
}
