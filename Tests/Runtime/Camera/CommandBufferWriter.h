/*
 * Builds a byte stream of rendering commands by chained calls that append to one growing vector.
 * Each command method starts with Begin, which aligns the stream and writes the id, then appends
 * its fields in order through Word, Half, Float, Target and Block, all of which end in Put.
 * Alignment is counted from the start of the vector, so a command's padding depends on what was
 * written before it. Make hands the finished stream to a new RenderingCommandBuffer.
 */
#pragma once

#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Writes rendering commands in the recorded byte format, for the suites, the fuzz corpus and the
// benchmarks: each command's id at the next 4-byte boundary, its payload at the next 4-byte (8 for
// the plugin event) boundary, and a property block after the drawing commands that carry one.
class CommandBufferWriter
{
public:
    // Offsets count from the first byte here, so inserting bytes ahead of a command changes where
    // its padding must fall.
    std::vector<uint8_t> bytes;

    // Each of these three helpers fills one field and leaves the others at their unused values: 0
    // for object and type, -1 for the name.
    static constexpr RenderTargetIdentifier Object(int32_t instanceID) { return {instanceID, 0, -1}; }
    static constexpr RenderTargetIdentifier Builtin(int32_t type) { return {0, type, -1}; }
    static constexpr RenderTargetIdentifier Temporary(int32_t nameID) { return {0, 0, nameID}; }

    // Starts a command: its id, then the padding before its payload.
    CommandBufferWriter& Begin(int32_t id)
    {
        // The previous command may end off a boundary, since Block adds no padding after its flat
        // bytes.
        Pad(4);
        Word(id);
        // An id written at offset 0 ends at 4, so a plugin event gets four zero bytes; one written
        // at offset 4 ends at 8 and gets none.
        Pad(id == kRenderCommandIssuePluginEvent ? 8 : 4);
        return *this;
    }
    // Appends zero bytes until the size is a multiple of alignment, and nothing if it already is.
    // The alignment must not be 0, as it is a divisor.
    CommandBufferWriter& Pad(size_t alignment)
    {
        while (bytes.size() % alignment != 0)
            bytes.push_back(0);
        return *this;
    }
    template <class T>
    CommandBufferWriter& Put(const T& value)
    {
        // Copies the value's memory as it stands, in the machine's byte order and with no
        // alignment, so T has to be a plain type and callers pad first.
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
        return *this;
    }
    CommandBufferWriter& Word(int32_t value) { return Put(value); }
    CommandBufferWriter& Half(int16_t value) { return Put(value); }
    CommandBufferWriter& Float(float value) { return Put(value); }
    CommandBufferWriter& Target(const RenderTargetIdentifier& target)
    {
        return Word(target.object).Word(target.builtinType).Word(target.nameID);
    }
    CommandBufferWriter& Identity()
    {
        // Indices 0, 5, 10 and 15 are the diagonal, so the 64 bytes read the same by rows or by
        // columns.
        for (int32_t i = 0; i < 16; ++i)
            Float(i % 5 == 0 ? 1.0f : 0.0f);
        return *this;
    }
    // The size field, then the block's flat bytes at the next 4-byte boundary.
    CommandBufferWriter& Block(const ShaderPropertySheet* properties)
    {
        // Without properties the block is just a zero size word, with no bytes after it.
        if (properties == nullptr)
            return Word(0);
        std::vector<uint8_t> flat(properties->FlatSize());
        properties->WriteFlat(flat.data());
        Word(int32_t(flat.size()));
        // The size word leaves the stream aligned whenever it started aligned, as in DrawMesh,
        // where 76 payload bytes come before it.
        Pad(4);
        bytes.insert(bytes.end(), flat.begin(), flat.end());
        return *this;
    }

    CommandBufferWriter& DrawRenderer(int32_t renderer, int32_t material, int16_t subMesh, int16_t pass)
    {
        // The two 16-bit fields together fill one 4-byte word.
        return Begin(kRenderCommandDrawRenderer).Word(renderer).Word(material).Half(subMesh).Half(pass);
    }
    CommandBufferWriter& DrawMesh(int32_t mesh, int32_t material, int16_t subMesh, int16_t pass,
                                  const ShaderPropertySheet* properties = nullptr)
    {
        Begin(kRenderCommandDrawMesh).Identity().Word(mesh).Word(material).Half(subMesh).Half(pass);
        return Block(properties);
    }
    CommandBufferWriter& DrawProcedural(int32_t material, int32_t pass, int32_t topology, int32_t vertices,
                                        int32_t instances)
    {
        // Here the pass is a full word, unlike the 16-bit pass of DrawMesh, and the block is
        // always empty.
        Begin(kRenderCommandDrawProcedural).Identity().Word(material).Word(pass).Word(topology);
        return Word(vertices).Word(instances).Block(nullptr);
    }
    CommandBufferWriter& SetRenderTarget(const RenderTargetIdentifier& target, int32_t mip = 0, int32_t face = -1)
    {
        return Begin(kRenderCommandSetRenderTarget).Target(target).Word(mip).Word(face);
    }
    // count colour targets (the rest of the eight slots zero) and a depth target.
    CommandBufferWriter& SetRenderTargetMulti(int32_t count, const std::vector<RenderTargetIdentifier>& colors,
                                              const RenderTargetIdentifier& depth)
    {
        // The count is written as given and is not checked against colors.size(), so a caller can
        // make the two differ.
        Begin(kRenderCommandSetRenderTargetMulti).Word(count);
        // The slots are stored field by field: eight objects, then eight types, then eight names.
        // Colours past the eighth are ignored.
        for (int32_t field = 0; field < 3; ++field)
        {
            for (size_t i = 0; i < 8; ++i)
            {
                const RenderTargetIdentifier t = i < colors.size() ? colors[i] : RenderTargetIdentifier{};
                Word(field == 0 ? t.object : field == 1 ? t.builtinType : t.nameID);
            }
        }
        return Target(depth).Word(0).Word(-1);
    }
    CommandBufferWriter& Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                              int32_t material = 0, int16_t pass = -1)
    {
        // The trailing zero half fills the word begun by the 16-bit pass, making the payload 32
        // bytes.
        return Begin(kRenderCommandBlit).Target(source).Target(destination).Word(material).Half(pass).Half(0);
    }
    CommandBufferWriter& ClearRenderTarget(uint32_t flags, const float color[4], float depth, int32_t stencil)
    {
        // Reads four floats through color, so the pointer must refer to at least that many.
        Begin(kRenderCommandClearRenderTarget).Float(color[0]).Float(color[1]).Float(color[2]).Float(color[3]);
        return Word(int32_t(flags)).Float(depth).Word(stencil);
    }
    CommandBufferWriter& GetTemporary(int32_t nameID, int32_t width, int32_t height, int32_t colorFormat = 0,
                                      int32_t depthFormat = 0, int32_t filter = 1)
    {
        Begin(kRenderCommandGetTemporaryRT).Word(nameID).Word(width).Word(height).Word(colorFormat);
        return Word(depthFormat).Word(filter).Word(0).Word(1);
    }
    CommandBufferWriter& ReleaseTemporary(int32_t nameID)
    {
        return Begin(kRenderCommandReleaseTemporaryRT).Word(nameID);
    }
    CommandBufferWriter& SetGlobalFloat(int32_t nameID, float value)
    {
        return Begin(kRenderCommandSetGlobalFloat).Word(nameID).Float(value);
    }
    CommandBufferWriter& SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& target)
    {
        return Begin(kRenderCommandSetGlobalTexture).Word(nameID).Target(target);
    }
    CommandBufferWriter& SetShadowSamplingMode(const RenderTargetIdentifier& target, int32_t mode)
    {
        return Begin(kRenderCommandSetShadowSamplingMode).Target(target).Word(mode);
    }
    CommandBufferWriter& IssuePluginEvent(uint64_t callback, int32_t event)
    {
        // The payload is 8 + 4 + 4 = 16 bytes, so it ends on an 8-byte boundary again.
        return Begin(kRenderCommandIssuePluginEvent).Put(callback).Word(event).Word(0);
    }
    template <class Function>
    CommandBufferWriter& IssuePluginEvent(Function* callback, int32_t event)
    {
        // Widening through uintptr_t keeps the field 8 bytes wide even where pointers have 4. The
        // address only has meaning in the process that wrote it.
        return IssuePluginEvent(uint64_t(reinterpret_cast<uintptr_t>(callback)), event);
    }

    // A new buffer holding the bytes (one reference, the caller's).
    RenderingCommandBuffer* Make(const char* name = "test buffer") const
    {
        // The writer's own bytes stay as they are, so calling this again gives another buffer with
        // the same commands.
        auto* buffer = MIREL_NEW(RenderingCommandBuffer, kMemRenderer, kMemRenderer);
        buffer->SetName(name);
        buffer->AppendCommandBytes(bytes.data(), bytes.size());
        return buffer;
    }
};
