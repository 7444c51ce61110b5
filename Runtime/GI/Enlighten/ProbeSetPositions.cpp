// The positions of a probe set's probes and their file.
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <algorithm>

ProbeSetPositions::ProbeSetPositions() : m_Positions(kMemGI)
{
}

ProbeSetPositions* ProbeSetPositions::Create()
{
    return GIKit::Geo::GeoNew<ProbeSetPositions>();
}

void ProbeSetPositions::Destroy(ProbeSetPositions* positions)
{
    GIKit::Geo::GeoDelete(positions);
}

bool ProbeSetPositions::Read(GIKit::Geo::IGeoStream& stream)
{
    m_Positions.clear();
    uint32_t count = 0;
    if (!GIKit::Geo::ReadU32(stream, count))
        return false;
    // The array grows with what arrives, so a count far past the file's end fails at its short
    // read instead of asking for count x 16 bytes first.
    constexpr size_t kFirstElements = 4096;
    size_t done = 0;
    while (done < count)
    {
        const size_t next = std::min<size_t>(count, std::max(kFirstElements, done * 2));
        if (!m_Positions.resize_uninitialized(next))
        {
            m_Positions.clear();
            return false;
        }
        const uint64_t want = next - done;
        if (stream.Read(m_Positions.data() + done, sizeof(ProbePosition), want) != want)
        {
            m_Positions.clear();
            return false;
        }
        done = next;
    }
    return true;
}

bool ProbeSetPositions::Write(GIKit::Geo::IGeoStream& stream) const
{
    if (m_Positions.size() > UINT32_MAX)
        return false;
    return GIKit::Geo::WriteU32(stream, uint32_t(m_Positions.size())) &&
           (m_Positions.empty() ||
            stream.Write(m_Positions.data(), sizeof(ProbePosition), m_Positions.size()) == m_Positions.size());
}
