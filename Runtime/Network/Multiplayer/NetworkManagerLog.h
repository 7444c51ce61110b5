#pragma once

#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include <cstdint>
#include <string>

// The network manager's log beside its own levels (LogError, LogInfo, LogFull), shared by the files
// that make up the manager: plain lines, always written, and the text of a format.
struct NetworkManagerLog
{
    static void Plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

// The groups a server sends to and a client takes from when nothing narrows them.
inline constexpr uint32_t kNetworkAllGroups = ~0u;
