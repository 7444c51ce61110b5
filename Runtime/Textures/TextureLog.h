#pragma once

// The texture classes' errors carry the texture's instance id. Private to Runtime/Textures.
#include "Runtime/Core/Diagnostics/Log.h"

inline void LogTextureError(const char* message, int instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
}
