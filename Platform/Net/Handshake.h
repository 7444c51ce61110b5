#pragma once

#include "Platform/Net/BitStream.h"

#include <cstdint>
#include <string>

// The two messages a connection starts with: the client's hello (the password it was given and its
// GUID) and the server's acceptance (its GUID and the client's address as the server saw it).
// Readers answer false on bytes too short for the layout and size nothing beyond what came.

namespace Mirel::Net
{
struct Hello
{
    std::string password;
    uint64_t guid = 0;
};

struct Acceptance
{
    uint64_t guid = 0;
    SystemAddress seenAddress;
};

void WriteHello(BitStream& stream, const Hello& hello);
bool ReadHello(BitStream& stream, Hello& hello);
void WriteAcceptance(BitStream& stream, const Acceptance& acceptance);
bool ReadAcceptance(BitStream& stream, Acceptance& acceptance);
} // namespace Mirel::Net
