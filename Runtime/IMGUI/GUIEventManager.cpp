/*
 * Keeps pending GUI input in one runtime static and is the route in and out of it. Key events are
 * built here and go through QueueEvent, so its type filter applies to them too. Readers take the
 * front record or walk by index; removing by index moves the later records down by one.
 */
#include "Runtime/IMGUI/GUIEventManager.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager(kMemInput, "IMGUI", "GUIEventManager",
                                                 kRuntimeStaticCreateOnInitialize, 16);
} // namespace

GUIEventManager* GetGUIEventManager()
{
    return s_GUIEventManager.Get();
}

void RegisterGUIEventManagerModule(RuntimeCallbackRegistry& registry)
{
    s_GUIEventManager.Register(registry, 0);
}

void QueueGUIKeyEvent(int32_t keyCode, uint16_t character, int32_t modifiers)
{
    GUIEventManager* queue = GetGUIEventManager();
    if (queue == nullptr)
        return;
    InputEvent record(0);
    record.SetType(kEventKeyDown);
    record.keyCode = uint16_t(keyCode);
    record.character = character;
    record.modifiers = modifiers;
    queue->QueueEvent(record);
}

void GUIEventManager::QueueEvent(const InputEvent& record)
{
    const int32_t type = record.GetType();
    if (type == kEventIgnore || type == kEventContextClick)
        return;
    m_Events.push_back(record);
}

bool GUIEventManager::GetNextEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

InputEvent& GUIEventManager::GetEventAt(size_t index)
{
    MIREL_ASSERT(index < m_Events.size());
    return m_Events[index];
}

void GUIEventManager::RemoveEventAt(size_t index)
{
    MIREL_ASSERT(index < m_Events.size());
    if (index >= m_Events.size())
        return;
    m_Events.erase(m_Events.begin() + std::ptrdiff_t(index));
}

InputEvent* GUIEventManager::FindLastEventForDisplay(int32_t displayIndex)
{
    // The test runs before the decrement: three records are visited as 2, 1, 0, and an empty queue
    // ends at once without wrapping. The pointer returned refers into the queue, so copy the
    // record before removing it.
    for (size_t i = m_Events.size(); i-- != 0;)
    {
        if (m_Events[i].displayIndex == displayIndex)
            return &m_Events[i];
    }
    return nullptr;
}
