#include "Runtime/Graphics/ProceduralMaterialSystem.h"

#include <chrono>
#include <thread>

namespace
{
ProceduralMaterialSystem* s_System = nullptr;
} // namespace

void ProceduralMaterialSystem::WaitForPending()
{
    for (;;)
    {
        RunMainThreadWork();
        if (!HasPendingGenerations())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ProceduralMaterialSystem* GetProceduralMaterialSystem()
{
    return s_System;
}

void SetProceduralMaterialSystem(ProceduralMaterialSystem* system)
{
    s_System = system;
}
