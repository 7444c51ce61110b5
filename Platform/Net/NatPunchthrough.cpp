/*
 * Runs one punch-through attempt at a time: an offer from the facilitator fills m_Offer and starts
 * the punching, Update sends a datagram per interval, and either a matching datagram from the
 * other side or the end of the tries leads to Finish, which pushes the outcome to the owner as a
 * local packet. A new offer replaces the attempt in progress. The NAT-type client only sends its
 * request and keeps no record of it.
 */
#include "Platform/Net/NatPunchthrough.h"

namespace Mirel::Net
{
void WriteNatRouteOffer(BitStream& stream, const NatRouteOffer& offer)
{
    stream.WriteUInt8(kIdNatRouteOffer);
    stream.WriteUInt64(offer.otherGuid);
    stream.WriteAddress(offer.otherAddress);
    stream.WriteUInt8(offer.initiator ? 1 : 0);
    stream.WriteUInt32(offer.session);
}

bool ReadNatRouteOffer(BitStream& stream, NatRouteOffer& offer)
{
    uint8_t id = 0;
    uint8_t initiator = 0;
    // Filled aside and copied only at the end, so a message that is too short leaves the caller's
    // offer untouched.
    NatRouteOffer read;
    if (!stream.ReadUInt8(id) || id != kIdNatRouteOffer || !stream.ReadUInt64(read.otherGuid) ||
        !stream.ReadAddress(read.otherAddress) || !stream.ReadUInt8(initiator) || !stream.ReadUInt32(read.session))
        return false;
    read.initiator = initiator != 0;
    offer = read;
    return true;
}

bool NatPunchthroughClient::OpenNAT(Guid target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    m_Facilitator = facilitator;
    BitStream request;
    request.WriteUInt8(kIdNatPunchthroughRequest);
    request.WriteUInt64(target);
    return m_Peer->Send(request, Priority::kHigh, Reliability::kReliableOrdered, 0, facilitator, false);
}

void NatPunchthroughClient::OnDetach(Peer&)
{
    m_Peer = nullptr;
    m_Punching = false;
}

void NatPunchthroughClient::SendPunch(Peer& peer, uint8_t id)
{
    BitStream punch;
    punch.WriteUInt8(id);
    punch.WriteUInt64(peer.GetMyGuid());
    punch.WriteUInt32(m_Offer.session);
    peer.SendRaw(m_Offer.otherAddress.ToString(false), m_Offer.otherAddress.port, punch.GetData(),
                 punch.GetNumberOfBytesUsed());
}

void NatPunchthroughClient::Finish(Peer& peer, bool succeeded)
{
    m_Punching = false;
    BitStream outcome;
    if (succeeded)
    {
        outcome.WriteUInt8(kIdNatPunchthroughSucceeded);
        outcome.WriteUInt8(m_Offer.initiator ? 1 : 0);
    }
    else
    {
        outcome.WriteUInt8(kIdNatPunchthroughFailed);
        outcome.Write(m_Offer.initiator);
    }
    peer.PushPacket(outcome.GetData(), outcome.GetNumberOfBytesUsed(), m_Offer.otherAddress, m_Offer.otherGuid);
}

void NatPunchthroughClient::Update(Peer& peer)
{
    m_Peer = &peer;
    if (!m_Punching || Peer::GetTimeMs() < m_NextPunchMs)
        return;
    // Looked at one interval after the last punch, so that one too has time to be answered: 30
    // tries 100 ms apart fail about 3 seconds after the offer.
    if (m_TriesLeft <= 0)
    {
        Finish(peer, false);
        return;
    }
    --m_TriesLeft;
    m_NextPunchMs = Peer::GetTimeMs() + kPunchIntervalMs;
    SendPunch(peer, kIdNatPunch);
}

bool NatPunchthroughClient::OnReceive(Peer& peer, Packet& packet)
{
    m_Peer = &peer;
    const uint8_t id = packet.data[0];
    if (id == kIdNatRouteOffer)
    {
        // Only the facilitator's own connection offers routes.
        if (packet.datagram || packet.systemAddress != m_Facilitator)
            return true;
        BitStream stream(packet.data.data(), packet.data.size());
        NatRouteOffer offer;
        if (!ReadNatRouteOffer(stream, offer))
            return true;
        m_Offer = offer;
        m_Punching = true;
        m_TriesLeft = kPunchTries;
        // Zero lies in the past, so the Update below sends the first punch at once.
        m_NextPunchMs = 0;
        Update(peer);
        return true;
    }
    if (id != kIdNatPunch && id != kIdNatPunchReply)
        return false;
    // Over a connection these ids are swallowed here and do not reach the owner as messages.
    if (!packet.datagram)
        return true;
    BitStream stream(packet.data.data(), packet.data.size());
    uint8_t read = 0;
    Guid sender = 0;
    uint32_t session = 0;
    // The session keeps datagrams of an earlier attempt with the same peer from ending this one.
    // Once Finish has cleared m_Punching, late punches stop here too, so an attempt reports a
    // single outcome.
    if (!m_Punching || !stream.ReadUInt8(read) || !stream.ReadUInt64(sender) || !stream.ReadUInt32(session) ||
        sender != m_Offer.otherGuid || session != m_Offer.session || packet.systemAddress != m_Offer.otherAddress)
        return true;
    // The other side may not have heard us yet: it gets an answer before this side is done.
    if (id == kIdNatPunch)
        SendPunch(peer, kIdNatPunchReply);
    Finish(peer, true);
    return true;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    request.WriteUInt8(kIdNatTypeDetectionRequest);
    return m_Peer->Send(request, Priority::kHigh, Reliability::kReliableOrdered, 0, tester, false);
}
} // namespace Mirel::Net
