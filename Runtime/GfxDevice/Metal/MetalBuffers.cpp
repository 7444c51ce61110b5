// The Metal device's vertex and index buffers (one storage, or four rotated per frame while the CPU
// rewrites them) and its vertex declarations.
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>

using namespace MirelMetal;

// Gives vertex and index buffers their Metal storage and lets the CPU rewrite it while the GPU may
// still be reading. UpdateBuffer sets the size and mode and fills slot 0, or all four slots of a
// dynamic buffer. BeginBufferWrite then moves a dynamic buffer to its next slot once per frame and
// returns a pointer into it, and EndBufferWrite clears the recorded mapping. DeleteBuffer also
// clears the vertex bindings that DrawBuffers remembers.
VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    auto* declaration = new VertexDeclarationMetal();
    declaration->layout = layout;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (layout.channels[i].dimension != 0)
            declaration->presentChannels |= 1u << i;
    return declaration;
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    auto* buffer = new BufferMetal();
    buffer->kind = kGfxBufferIndex;
    buffer->target = 1;
    // No Metal storage is made here; UpdateBuffer does that. The link is undone by UnlinkBuffer in
    // DeleteBuffer.
    LinkBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    auto* buffer = new BufferMetal();
    buffer->kind = kGfxBufferVertex;
    buffer->target = 0;
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* gfxBuffer, int32_t label, int32_t mode, size_t size, const void* data,
                                  uint32_t /*flags*/)
{
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    if (buffer == nullptr)
        return;
    AutoreleasePool pool(*m_Bundle);
    const bool dynamic = mode != 0;
    const int32_t used = dynamic ? 4 : 1;
    bool failed = false;
    for (int32_t i = 0; i < used; ++i)
    {
        MetalBufferSlot& slot = buffer->slots[i];
        // Storage is kept only when mode 1 or 2 is unchanged and the length matches. A mode 0
        // buffer gets new storage on each update.
        const bool reusable = (mode == 1 || mode == 2) && mode == buffer->mode;
        if (slot.buffer == nullptr || slot.buffer->length() != size || !reusable)
        {
            Release(slot.buffer);
            // A size of 0 still allocates one byte, so an empty buffer has storage and a draw
            // using it is not skipped.
            slot.buffer = Retain(NewBuffer(data, std::max<size_t>(size, 1)));
            if (slot.buffer == nullptr)
                failed = true;
        }
        else if (data)
            std::memcpy(slot.buffer->contents(), data, size);
    }
    // A buffer that goes from dynamic to static gives up slots 1 to 3 here.
    for (int32_t i = used; i < 4; ++i)
    {
        Release(buffer->slots[i].buffer);
        buffer->slots[i] = MetalBufferSlot();
    }
    if (failed && !m_LoggedMissingBuffer)
    {
        LogPrintf("Metal: could not allocate a buffer of %zu bytes\n", size);
        m_LoggedMissingBuffer = true;
    }
    buffer->byteSize = buffer->slots[0].buffer ? size : 0;
    buffer->size = size;
    buffer->dynamic = dynamic;
    if (!dynamic)
        buffer->currentSlot = 0;
    buffer->mode = mode;
    buffer->label = label;
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* gfxBuffer, size_t offset, size_t size)
{
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    if (buffer == nullptr)
        return nullptr;
    const int32_t frame = int32_t(m_FrameNumber.load());
    // Only the first write of a frame rotates, and slot 3 is followed by slot 0. Later writes in
    // that frame land in the same slot and keep what was already written.
    if (buffer->dynamic && buffer->lastFrame != frame)
    {
        buffer->lastFrame = frame;
        buffer->currentSlot = (buffer->currentSlot + 1) % 4;
        MetalBufferSlot& slot = buffer->slots[buffer->currentSlot];
        // With a write every frame, a slot last used in frame 10 comes round again in frame 14. If
        // the GPU has completed only frame 9, 9 < 10 and the storage is replaced.
        if (CompletedFrame() < slot.lastUsedFrame && slot.buffer)
        {
            // Still read by the GPU: a fresh copy instead of a wait.
            AutoreleasePool pool(*m_Bundle);
            MTLBuffer* copy = Retain(NewBuffer(slot.buffer->contents(), slot.buffer->length()));
            if (copy)
            {
                Release(slot.buffer);
                slot.buffer = copy;
            }
        }
        slot.lastUsedFrame = frame;
    }
    MetalBufferSlot& slot = buffer->slots[buffer->currentSlot];
    if (slot.buffer == nullptr || offset > slot.buffer->length())
        return nullptr;
    slot.mappedOffset = offset;
    slot.mappedSize = size;
    return static_cast<uint8_t*>(slot.buffer->contents()) + offset;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* gfxBuffer, size_t /*bytesWritten*/)
{
    if (auto* buffer = static_cast<BufferMetal*>(gfxBuffer))
    {
        buffer->slots[buffer->currentSlot].mappedOffset = ~0ull;
        buffer->slots[buffer->currentSlot].mappedSize = ~0ull;
    }
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* gfxBuffer)
{
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    // DrawBuffers skips binding when pointer and offset match. A later buffer allocated at the
    // same address would match a stale entry, so the entry is cleared.
    for (int k = 0; k < 4; ++k)
        if (m_BoundVertexBuffers[k] != nullptr)
            for (const MetalBufferSlot& slot : buffer->slots)
                if (slot.buffer == m_BoundVertexBuffers[k])
                {
                    m_BoundVertexBuffers[k] = nullptr;
                    m_BoundVertexOffsets[k] = -1;
                }
    for (MetalBufferSlot& slot : buffer->slots)
        Release(slot.buffer);
    delete buffer;
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* gfxBuffer, const char* name)
{
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    // Only the slot current at this moment is labelled.
    if (buffer && name && buffer->Current())
        buffer->Current()->setLabel(name);
}
