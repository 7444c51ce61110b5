/*
 * Polls both peers in turn on the calling thread, appending what arrives to the caller's vectors,
 * and offers a first-byte check suited to the predicate.
 */
#pragma once

// Two transport peers serviced from the test's thread: what each receives is collected until the
// predicate holds or the time is up.
#include "Platform/Net/Peer.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

template <class Predicate>
bool ServiceUntil(Mirel::Net::Peer& a, Mirel::Net::Peer& b, std::vector<Mirel::Net::Packet>& fromA,
                  std::vector<Mirel::Net::Packet>& fromB, Predicate done, uint32_t milliseconds = 5000)
{
    const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + milliseconds;
    // Each round sleeps at least 200 microseconds, so 20000 rounds take 4 s or more and the round
    // cap may end the wait before the deadline.
    for (int round = 0; round < 20000 && Mirel::Net::Peer::GetTimeMs() < deadline; ++round)
    {
        while (Mirel::Net::PacketPtr packet = a.Receive())
            fromA.push_back(std::move(*packet));
        while (Mirel::Net::PacketPtr packet = b.Receive())
            fromB.push_back(std::move(*packet));
        // Asked after both peers are drained, so it sees the whole round.
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

inline bool HasID(const std::vector<Mirel::Net::Packet>& packets, uint8_t id)
{
    for (const Mirel::Net::Packet& packet : packets)
    {
        if (!packet.data.empty() && packet.data[0] == id)
            return true;
    }
    return false;
}
