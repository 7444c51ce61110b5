// The recording fake bundle.
#include "Platform/Metal/FakeMetal.h"

#include "Platform/Metal/MetalObjectBase.h"
#include "Platform/Metal/MetalShaderSource.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace MirelMetal
{
namespace
{
// Stands in for a Metal device in plain memory: calls on its objects become text lines in one
// shared recorder, and nothing is drawn. Objects take a numbered name when they are built, and
// later lines refer to them by it. A device makes queues, a queue makes command buffers, and a
// buffer makes one encoder at a time. Committed buffers go to a single background thread that runs
// their handlers and presents their drawables. Buffer contents and level 0 of uncompressed
// textures are really stored, so uploads can be read back. The control object at the end reads and
// resets the shared state.
class Recorder
{
public:
    // Builds one line as object, selector and arguments, for example: buffer1 setLabel: "Quad".
    // The default empty format leaves the arguments empty, and then no trailing space is added.
    void Line(const std::string& object, const char* selector, const char* format = "", ...)
    {
        // Tested before any formatting, so a call made with recording off costs one atomic read.
        // Relaxed order is enough because the flag guards no other data; the lines have their own
        // lock.
        if (!m_Recording.load(std::memory_order_relaxed))
            return;
        char arguments[512] = "";
        va_list list;
        va_start(list, format);
        // Formats on the stack and outside the lock, so threads contend only for the append.
        // Argument text beyond 511 characters is cut by vsnprintf, which still ends it with a
        // zero.
        std::vsnprintf(arguments, sizeof arguments, format, list);
        va_end(list);
        std::string line = object + " " + selector;
        if (arguments[0])
            line += std::string(" ") + arguments;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.push_back(std::move(line));
    }
    // Numbers run separately for each kind and start at 1, because a missing map entry begins at 0
    // and is incremented first: two buffers and a texture become buffer1, buffer2 and texture1. It
    // ignores m_Recording, so objects made while recording is off still use up numbers.
    std::string Name(const char* kind)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return kind + std::to_string(++m_Numbers[kind]);
    }
    // Returns a copy taken under the lock, since completion handlers can add lines from the
    // background thread while the caller is reading.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines.size();
    }
    // Numbering starts again as well, so the next buffer is buffer1 even if an older object that
    // is still alive carries that name.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.clear();
        m_Numbers.clear();
    }
    std::atomic<bool> m_Recording{true};

private:
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Lines;
    std::map<std::string, int> m_Numbers;
};

Recorder g_Recorder;
// Bit n set means that n samples per pixel are supported. The starting value is 2 + 16 = 18, which
// allows 1 and 4.
std::atomic<uint32_t> g_SampleCounts{(1u << 1) | (1u << 4)};
std::mutex g_SelectorLock;
// Selectors that the device denies having; one that is absent from the set is answered with yes.
// The transparent comparison lets find take a string_view without building a string. Guarded by
// g_SelectorLock.
std::set<std::string, std::less<>> g_SilentSelectors;

// Every fake object carries its recorded name.
template <class Interface> class FakeObject : public Counted<Interface>
{
public:
    // The number is drawn during construction, so names follow the order in which objects are
    // built, not the order in which their lines are written.
    explicit FakeObject(const char* kind) : m_Name(g_Recorder.Name(kind)) {}
    const std::string& recordedName() const { return m_Name; }

protected:
    std::string m_Name;
};

// Gives the recorded name for use in a format call, or "nil" for null. The downcast is unchecked:
// the object must derive from FakeObject of the same interface. The pointer refers to the object's
// own string and is valid only while the object lives.
template <class Interface> const char* Named(Interface* object)
{
    return object ? static_cast<const FakeObject<Interface>*>(object)->recordedName().c_str() : "nil";
}

// Bytes per pixel for the formats whose contents are kept. Zero for the rest makes the storage
// size in FakeTexture zero, and Copy then leaves such textures alone.
uint32_t TexelBytes(MTLPixelFormat format)
{
    switch (format)
    {
    case MTLPixelFormatA8Unorm:
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Uint:
    case MTLPixelFormatStencil8:
        return 1;
    case MTLPixelFormatR16Float:
    case MTLPixelFormatRG8Unorm:
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm:
    case MTLPixelFormatBGR5A1Unorm:
    case MTLPixelFormatDepth16Unorm:
        return 2;
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRG11B10Float:
    case MTLPixelFormatDepth32Float:
        return 4;
    case MTLPixelFormatRG32Float:
    case MTLPixelFormatRGBA16Float:
        return 8;
    case MTLPixelFormatRGBA32Float:
        return 16;
    default:
        return 0;
    }
}

class FakeBuffer final : public FakeObject<MTLBuffer>
{
public:
    // The bytes start at zero and the vector is never resized, so a pointer from contents() stays
    // valid for the life of the buffer.
    explicit FakeBuffer(NSUInteger length) : FakeObject("buffer"), m_Bytes(length) {}
    std::string label() const override { return m_Label; }
    void setLabel(std::string_view label) override
    {
        m_Label = label;
        g_Recorder.Line(m_Name, "setLabel:", "\"%s\"", m_Label.c_str());
    }
    void* contents() override { return m_Bytes.data(); }
    NSUInteger length() const override { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
    std::string m_Label;
};

class FakeTexture final : public FakeObject<MTLTexture>
{
public:
    // Depth is taken from the descriptor only for 3D textures; other types count as one layer deep
    // whatever the descriptor says. The sample count is remembered but does not enlarge the
    // storage.
    explicit FakeTexture(const MTLTextureDescriptor& d)
        : FakeObject("texture"), m_Type(d.textureType), m_Format(d.pixelFormat), m_Width(d.width), m_Height(d.height),
          m_Depth(d.textureType == MTLTextureType3D ? d.depth : 1), m_Levels(d.mipmapLevelCount), m_Samples(d.sampleCount)
    {
        // Level 0 of every slice is kept for uncompressed formats; other levels are recorded only.
        const uint64_t bytes = uint64_t(TexelBytes(m_Format)) * m_Width * m_Height * m_Depth * Slices();
        // Larger textures keep no bytes but otherwise behave the same. The limit is 67,108,864
        // bytes: a 4096 x 4096 texture of 4-byte pixels fits exactly, while a cube with faces of
        // that size needs six times as much and is only recorded.
        if (bytes <= (64u << 20))
            m_Bytes.resize(bytes);
    }
    std::string label() const override { return m_Label; }
    void setLabel(std::string_view label) override
    {
        m_Label = label;
        g_Recorder.Line(m_Name, "setLabel:", "\"%s\"", m_Label.c_str());
    }
    MTLTextureType textureType() const override { return m_Type; }
    MTLPixelFormat pixelFormat() const override { return m_Format; }
    NSUInteger width() const override { return m_Width; }
    NSUInteger height() const override { return m_Height; }
    NSUInteger depth() const override { return m_Depth; }
    NSUInteger mipmapLevelCount() const override { return m_Levels; }
    NSUInteger sampleCount() const override { return m_Samples; }
    NSUInteger arrayLength() const override { return 1; }
    void replaceRegion(const MTLRegion& r, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow,
                       NSUInteger bytesPerImage) override
    {
        g_Recorder.Line(m_Name, "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:",
                        "(%llu,%llu,%llu %llux%llux%llu) %llu %llu %llu %llu", U(r.origin.x), U(r.origin.y),
                        U(r.origin.z), U(r.size.width), U(r.size.height), U(r.size.depth), U(level), U(slice),
                        U(bytesPerRow), U(bytesPerImage));
        // The call is already recorded at this point, so the line appears even when Copy refuses
        // the region. The const_cast is needed because Copy serves both directions; with write set
        // it only reads from this pointer.
        Copy(true, r, level, slice, const_cast<void*>(bytes), bytesPerRow, bytesPerImage);
    }
    void replaceRegion(const MTLRegion& r, NSUInteger level, const void* bytes, NSUInteger bytesPerRow) override
    {
        g_Recorder.Line(m_Name, "replaceRegion:mipmapLevel:withBytes:bytesPerRow:", "(%llu,%llu %llux%llu) %llu %llu",
                        U(r.origin.x), U(r.origin.y), U(r.size.width), U(r.size.height), U(level), U(bytesPerRow));
        // A zero image stride makes Copy work it out from the row stride and the region's height.
        Copy(true, r, level, 0, const_cast<void*>(bytes), bytesPerRow, 0);
    }
    void getBytes(void* bytes, NSUInteger bytesPerRow, const MTLRegion& r, NSUInteger level) override
    {
        g_Recorder.Line(m_Name, "getBytes:bytesPerRow:fromRegion:mipmapLevel:", "%llu (%llu,%llu %llux%llu) %llu",
                        U(bytesPerRow), U(r.origin.x), U(r.origin.y), U(r.size.width), U(r.size.height), U(level));
        Copy(false, r, level, 0, bytes, bytesPerRow, 0);
    }
    void getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, const MTLRegion& r, NSUInteger level,
                  NSUInteger slice) override
    {
        g_Recorder.Line(m_Name, "getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:",
                        "%llu %llu (%llu,%llu,%llu %llux%llux%llu) %llu %llu", U(bytesPerRow), U(bytesPerImage),
                        U(r.origin.x), U(r.origin.y), U(r.origin.z), U(r.size.width), U(r.size.height), U(r.size.depth),
                        U(level), U(slice));
        Copy(false, r, level, slice, bytes, bytesPerRow, bytesPerImage);
    }

private:
    // The recorder's formats use %llu in a variadic call, where the argument type must match
    // exactly. NSUInteger may be a different unsigned type of the same size, hence the cast.
    static unsigned long long U(NSUInteger value) { return static_cast<unsigned long long>(value); }
    NSUInteger Slices() const { return m_Type == MTLTextureTypeCube ? 6 : 1; }
    // Moves a region between the caller's memory and m_Bytes, one row at a time; write means into
    // the texture. A request it cannot serve returns without touching either side, so a refused
    // getBytes leaves the caller's buffer as it was.
    void Copy(bool write, const MTLRegion& r, NSUInteger level, NSUInteger slice, void* bytes, NSUInteger bytesPerRow,
              NSUInteger bytesPerImage)
    {
        const uint32_t texel = TexelBytes(m_Format);
        // Each origin is compared with the texture size before it is subtracted from it, which
        // keeps the unsigned subtraction from wrapping. With a width of 64 and an origin of 60, a
        // region 8 wide is refused because 8 > 4.
        if (!bytes || level != 0 || m_Bytes.empty() || slice >= Slices() || r.origin.x > m_Width ||
            r.size.width > m_Width - r.origin.x || r.origin.y > m_Height || r.size.height > m_Height - r.origin.y ||
            r.origin.z > m_Depth || r.size.depth > m_Depth - r.origin.z)
            return;
        const NSUInteger row = r.size.width * texel;
        // Zero strides mean tightly packed data. A 16 x 8 region of 4-byte pixels then has rows of
        // 64 bytes and images of 512.
        const NSUInteger rowStride = bytesPerRow ? bytesPerRow : row;
        const NSUInteger imageStride = bytesPerImage ? bytesPerImage : rowStride * r.size.height;
        // A stride shorter than a row would make neighbouring rows overlap in the caller's memory.
        if (rowStride < row)
            return;
        auto* outside = static_cast<uint8_t*>(bytes);
        for (NSUInteger z = 0; z < r.size.depth; ++z)
            for (NSUInteger y = 0; y < r.size.height; ++y)
            {
                // The storage is ordered by slice, depth layer, row and pixel, without padding.
                // For a cube with 8 x 8 faces and 4-byte pixels, slice 2 at origin (1,3) starts at
                // pixel (2 * 8 + 3) * 8 + 1 = 153, which is byte 612.
                uint8_t* inside = m_Bytes.data() +
                                  ((((slice * m_Depth) + r.origin.z + z) * m_Height + r.origin.y + y) * m_Width + r.origin.x) * texel;
                uint8_t* there = outside + z * imageStride + y * rowStride;
                if (write)
                    std::memcpy(inside, there, row);
                else
                    std::memcpy(there, inside, row);
            }
    }

    MTLTextureType m_Type;
    MTLPixelFormat m_Format;
    NSUInteger m_Width, m_Height, m_Depth, m_Levels, m_Samples;
    std::string m_Label;
    std::vector<uint8_t> m_Bytes;
};

// Serves the state objects that have nothing but a label, fixed at creation from their descriptor.
// The settings themselves survive only in the line that the device records.
template <class Interface> class FakeLabelled final : public FakeObject<Interface>
{
public:
    FakeLabelled(const char* kind, std::string label) : FakeObject<Interface>(kind), m_Label(std::move(label)) {}
    std::string label() const override { return m_Label; }

private:
    std::string m_Label;
};
using FakeSampler = FakeLabelled<MTLSamplerState>;
using FakePipeline = FakeLabelled<MTLRenderPipelineState>;
using FakeDepthStencil = FakeLabelled<MTLDepthStencilState>;

class FakeFunction final : public FakeObject<MTLFunction>
{
public:
    explicit FakeFunction(std::string function) : FakeObject("function"), m_Function(std::move(function)) {}
    std::string name() const override { return m_Function; }

private:
    std::string m_Function;
};

class FakeLibrary final : public FakeObject<MTLLibrary>
{
public:
    // Holds just the function names found in the source; no shader is compiled.
    explicit FakeLibrary(std::vector<std::string> functions) : FakeObject("library"), m_Functions(std::move(functions)) {}
    // An exact, case-sensitive match makes a new function object on each call, so asking twice
    // gives two names. The result is not autoreleased: by the Cocoa rule for "new" methods it
    // belongs to the caller. An unknown name is recorded with "nil" and returns null.
    MTLFunction* newFunctionWithName(std::string_view name) override
    {
        const bool found = std::find(m_Functions.begin(), m_Functions.end(), name) != m_Functions.end();
        FakeFunction* function = found ? new FakeFunction(std::string(name)) : nullptr;
        g_Recorder.Line(m_Name, "newFunctionWithName:", "\"%s\" -> %s", std::string(name).c_str(),
                        function ? function->recordedName().c_str() : "nil");
        return function;
    }

private:
    std::vector<std::string> m_Functions;
};

class FakeCommandBuffer;

// Completes committed buffers in commit order on one thread of the fake.
class Completer
{
public:
    void Add(FakeCommandBuffer* buffer);

private:
    void Run();
    std::mutex m_Lock;
    std::condition_variable m_Ready;
    std::deque<FakeCommandBuffer*> m_Queue;
    // Changed only under m_Lock, so that two threads committing their first buffers at once cannot
    // start two completion threads.
    bool m_Started = false;
};
Completer* g_Completer = new Completer(); // lives to exit with its thread

// Writes down state changes and draws without checking or keeping them. Only the end of encoding
// has an effect, as it lets the command buffer open its next encoder.
class FakeRenderEncoder final : public FakeObject<MTLRenderCommandEncoder>
{
public:
    explicit FakeRenderEncoder(FakeCommandBuffer& buffer) : FakeObject("encoder"), m_Buffer(buffer) {}
    void endEncoding() override;
    void setLabel(std::string_view label) override
    {
        g_Recorder.Line(m_Name, "setLabel:", "\"%s\"", std::string(label).c_str());
    }
    void setViewport(const MTLViewport& v) override
    {
        g_Recorder.Line(m_Name, "setViewport:", "%g %g %g %g %g %g", v.originX, v.originY, v.width, v.height, v.znear,
                        v.zfar);
    }
    void setScissorRect(const MTLScissorRect& r) override
    {
        g_Recorder.Line(m_Name, "setScissorRect:", "%llu %llu %llu %llu", U(r.x), U(r.y), U(r.width), U(r.height));
    }
    void setRenderPipelineState(MTLRenderPipelineState* s) override
    {
        g_Recorder.Line(m_Name, "setRenderPipelineState:", "%s", Named(s));
    }
    void setDepthStencilState(MTLDepthStencilState* s) override
    {
        g_Recorder.Line(m_Name, "setDepthStencilState:", "%s", Named(s));
    }
    void setStencilReferenceValue(uint32_t v) override { g_Recorder.Line(m_Name, "setStencilReferenceValue:", "%u", v); }
    void setCullMode(MTLCullMode m) override { g_Recorder.Line(m_Name, "setCullMode:", "%llu", U(m)); }
    void setFrontFacingWinding(MTLWinding w) override { g_Recorder.Line(m_Name, "setFrontFacingWinding:", "%llu", U(w)); }
    void setDepthBias(float b, float s, float c) override
    {
        g_Recorder.Line(m_Name, "setDepthBias:slopeScale:clamp:", "%g %g %g", b, s, c);
    }
    void setTriangleFillMode(MTLTriangleFillMode m) override { g_Recorder.Line(m_Name, "setTriangleFillMode:", "%llu", U(m)); }
    void setVertexBuffer(MTLBuffer* b, NSUInteger o, NSUInteger i) override
    {
        g_Recorder.Line(m_Name, "setVertexBuffer:offset:atIndex:", "%s %llu %llu", Named(b), U(o), U(i));
    }
    void setFragmentBuffer(MTLBuffer* b, NSUInteger o, NSUInteger i) override
    {
        g_Recorder.Line(m_Name, "setFragmentBuffer:offset:atIndex:", "%s %llu %llu", Named(b), U(o), U(i));
    }
    void setVertexTexture(MTLTexture* t, NSUInteger i) override
    {
        g_Recorder.Line(m_Name, "setVertexTexture:atIndex:", "%s %llu", Named(t), U(i));
    }
    void setFragmentTexture(MTLTexture* t, NSUInteger i) override
    {
        g_Recorder.Line(m_Name, "setFragmentTexture:atIndex:", "%s %llu", Named(t), U(i));
    }
    void setVertexSamplerState(MTLSamplerState* s, NSUInteger i) override
    {
        g_Recorder.Line(m_Name, "setVertexSamplerState:atIndex:", "%s %llu", Named(s), U(i));
    }
    void setFragmentSamplerState(MTLSamplerState* s, NSUInteger i) override
    {
        g_Recorder.Line(m_Name, "setFragmentSamplerState:atIndex:", "%s %llu", Named(s), U(i));
    }
    void drawPrimitives(MTLPrimitiveType t, NSUInteger start, NSUInteger count) override
    {
        g_Recorder.Line(m_Name, "drawPrimitives:vertexStart:vertexCount:", "%llu %llu %llu", U(t), U(start), U(count));
    }
    void drawIndexedPrimitives(MTLPrimitiveType t, NSUInteger count, MTLIndexType type, MTLBuffer* b,
                               NSUInteger offset) override
    {
        g_Recorder.Line(m_Name, "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:",
                        "%llu %llu %llu %s %llu", U(t), U(count), U(type), Named(b), U(offset));
    }

private:
    static unsigned long long U(NSUInteger value) { return static_cast<unsigned long long>(value); }
    // A plain reference without a retain: the command buffer must still be alive when endEncoding
    // runs.
    FakeCommandBuffer& m_Buffer;
    bool m_Ended = false;
};

// Mipmap generation and copies are recorded only and change no texture bytes. Reading a texture
// after a blit gives what replaceRegion last stored in it.
class FakeBlitEncoder final : public FakeObject<MTLBlitCommandEncoder>
{
public:
    explicit FakeBlitEncoder(FakeCommandBuffer& buffer) : FakeObject("blit"), m_Buffer(buffer) {}
    void endEncoding() override;
    // Blit encoder labels are dropped, unlike those of render encoders, so they do not show up
    // among the recorded calls.
    void setLabel(std::string_view) override {}
    void generateMipmapsForTexture(MTLTexture* t) override
    {
        g_Recorder.Line(m_Name, "generateMipmapsForTexture:", "%s", Named(t));
    }
    void copyFromTexture(MTLTexture* s, NSUInteger ss, NSUInteger sl, const MTLOrigin& so, const MTLSize& size,
                         MTLTexture* d, NSUInteger ds, NSUInteger dl, const MTLOrigin& dor) override
    {
        g_Recorder.Line(m_Name,
                        "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:"
                        "destinationLevel:destinationOrigin:",
                        "%s %llu %llu (%llu,%llu,%llu) %llux%llux%llu %s %llu %llu (%llu,%llu,%llu)", Named(s), U(ss),
                        U(sl), U(so.x), U(so.y), U(so.z), U(size.width), U(size.height), U(size.depth), Named(d), U(ds),
                        U(dl), U(dor.x), U(dor.y), U(dor.z));
    }

private:
    static unsigned long long U(NSUInteger value) { return static_cast<unsigned long long>(value); }
    FakeCommandBuffer& m_Buffer;
    bool m_Ended = false;
};

// Moves from not enqueued to committed to completed and never back. Encoders can be opened only in
// the first state, and only while no other is open. After commit the completion thread works on
// the handlers and drawables without a lock, so both lists have to be filled before it.
class FakeCommandBuffer final : public FakeObject<MTLCommandBuffer>
{
public:
    // Room for a frame's drawables, so that presenting them allocates nothing.
    FakeCommandBuffer() : FakeObject("commandBuffer") { m_Drawables.reserve(4); }
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* d) override
    {
        // A missing descriptor, an encoder that has not ended, or a buffer already committed is
        // refused. The attempt is recorded as "refused", whereas blitCommandEncoder returns null
        // for the same states without a line.
        if (!d || m_Open || m_Status != MTLCommandBufferStatusNotEnqueued)
        {
            g_Recorder.Line(m_Name, "renderCommandEncoderWithDescriptor:", "refused");
            return nullptr;
        }
        auto* encoder = new FakeRenderEncoder(*this);
        std::string pass;
        for (int i = 0; i < MTLRenderPassDescriptor::kMaxColorAttachments; ++i)
        {
            // Slots without a texture are left out of the line, but the others keep their index: a
            // pass that uses only slot 2 shows color2, not color0.
            const auto* c = d->colorAttachments().objectAtIndexedSubscript(i);
            if (!c || !c->texture())
                continue;
            char part[256];
            std::snprintf(part, sizeof part, " color%d=%s level %llu slice %llu load %llu store %llu clear %g %g %g %g resolve %s", i,
                          Named(c->texture()), U(c->level), U(c->slice), U(c->loadAction), U(c->storeAction),
                          c->clearColor.red, c->clearColor.green, c->clearColor.blue, c->clearColor.alpha,
                          Named(c->resolveTexture()));
            pass += part;
        }
        if (const auto* depth = d->depthAttachment(); depth && depth->texture())
        {
            char part[160];
            std::snprintf(part, sizeof part, " depth=%s slice %llu load %llu store %llu clear %g", Named(depth->texture()),
                          U(depth->slice), U(depth->loadAction), U(depth->storeAction), depth->clearDepth);
            pass += part;
        }
        if (const auto* stencil = d->stencilAttachment(); stencil && stencil->texture())
        {
            char part[160];
            std::snprintf(part, sizeof part, " stencil=%s slice %llu load %llu store %llu clear %u",
                          Named(stencil->texture()), U(stencil->slice), U(stencil->loadAction), U(stencil->storeAction),
                          stencil->clearStencil);
            pass += part;
        }
        g_Recorder.Line(m_Name, "renderCommandEncoderWithDescriptor:", "->%s%s", encoder->recordedName().c_str(), pass.c_str());
        // Stays set until the encoder's first endEncoding calls EncoderEnded.
        m_Open = true;
        // The encoder belongs to the current autorelease pool, so a caller that needs it after the
        // pool is popped must retain it.
        encoder->autorelease();
        return encoder;
    }
    MTLBlitCommandEncoder* blitCommandEncoder() override
    {
        if (m_Open || m_Status != MTLCommandBufferStatusNotEnqueued)
            return nullptr;
        auto* encoder = new FakeBlitEncoder(*this);
        g_Recorder.Line(m_Name, "blitCommandEncoder", "-> %s", encoder->recordedName().c_str());
        m_Open = true;
        encoder->autorelease();
        return encoder;
    }
    void addCompletedHandler(MTLCommandBufferHandler handler) override
    {
        g_Recorder.Line(m_Name, "addCompletedHandler:");
        // A handler added after commit is recorded but not kept, because the completion thread may
        // already be walking the list.
        if (handler && m_Status < MTLCommandBufferStatusCommitted)
            m_Handlers.push_back(std::move(handler));
    }
    void presentDrawable(MTLDrawable* drawable) override
    {
        g_Recorder.Line(m_Name, "presentDrawable:");
        // The reference taken here keeps the drawable alive until Complete has presented it and
        // releases it.
        if (drawable)
            m_Drawables.push_back(static_cast<MTLDrawable*>(drawable->retain()));
    }
    void commit() override
    {
        g_Recorder.Line(m_Name, "commit");
        // A repeated commit is recorded and then ignored; otherwise the buffer would be queued and
        // completed twice.
        if (m_Status != MTLCommandBufferStatusNotEnqueued)
            return;
        // Set before the buffer is handed over. In the other order the completion thread could
        // finish first, and its completed status would be overwritten with committed.
        m_Status = MTLCommandBufferStatusCommitted;
        // This reference belongs to the queue and is released in Completer::Run, so the caller may
        // drop its own right after commit.
        retain();
        g_Completer->Add(this);
    }
    void waitUntilCompleted() override
    {
        g_Recorder.Line(m_Name, "waitUntilCompleted");
        // Nothing will finish a buffer that was not committed, so waiting for it would never end.
        if (m_Status.load() == MTLCommandBufferStatusNotEnqueued)
            return;
        std::unique_lock<std::mutex> lock(m_Lock);
        // Waits for m_Finished and not for the status, which changes before the handlers run. When
        // this returns, the handlers have run and the drawables are presented. A completion
        // handler must not call it on its own buffer: the thread that sets the flag would be
        // waiting for itself.
        m_Done.wait(lock, [this] { return m_Finished; });
    }
    MTLCommandBufferStatus status() const override { return m_Status.load(); }
    void setLabel(std::string_view label) override
    {
        g_Recorder.Line(m_Name, "setLabel:", "\"%s\"", std::string(label).c_str());
    }
    void EncoderEnded() { m_Open = false; }
    // Runs once for each committed buffer, on the completion thread.
    void Complete()
    {
        // Comes first so that handlers asking for the status already see completed.
        m_Status = MTLCommandBufferStatusCompleted;
        for (MTLCommandBufferHandler& handler : m_Handlers)
            handler(this);
        // Destroys the handlers, and with them whatever they captured, before any waiter is woken.
        m_Handlers.clear();
        for (MTLDrawable* drawable : m_Drawables)
        {
            drawable->present();
            drawable->release();
        }
        m_Drawables.clear();
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Set under the lock so that a waiter cannot test the flag, miss the change and then
            // sleep through the notification.
            m_Finished = true;
        }
        m_Done.notify_all();
    }

private:
    static unsigned long long U(NSUInteger value) { return static_cast<unsigned long long>(value); }
    // Atomic because the completion thread changes it while other threads may be polling status().
    std::atomic<MTLCommandBufferStatus> m_Status{MTLCommandBufferStatusNotEnqueued};
    std::vector<MTLCommandBufferHandler> m_Handlers;
    std::vector<MTLDrawable*> m_Drawables;
    bool m_Open = false;
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Finished = false;
};

void FakeRenderEncoder::endEncoding()
{
    g_Recorder.Line(m_Name, "endEncoding");
    // Only the first end counts. If encoder1 ends, encoder2 opens and encoder1 is ended again, the
    // buffer must still count as open for encoder2.
    if (!m_Ended)
        m_Buffer.EncoderEnded();
    m_Ended = true;
}

void FakeBlitEncoder::endEncoding()
{
    g_Recorder.Line(m_Name, "endEncoding");
    // The same guard as in the render encoder: a second end must not free the buffer while a later
    // encoder is open.
    if (!m_Ended)
        m_Buffer.EncoderEnded();
    m_Ended = true;
}

void Completer::Add(FakeCommandBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Started)
    {
        // Started on the first commit, so a process that commits nothing has no extra thread. The
        // new thread needs m_Lock before it can look at the queue, so it waits until Add has
        // pushed the buffer.
        std::thread([this] { Run(); }).detach();
        m_Started = true;
    }
    m_Queue.push_back(buffer);
    m_Ready.notify_one();
}

void Completer::Run()
{
    for (;;)
    {
        FakeCommandBuffer* buffer;
        {
            // The lock covers only taking the buffer off the queue. Complete runs without it,
            // since a handler may commit another buffer, and that calls Add, which takes the same
            // lock.
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Ready.wait(lock, [this] { return !m_Queue.empty(); });
            buffer = m_Queue.front();
            m_Queue.pop_front();
        }
        // This thread has no pool of its own, so each buffer gets one for the objects that its
        // handlers or drawables autorelease.
        void* pool = AutoreleasePoolPushImpl();
        buffer->Complete();
        // Gives back the reference taken in commit, after Complete has finished using the buffer's
        // lock and condition. It may be the last one.
        buffer->release();
        AutoreleasePoolPopImpl(pool);
    }
}

// Keeps no list of its buffers. All queues share g_Completer, so buffers from different queues
// also complete in the order in which they were committed.
class FakeQueue final : public FakeObject<MTLCommandQueue>
{
public:
    FakeQueue() : FakeObject("queue") {}
    MTLCommandBuffer* commandBuffer() override
    {
        auto* buffer = new FakeCommandBuffer();
        g_Recorder.Line(m_Name, "commandBuffer", "-> %s", buffer->recordedName().c_str());
        buffer->autorelease();
        return buffer;
    }
};

class FakeDevice final : public FakeObject<MTLDevice>
{
public:
    FakeDevice() : FakeObject("device") {}
    // Says yes to any name, even one that no class here implements, unless the control has
    // silenced it. The question itself is not recorded.
    bool respondsToSelector(std::string_view selector) const override
    {
        std::lock_guard<std::mutex> lock(g_SelectorLock);
        return g_SilentSelectors.find(selector) == g_SilentSelectors.end();
    }
    std::string name() const override { return "Mirel Recording Metal Device"; }
    bool supportsTextureSampleCount(NSUInteger count) const override
    {
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
        // With the starting mask 18, a count of 4 gives 18 >> 4 = 1 and is supported; a count of 2
        // gives 4, whose lowest bit is clear, and is not.
        const bool supported = count > 0 && count < 32 && ((g_SampleCounts.load() >> count) & 1u);
        g_Recorder.Line(m_Name, "supportsTextureSampleCount:", "%llu -> %d", U(count), supported ? 1 : 0);
        return supported;
    }
    MTLBuffer* newBufferWithLength(NSUInteger length, MTLResourceOptions options) override
    {
        auto* buffer = new FakeBuffer(length);
        g_Recorder.Line(m_Name, "newBufferWithLength:options:", "%llu %llu -> %s", U(length), U(options),
                        buffer->recordedName().c_str());
        return buffer;
    }
    MTLBuffer* newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options) override
    {
        auto* buffer = new FakeBuffer(length);
        // With null bytes the buffer keeps its zero fill, and the call is recorded in the same
        // way.
        if (bytes && length)
            std::memcpy(buffer->contents(), bytes, length);
        g_Recorder.Line(m_Name, "newBufferWithBytes:length:options:", "%llu %llu -> %s", U(length), U(options),
                        buffer->recordedName().c_str());
        return buffer;
    }
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* d) override
    {
        // A null descriptor returns null and leaves no line; the sampler and depth-stencil calls
        // do the same.
        if (!d)
            return nullptr;
        auto* texture = new FakeTexture(*d);
        g_Recorder.Line(m_Name, "newTextureWithDescriptor:", "type %llu format %llu %llux%llux%llu levels %llu samples %llu -> %s",
                        U(d->textureType), U(d->pixelFormat), U(d->width), U(d->height), U(d->depth),
                        U(d->mipmapLevelCount), U(d->sampleCount), texture->recordedName().c_str());
        return texture;
    }
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor* d) override
    {
        if (!d)
            return nullptr;
        auto* sampler = new FakeSampler("sampler", d->label);
        g_Recorder.Line(m_Name, "newSamplerStateWithDescriptor:",
                        "min %llu mag %llu mip %llu aniso %llu address %llu %llu %llu \"%s\" -> %s", U(d->minFilter),
                        U(d->magFilter), U(d->mipFilter), U(d->maxAnisotropy), U(d->sAddressMode), U(d->tAddressMode),
                        U(d->rAddressMode), d->label.c_str(), sampler->recordedName().c_str());
        return sampler;
    }
    MTLLibrary* newLibraryWithSource(std::string_view source, NSObject*, NSError** error) override
    {
        std::vector<ShaderSection> sections;
        std::string reason;
        // The source is only split into sections, each of which gives the library one function
        // name. Source that cannot be read is recorded with "nil", and the reason is passed to the
        // caller through the error.
        if (!ReadShaderSource(source, &sections, &reason))
        {
            g_Recorder.Line(m_Name, "newLibraryWithSource:options:error:", "%zu bytes -> nil", source.size());
            ReportError(error, 1, "Shader source could not be read", reason);
            return nullptr;
        }
        std::vector<std::string> functions;
        for (const ShaderSection& section : sections)
            functions.push_back(section.function);
        auto* library = new FakeLibrary(functions);
        g_Recorder.Line(m_Name, "newLibraryWithSource:options:error:", "%zu bytes -> %s", source.size(),
                        library->recordedName().c_str());
        return library;
    }
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* d, NSError** error) override
    {
        // The vertex function is the only part a pipeline must have. A missing fragment function
        // is accepted and recorded as "nil".
        if (!d || !d->vertexFunction())
        {
            g_Recorder.Line(m_Name, "newRenderPipelineStateWithDescriptor:error:", "-> nil");
            ReportError(error, 4, "Render pipeline has no vertex function", "");
            return nullptr;
        }
        auto* state = new FakePipeline("pipeline", d->label);
        std::string text;
        char part[200];
        for (int i = 0; i < MTLRenderPipelineDescriptor::kMaxColorAttachments; ++i)
        {
            const auto* c = d->colorAttachments().objectAtIndexedSubscript(i);
            if (!c)
                continue;
            std::snprintf(part, sizeof part, " color%d format %llu blend %d %llu %llu %llu %llu %llu %llu mask %llu", i,
                          U(c->pixelFormat), c->blendingEnabled ? 1 : 0, U(c->sourceRGBBlendFactor),
                          U(c->destinationRGBBlendFactor), U(c->rgbBlendOperation), U(c->sourceAlphaBlendFactor),
                          U(c->destinationAlphaBlendFactor), U(c->alphaBlendOperation), U(c->writeMask));
            text += part;
        }
        if (const MTLVertexDescriptor* v = d->vertexDescriptor())
        {
            // Attributes whose format is still invalid count as unused and are left out. The
            // numbers in the text are slot indices, so they can have gaps.
            for (int i = 0; i < MTLVertexDescriptor::kMaxAttributes; ++i)
                if (const auto* a = v->attributes().objectAtIndexedSubscript(i); a && a->format != MTLVertexFormatInvalid)
                {
                    std::snprintf(part, sizeof part, " attribute%d %llu %llu %llu", i, U(a->format), U(a->offset),
                                  U(a->bufferIndex));
                    text += part;
                }
            for (int j = 0; j < MTLVertexDescriptor::kMaxLayouts; ++j)
                if (const auto* l = v->layouts().objectAtIndexedSubscript(j))
                {
                    std::snprintf(part, sizeof part, " layout%d %llu %llu %llu", j, U(l->stride), U(l->stepFunction),
                                  U(l->stepRate));
                    text += part;
                }
        }
        g_Recorder.Line(m_Name, "newRenderPipelineStateWithDescriptor:error:",
                        "\"%s\" %s %s depth %llu stencil %llu samples %llu%s -> %s", d->label.c_str(),
                        d->vertexFunction()->name().c_str(),
                        d->fragmentFunction() ? d->fragmentFunction()->name().c_str() : "nil",
                        U(d->depthAttachmentPixelFormat), U(d->stencilAttachmentPixelFormat), U(d->sampleCount),
                        text.c_str(), state->recordedName().c_str());
        return state;
    }
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* d) override
    {
        if (!d)
            return nullptr;
        auto* state = new FakeDepthStencil("depthStencil", d->label);
        // Returns a string by value for each face. The temporaries live until the end of the Line
        // call below, which keeps their c_str() pointers valid while it formats.
        auto face = [](const MTLStencilDescriptor* s) {
            if (!s)
                return std::string("nil");
            char text[96];
            std::snprintf(text, sizeof text, "%llu %llu %llu %llu %u %u", U(s->stencilCompareFunction),
                          U(s->stencilFailureOperation), U(s->depthFailureOperation), U(s->depthStencilPassOperation),
                          s->readMask, s->writeMask);
            return std::string(text);
        };
        g_Recorder.Line(m_Name, "newDepthStencilStateWithDescriptor:", "compare %llu write %d front %s back %s -> %s",
                        U(d->depthCompareFunction), d->depthWriteEnabled ? 1 : 0, face(d->frontFaceStencil()).c_str(),
                        face(d->backFaceStencil()).c_str(), state->recordedName().c_str());
        return state;
    }
    MTLCommandQueue* newCommandQueue() override
    {
        auto* queue = new FakeQueue();
        g_Recorder.Line(m_Name, "newCommandQueue", "-> %s", queue->recordedName().c_str());
        return queue;
    }

private:
    static unsigned long long U(NSUInteger value) { return static_cast<unsigned long long>(value); }
};

// Hands out classes and autorelease pools through the shared implementation. A registered texture
// decoder is recorded by its format and then dropped, and a log function is ignored.
class FakeBundle final : public NSBundle
{
public:
    const MetalClass* classNamed(std::string_view name) const override { return BundleClassNamed(name); }
    void* autoreleasePoolPush() override { return AutoreleasePoolPushImpl(); }
    void autoreleasePoolPop(void* token) override { AutoreleasePoolPopImpl(token); }
    void registerTextureDecoder(MTLPixelFormat format, TextureDecoder) override
    {
        g_Recorder.Line("bundle", "registerTextureDecoder", "%llu", static_cast<unsigned long long>(format));
    }
    void setLogFunction(void (*)(const char*)) override {}
};

// Has no state of its own: it reads and changes the globals above, so its settings affect all
// devices at once.
class Control final : public FakeMetalControl
{
public:
    std::vector<std::string> Calls() const override { return g_Recorder.Lines(); }
    size_t CallCount() const override { return g_Recorder.Count(); }
    // Returns the calls, numbering, sample counts and selector answers to their starting state.
    // Whether recording is on stays as it was, and existing objects are untouched.
    void Reset() override
    {
        g_Recorder.Reset();
        g_SampleCounts = (1u << 1) | (1u << 4);
        std::lock_guard<std::mutex> lock(g_SelectorLock);
        g_SilentSelectors.clear();
    }
    void SetSupportedSampleCounts(uint32_t mask) override { g_SampleCounts = mask; }
    void SetAnswersSelector(std::string_view selector, bool answers) override
    {
        std::lock_guard<std::mutex> lock(g_SelectorLock);
        if (answers)
        {
            // Erases through the iterator because find accepts a string_view here, while erasing
            // by key would need a std::string. Allowing a selector that was not silenced changes
            // nothing.
            auto found = g_SilentSelectors.find(selector);
            if (found != g_SilentSelectors.end())
                g_SilentSelectors.erase(found);
        }
        else
            g_SilentSelectors.emplace(selector);
    }
    void SetRecording(bool recording) override { g_Recorder.m_Recording = recording; }
    int64_t LiveObjects() const override { return LiveObjectCount(); }
};
} // namespace
} // namespace MirelMetal

// Each call makes a new device with the next number, owned by the caller. C linkage and default
// visibility export the function under its plain name.
extern "C" __attribute__((visibility("default"))) MirelMetal::MTLDevice* MTLCreateSystemDefaultDevice()
{
    auto* device = new MirelMetal::FakeDevice();
    MirelMetal::g_Recorder.Line("bundle", "MTLCreateSystemDefaultDevice", "-> %s", device->recordedName().c_str());
    return device;
}

// One bundle serves the whole process. It is a static object, built on the first call, and callers
// do not release it.
extern "C" __attribute__((visibility("default"))) MirelMetal::NSBundle* MirelMetalBundle()
{
    static MirelMetal::FakeBundle bundle;
    return &bundle;
}

// Returns the same control each time, so separate callers share one record and one set of answers.
extern "C" __attribute__((visibility("default"))) MirelMetal::FakeMetalControl* MirelMetalFakeControl()
{
    static MirelMetal::Control control;
    return &control;
}
