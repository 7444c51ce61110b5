#pragma once

#include <cstdint>

class GfxDevice;
class ShaderChannelBindings;

// Collects immediate-mode vertices between Begin and End into chunks of the device's dynamic
// vertex buffer. Owned by its device; the device's thread.
class ImmediateModeRenderer
{
public:
    // One vertex as collected: position, normal, colour and four sets of texture coordinates.
    struct Vertex
    {
        float position[3];
        float normal[3];
        float color[4];
        float texCoords[4][3];
    };
    static_assert(sizeof(Vertex) == 88);

    explicit ImmediateModeRenderer(GfxDevice& device);

    // Ignored while recording. Recording needs a chunk of the device's dynamic vertex buffer:
    // without one the calls up to End are ignored.
    void Begin(int32_t topology, const ShaderChannelBindings* bindings);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Units above 3 are ignored.
    void TexCoord(int32_t unit, float x, float y, float z);
    void End();
    // Position and normal 0, colour white, texture coordinates 0.
    void ResetCurrentVertex();

    bool IsRecording() const { return m_Recording; }
    int32_t GetTopology() const { return m_Topology; }
    const struct Vertex& GetCurrentVertex() const { return m_Current; }

private:
    GfxDevice& m_Device;
    struct Vertex m_Current;
    int32_t m_Topology = 0;
    int32_t m_VertexCount = 0;
    bool m_Recording = false;
};
