#pragma once

#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include <cstdint>
#include <string>

// The network manager's own log, shared by the files that make up the manager. Errors from debug
// level 0, information from 1, full detail from 2, and plain lines always.
struct NetworkManagerLog
{
    static void Error(const NetworkManager& manager, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Info(const NetworkManager& manager, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Full(const NetworkManager& manager, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

// The groups a server sends to and a client takes from when nothing narrows them.
inline constexpr uint32_t kNetworkAllGroups = ~0u;
