#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// MirelEngine.ThreadPriority: the engine's priority levels, as its threads and requests take them.
namespace MirelEngine
{
enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4,
};
MIREL_ENUM(ThreadPriority, "MirelEngine", "ThreadPriority")
MIREL_ENUM_VALUES(ThreadPriority, {"Low", ThreadPriority::Low}, {"BelowNormal", ThreadPriority::BelowNormal},
                  {"Normal", ThreadPriority::Normal}, {"High", ThreadPriority::High})
} // namespace MirelEngine
