#pragma once

// The positions of a probe set's probes, one 16-byte element each, as the "pos" file holds them:
// u32 count, then count elements, little-endian, no header. The object comes from the GI kit's
// allocator, its element array from the engine's (GI label). Main thread.
#include "Platform/GIKit/GeoCore.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

struct alignas(16) ProbePosition
{
    float x, y, z, w;
};

class ProbeSetPositions
{
public:
    ProbeSetPositions();

    static ProbeSetPositions* Create();
    static void Destroy(ProbeSetPositions* positions);

    // Replaces the positions with the stream's; false for a short stream (then empty). A count is
    // trusted only as far as its elements arrive.
    bool Read(GIKit::Geo::IGeoStream& stream);
    bool Write(GIKit::Geo::IGeoStream& stream) const;

    // The solver receives this pointer unchanged.
    const ProbePosition* GetData() const { return m_Positions.data(); }
    size_t size() const { return m_Positions.size(); }
    dynamic_array<ProbePosition>& GetPositions() { return m_Positions; }

private:
    dynamic_array<ProbePosition> m_Positions;
};
