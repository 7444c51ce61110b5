#pragma once

#include "Platform/Net/Peer.h"

#include <cstdint>

// The client side of NAT punch-through. A peer connected to a facilitator asks it to open a route
// to a target known by its GUID; the facilitator tells both sides where the other is, and each then
// sends datagrams straight to the other until one arrives. The outcome reaches the owner as a
// packet: 74 (one byte after the id, non-zero on the side that asked) with the other side's address
// and GUID, or 73 (one bit after the id, set on the side that asked) with the target's GUID when no
// datagram came through in time. The facilitator itself answers 69 (the target GUID follows) when
// the target is not connected to it, and 71 when it lost the target during the attempt; those pass
// to the owner as they came. The plugin takes route offers only from its facilitator, over the
// connection, and punch datagrams only from the address it was offered. Main thread.

namespace Mirel::Net
{
enum NatPunchthroughMessage : uint8_t
{
    // peer → facilitator: the target GUID.
    kIdNatPunchthroughRequest = 64,
    // facilitator → both: the other side's GUID and address, whether the receiver asked, a session.
    kIdNatRouteOffer = 65,
    // peer → peer, datagrams: the sender's GUID and the session.
    kIdNatPunch = 66,
    kIdNatPunchReply = 67,
    kIdNatTargetNotConnected = 69,
    kIdNatConnectionToTargetLost = 71,
    kIdNatPunchthroughFailed = 73,
    kIdNatPunchthroughSucceeded = 74,
};

struct NatRouteOffer
{
    Guid otherGuid = 0;
    SystemAddress otherAddress;
    bool initiator = false;
    uint32_t session = 0;
};

void WriteNatRouteOffer(BitStream& stream, const NatRouteOffer& offer);
// From the id on; false on bytes too short for the layout.
bool ReadNatRouteOffer(BitStream& stream, NatRouteOffer& offer);

class NatPunchthroughClient : public PeerPlugin
{
public:
    // Datagrams go out this often, this many times, before the attempt counts as failed.
    static constexpr uint32_t kPunchIntervalMs = 100;
    static constexpr int kPunchTries = 30;

    // The facilitator whose route offers count.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    const SystemAddress& GetFacilitator() const { return m_Facilitator; }
    // Asks the facilitator (which this peer must be connected to) for a route to the target. False
    // when the plugin is not attached or the request cannot be sent.
    bool OpenNAT(Guid target, const SystemAddress& facilitator);
    bool IsPunching() const { return m_Punching; }

    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer& peer) override;
    void Update(Peer& peer) override;
    bool OnReceive(Peer& peer, Packet& packet) override;

private:
    void SendPunch(Peer& peer, uint8_t id);
    void Finish(Peer& peer, bool succeeded);

    Peer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
    bool m_Punching = false;
    NatRouteOffer m_Offer;
    int m_TriesLeft = 0;
    uint64_t m_NextPunchMs = 0;
};

// The client side of NAT-type detection: asks a connection tester (connected) to classify this
// peer's NAT; the tester answers 108 with the type byte, which passes to the owner.
class NatTypeDetectionClient : public PeerPlugin
{
public:
    static constexpr uint8_t kIdNatTypeDetectionRequest = 107;

    bool DetectNATType(const SystemAddress& tester);

    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer&) override { m_Peer = nullptr; }
    bool OnReceive(Peer&, Packet&) override { return false; }

private:
    Peer* m_Peer = nullptr;
};
} // namespace Mirel::Net
