#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <cstdint>

// The immediate-mode renderer: vertices given one by one between Begin and End, drawn in chunks.

class GfxDevice;

// Collects immediate-mode vertices between Begin and End straight into chunks of the device's
// dynamic vertex buffer and draws each chunk through it; a full chunk (768 vertices) is drawn and
// a new one started without breaking a triangle strip. Owned by its device; the device's thread.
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
    static constexpr int32_t kChunkVertices = 768;
    // Vertex, normal, colour and the four texture coordinates.
    static constexpr uint32_t kFormatChannels = 0x7F;

    explicit ImmediateModeRenderer(GfxDevice& device);

    // Ignored while recording. Without a chunk of the dynamic buffer the calls up to End are
    // ignored. bindings null: the default ones.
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

    bool IsRecording() const { return m_Cursor != nullptr; }
    int32_t GetTopology() const { return m_Topology; }
    const struct Vertex& GetCurrentVertex() const { return m_Current; }
    const ShaderChannelBindings& GetDefaultBindings() const { return m_DefaultBindings; }
    const VertexChannelsLayout& GetVertexLayout() const { return m_Layout; }

private:
    void StartWriting();
    void Flush();

    GfxDevice& m_Device;
    ShaderChannelBindings m_ActiveBindings;
    ShaderChannelBindings m_DefaultBindings;
    VertexChannelsLayout m_Layout;
    struct Vertex* m_Cursor = nullptr;
    DynamicVBOChunkHandle m_Chunk;
    struct Vertex m_Current;
    struct Vertex m_Saved;
    int32_t m_Topology = 0;
    int32_t m_VertexCount = 0;
};
