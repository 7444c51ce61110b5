/*
 * Turns vertices given one at a time into draws from the dynamic vertex buffer. Normal, Color and
 * the TexCoord calls only change the current vertex; Vertex adds the position and copies the whole
 * of it through m_Cursor into the chunk. A full chunk, or End, goes through Flush, which releases
 * the chunk and draws it. A non-null m_Cursor means recording; when no chunk can be had it stays
 * null, and Vertex and End then do nothing.
 */
#include "Runtime/GfxDevice/ImmediateModeRenderer.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstddef>

namespace
{
// Counts whole primitives and drops a remainder, so 7 vertices as triangles give 2. A strip that
// is too short gives zero or less (1 vertex as a triangle strip gives -1), which Flush takes as
// nothing to draw.
int32_t PrimitiveCount(int32_t topology, int32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return n / 3;
    case kPrimitiveTriangleStrip:
        return n - 2;
    case kPrimitiveQuads:
        return n / 4;
    case kPrimitiveLines:
        return n / 2;
    case kPrimitiveLineStrip:
        return n - 1;
    case kPrimitivePoints:
        return n;
    default:
        return 0;
    }
}
} // namespace

ImmediateModeRenderer::ImmediateModeRenderer(GfxDevice& device) : m_Device(device), m_Layout()
{
    ResetCurrentVertex();
    m_Saved = m_Current;
    m_DefaultBindings.Bind(kShaderChannelVertex, 0);
    m_DefaultBindings.Bind(kShaderChannelColor, 1);
    m_DefaultBindings.Bind(kShaderChannelNormal, 2);
    for (int32_t unit = 0; unit < 4; ++unit)
        m_DefaultBindings.Bind(kShaderChannelTexCoord0 + unit, 4 + unit);
    // One stream of floats: position, normal, colour, four texture coordinates.
    auto channel = [](size_t offset, uint8_t dimension) {
        // The offset is narrowed to a byte; the largest, the fourth texture coordinate at 40 + 36
        // = 76, fits.
        return VertexChannelsLayout::Channel{0, uint8_t(offset), 0, dimension};
    };
    m_Layout.channels[kShaderChannelVertex] = channel(offsetof(struct Vertex, position), 3);
    m_Layout.channels[kShaderChannelNormal] = channel(offsetof(struct Vertex, normal), 3);
    m_Layout.channels[kShaderChannelColor] = channel(offsetof(struct Vertex, color), 4);
    for (int32_t unit = 0; unit < 4; ++unit)
        m_Layout.channels[kShaderChannelTexCoord0 + unit] = channel(offsetof(struct Vertex, texCoords) + 12 * unit, 3);
}

void ImmediateModeRenderer::Begin(int32_t topology, const ShaderChannelBindings* bindings)
{
    if (m_Cursor != nullptr)
        return;
    m_ActiveBindings = bindings != nullptr ? *bindings : m_DefaultBindings;
    m_Topology = topology;
    StartWriting();
    // Done at each Begin, so a colour or normal set before it does not reach the first vertex.
    ResetCurrentVertex();
}

void ImmediateModeRenderer::StartWriting()
{
    m_Cursor = nullptr;
    m_VertexCount = 0;
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    if (vbo->GetChunk(sizeof(struct Vertex), kChunkVertices, 0, m_Topology, m_Chunk))
        m_Cursor = static_cast<struct Vertex*>(m_Chunk.vertices);
}

void ImmediateModeRenderer::Vertex(float x, float y, float z)
{
    if (m_Cursor == nullptr)
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    *m_Cursor++ = m_Current;
    ++m_VertexCount;
    // The next chunk of a strip repeats vertices 767 and 768, so the last but one is kept here.
    // The 766 triangles of a full chunk are an even number, which keeps the winding. Lists need no
    // repeat, as 768 divides by 2, 3 and 4.
    if (m_VertexCount == kChunkVertices - 1 && m_Topology == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    if (m_VertexCount < kChunkVertices)
        return;
    Flush();
    StartWriting();
    if (m_Cursor != nullptr && m_Topology == kPrimitiveTriangleStrip)
    {
        // The strip continues from its last edge.
        *m_Cursor++ = m_Saved;
        *m_Cursor++ = m_Current;
        m_VertexCount = 2;
    }
}

void ImmediateModeRenderer::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void ImmediateModeRenderer::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void ImmediateModeRenderer::TexCoordAll(float x, float y, float z)
{
    for (float(&coords)[3] : m_Current.texCoords)
    {
        coords[0] = x;
        coords[1] = y;
        coords[2] = z;
    }
}

void ImmediateModeRenderer::TexCoord(int32_t unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void ImmediateModeRenderer::Flush()
{
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const int32_t primitives = PrimitiveCount(m_Topology, m_VertexCount);
    // The declaration of the channels the bindings read.
    VertexChannelsLayout layout = m_Layout;
    // Cleared in a copy, so m_Layout stays complete for draws with other bindings.
    for (int32_t c = 0; c < kShaderChannelCount; ++c)
        if ((m_ActiveBindings.channelMask & (1u << c)) == 0)
            layout.channels[c] = {};
    VertexDeclaration* declaration = m_Device.GetVertexDeclaration(layout);
    // Released with the count really written, before the draw and also when there is nothing to
    // draw.
    vbo->ReleaseChunk(m_Chunk, uint32_t(m_VertexCount), 0);
    if (primitives > 0)
        vbo->DrawChunk(m_Chunk, m_ActiveBindings, kFormatChannels, declaration, nullptr, 0);
    m_Chunk = DynamicVBOChunkHandle();
}

void ImmediateModeRenderer::End()
{
    if (m_Cursor == nullptr)
        return;
    Flush();
    m_Cursor = nullptr;
    m_VertexCount = 0;
}

void ImmediateModeRenderer::ResetCurrentVertex()
{
    m_Current = {};
    for (float& c : m_Current.color)
        c = 1.0f;
}
