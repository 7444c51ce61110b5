#include "Runtime/GfxDevice/GLES/Buffers/ComputeGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslReflectionGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kLogWarning = kLogScriptingWarning;

void Log(const char* message, uint32_t mode, int line)
{
    LogMessage(message, 0, "", line, mode, 0, 0, 0);
}

bool ComputeSupported()
{
    return GetGraphicsCaps().supportsComputeShaders;
}

ComputeBufferGLES* FindBuffer(ComputeStateGLES& state, int32_t id)
{
    const auto found = state.buffers.find(id);
    return found != state.buffers.end() ? found->second : nullptr;
}

bool OwnsSlot(const ComputeStateGLES& state, const ComputeBufferGLES& buffer)
{
    return buffer.counterSlot >= 0 && state.counterSlots[buffer.counterSlot] == &buffer;
}

// --- Reflection ---

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// What one compute program offers, read back from GL.
struct ReflectedProgram
{
    struct Block
    {
        int32_t nameID;
        int32_t size;
        std::vector<ComputeUniformParam> uniforms;
    };
    std::vector<ComputeUniformParam> uniforms;
    std::vector<Block> blocks;
    std::vector<ComputeKernelResources::Texture> textures;
    std::vector<ComputeKernelResources::Image> images;
    std::vector<ComputeKernelResources::Buffer> buffers;
};

ReflectedProgram ReflectComputeProgram(GLCallLayerGLES& layer, GLuint program)
{
    const GLEntryPointsGLES& gl = layer.gl;
    ReflectedProgram result;

    for (const GlslUniformBlock& block : ReadGlslUniformBlocks(layer, program))
        result.blocks.push_back({InternShaderPropertyName(block.name.c_str()), block.size, {}});
    const std::vector<int32_t> atomicBindings = ReadGlslAtomicCounterBindings(layer, program);

    std::vector<GlslPendingCounter> counters;
    GLint uniformCount = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    GlslActiveUniform uniform;
    for (GLint index = 0; index < uniformCount; ++index)
    {
        if (!ReadGlslActiveUniform(layer, program, index, true, true, uniform))
            continue;
        std::string& name = uniform.name;
        if (EndsWith(name, "[0]"))
            name.resize(name.size() - 3);
        const int32_t nameID = InternShaderPropertyName(name.c_str());

        GlslUniformShape shape;
        if (GetGlslUniformShape(uniform.type, shape))
        {
            ComputeUniformParam value;
            value.nameID = nameID;
            value.location = uniform.location;
            value.baseType = shape.baseType;
            value.rows = shape.rows;
            value.columns = shape.columns;
            value.arraySize = std::max(uniform.arraySize, 1);
            const int32_t block = uniform.blockIndex;
            if (block >= 0 && size_t(block) < result.blocks.size())
                result.blocks[size_t(block)].uniforms.push_back(value);
            else
                result.uniforms.push_back(value);
        }
        else if (GetGlslSamplerDimension(uniform.type) != 0)
        {
            const int32_t unit = int32_t(result.textures.size());
            gl.Uniform1i(uniform.location, unit);
            result.textures.push_back({nameID, unit, -1, 0});
        }
        else if (IsGlslImageType(uniform.type))
        {
            GLint unit = 0;
            gl.GetUniformiv(program, uniform.location, &unit);
            result.images.push_back({nameID, unit});
        }
        else if (uniform.type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            AddGlslPendingCounter(counters, name, uniform.blockIndex, uniform.location, atomicBindings);
        }
    }

    for (const GlslStorageBlock& block : ReadGlslStorageBlocks(layer, program, counters))
        result.buffers.push_back({block.nameID, block.binding, {block.counterBinding, block.counterOffset}});
    std::sort(result.buffers.begin(), result.buffers.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    // Counters without a storage block of their name stand alone, with no storage binding.
    for (const GlslPendingCounter& counter : counters)
        result.buffers.push_back({counter.nameID, -1, {counter.binding, counter.offset}});
    return result;
}

template <class Entry>
Entry* FindByName(std::vector<Entry>& entries, int32_t nameID)
{
    const auto found =
        std::find_if(entries.begin(), entries.end(), [nameID](const Entry& entry) { return entry.nameID == nameID; });
    return found != entries.end() ? &*found : nullptr;
}
} // namespace

// --- Barriers ---

void ComputeBarriersGLES::IssueNow(GLCallLayerGLES& layer, int32_t kind, uint64_t stamp)
{
    if (stamps[kind] >= stamp)
        return;
    layer.gl.MemoryBarrier(GetGLMemoryBarrier(kind));
    stamps[kind] = counter;
    ++counter;
    pending &= ~GetGLMemoryBarrier(kind);
}

void ComputeBarriersGLES::MarkPending(int32_t kind, uint64_t stamp)
{
    if (stamps[kind] < stamp)
        pending |= GetGLMemoryBarrier(kind);
}

void ComputeBarriersGLES::IssuePending(GLCallLayerGLES& layer)
{
    if (pending == 0)
        return;
    const uint32_t issued = pending & mask;
    if (issued != 0)
        layer.gl.MemoryBarrier(issued);
    for (int32_t kind = 0; kind < kBarrierKindCount; ++kind)
        if ((issued & GetGLMemoryBarrier(kind)) != 0)
            stamps[kind] = counter;
    pending &= ~issued;
    ++counter;
    mask = kBarrierMaskDraw;
}

// --- Random-write targets ---

namespace
{
// False, with the message, for an index past the targets; otherwise the highest index grows.
bool TakeRandomWriteIndex(ComputeStateGLES& state, int32_t index)
{
    if (index < 0 || index >= ComputeStateGLES::kRandomWriteTargets)
    {
        Log("Random write target index out of bounds", kLogWarning, __LINE__);
        return false;
    }
    state.highestTarget = std::max(state.highestTarget, index);
    return true;
}
} // namespace

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureId texture)
{
    if (!TakeRandomWriteIndex(m_Compute, index))
        return;
    m_Compute.targetTextures[index] = texture;
    m_Compute.targetBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, int32_t buffer)
{
    if (!TakeRandomWriteIndex(m_Compute, index))
        return;
    m_Compute.targetBuffers[index] = buffer;
    m_Compute.targetTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int32_t index = 0; index <= m_Compute.highestTarget; ++index)
    {
        m_Compute.targetTextures[index] = 0;
        m_Compute.targetBuffers[index] = 0;
    }
    m_Compute.highestTarget = -1;
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int32_t index = 0; index <= m_Compute.highestTarget; ++index)
    {
        if (m_Compute.targetTextures[index] != 0)
        {
            BindImageForWrite(m_Compute.targetTextures[index], index);
            continue;
        }
        if (m_Compute.targetBuffers[index] == 0 || m_State.parameters == nullptr)
            continue;
        // Only a binding the active program declares: its entry gives the counter binding.
        const std::vector<GpuProgramBufferParam>& params = m_State.parameters->GetBufferParams();
        const auto entry = std::find_if(params.begin(), params.end(),
                                        [index](const GpuProgramBufferParam& param) { return param.index == index; });
        if (entry == params.end())
            continue;
        // Reset: a draw's random-write buffer starts with its hidden counter at 0.
        BindComputeBuffer(m_Compute.targetBuffers[index], index, {entry->value1, entry->value2}, true, false, true);
    }
    m_Compute.barriers.IssuePending(m_Layer);
}

void GfxDeviceGLES::BindImageForWrite(TextureId texture, int32_t unit)
{
    if (texture == 0)
        return;
    TextureGLES* record = FindTexture(texture);
    const int32_t format = FindRenderTextureFormat(texture);
    if (record == nullptr || format < 0 || format >= kRenderTextureFormatCount)
        return;
    if (!GetGraphicsCaps().randomWriteFormatSupport[format])
    {
        Log("Bad render texture format for random writes: Not supported as GL image unit format.", kLogWarning,
            __LINE__);
        return;
    }
    ComputeBarriersGLES& barriers = m_Compute.barriers;
    barriers.MarkPending(kBarrierShaderImageAccess, record->writeStamp);
    record->writeStamp = barriers.counter + 1;
    const GLenum imageFormat = m_Layer.Translation().RenderTextureFormatDesc(format, false).internalFormat;
    m_Layer.gl.BindImageTexture(GLuint(unit), record->texture, 0, GL_TRUE, 0, GL_WRITE_ONLY, imageFormat);
}

void GfxDeviceGLES::BindComputeBuffer(int32_t identifier, int32_t binding, ComputeCounterBinding counter, bool reset,
                                      bool used, bool written)
{
    ComputeBufferGLES* buffer = FindBuffer(m_Compute, identifier);
    if (buffer == nullptr)
        return;
    ComputeBarriersGLES& barriers = m_Compute.barriers;
    if (binding != kNoStorageBinding && binding >= 0)
        m_Layer.BindShaderStorageBase(binding, buffer->buffer->GetBuffer());
    if (used)
        buffer->buffer->RecordUse();
    barriers.MarkPending(kBarrierShaderStorage, buffer->writeStamp);
    if ((buffer->flags & kComputeBufferIndirectArguments) != 0)
        barriers.MarkPending(kBarrierCommand, buffer->writeStamp);
    if (written)
    {
        buffer->writeStamp = barriers.counter + 1;
        buffer->buffer->MarkWritten();
    }

    if (counter.binding < 0 || counter.offset < 0)
        return;
    const int32_t slot = counter.offset / 4;
    // Offsets come with shader data; one past the shared buffer has no slot.
    if (slot >= ComputeStateGLES::kCounterSlots)
        return;
    buffer->counterBinding = counter.binding;
    buffer->counterOffset = counter.offset;
    if (m_Compute.counterBuffer == nullptr)
        m_Compute.counterBuffer =
            GetBufferPoolGLES().AcquireBuffer(ComputeStateGLES::kCounterBufferSize, kDataBufferCounter, true);
    DataBufferGLES& shared = *m_Compute.counterBuffer;

    ComputeBufferGLES* other = m_Compute.counterSlots[slot];
    if (other != nullptr && other != buffer)
    {
        // The slot's holder keeps its count in its private copy until it is bound again.
        barriers.IssueNow(m_Layer, kBarrierAtomicCounter, other->counterStamp);
        if (other->counterBuffer != nullptr)
            other->counterBuffer->CopyFrom(shared, slot * 4, 0, 4);
        m_Compute.counterSlots[slot] = nullptr;
        other->counterSlot = -1;
    }
    if (m_Compute.counterSlots[slot] != buffer)
    {
        barriers.IssueNow(m_Layer, kBarrierAtomicCounter, buffer->counterStamp);
        if (OwnsSlot(m_Compute, *buffer))
            shared.CopyFrom(shared, buffer->counterSlot * 4, slot * 4, 4);
        else if (buffer->counterBuffer != nullptr)
            shared.CopyFrom(*buffer->counterBuffer, 0, slot * 4, 4);
    }
    else
    {
        barriers.MarkPending(kBarrierAtomicCounter, buffer->counterStamp);
    }
    buffer->counterStamp = barriers.counter;
    if (buffer->counterSlot != slot && OwnsSlot(m_Compute, *buffer))
        m_Compute.counterSlots[buffer->counterSlot] = nullptr;
    m_Compute.counterSlots[slot] = buffer;
    buffer->counterSlot = slot;
    if (reset)
    {
        const uint32_t zero = 0;
        if (buffer->counterBuffer != nullptr)
            buffer->counterBuffer->Upload(0, 4, &zero);
        shared.Upload(slot * 4, 4, &zero);
    }
    m_Layer.BindAtomicCounterBase(counter.binding, shared.GetBuffer());
}

// --- Compute buffers ---

void GfxDeviceGLES::CreateComputeBuffer(int32_t identifier, size_t count, size_t stride, uint32_t flags)
{
    if (!ComputeSupported())
        return;
    // Buffer sizes are 32-bit signed: a larger request would wrap to a small buffer that shaders
    // then index past.
    constexpr uint64_t kLargest = uint64_t(std::numeric_limits<int32_t>::max());
    if (stride != 0 && uint64_t(count) > kLargest / uint64_t(stride))
    {
        char message[192];
        std::snprintf(message, sizeof(message),
                      "Compute buffer of %" PRIu64 " elements of %" PRIu64
                      " bytes is larger than the 2147483647 bytes a buffer can hold; no buffer was created",
                      uint64_t(count), uint64_t(stride));
        Log(message, kLogError, __LINE__);
        return;
    }
    DestroyComputeBuffer(identifier);
    const int32_t size = int32_t(uint64_t(count) * uint64_t(stride));
    auto* buffer = MIREL_NEW(ComputeBufferGLES, kMemGfxDevice);
    buffer->buffer = GetBufferPoolGLES().AcquireBuffer(size, kDataBufferCompute, true);
    buffer->count = count;
    buffer->stride = stride;
    buffer->flags = flags;
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
        buffer->counterBuffer = GetBufferPoolGLES().AcquireBuffer(4, kDataBufferCounter, true);
    m_Compute.buffers[identifier] = buffer;
}

void GfxDeviceGLES::DestroyComputeBuffer(int32_t identifier)
{
    ComputeBufferGLES* buffer = FindBuffer(m_Compute, identifier);
    if (buffer == nullptr)
        return;
    buffer->buffer->Release();
    if (buffer->counterBuffer != nullptr)
        buffer->counterBuffer->Release();
    if (OwnsSlot(m_Compute, *buffer))
        m_Compute.counterSlots[buffer->counterSlot] = nullptr;
    m_Compute.buffers.erase(identifier);
    MIREL_DELETE(buffer, kMemGfxDevice);
}

void GfxDeviceGLES::SetComputeBufferData(int32_t identifier, const void* data, size_t size)
{
    ComputeBufferGLES* buffer = FindBuffer(m_Compute, identifier);
    if (buffer == nullptr || data == nullptr || size > size_t(std::numeric_limits<int32_t>::max()))
        return;
    ComputeBarriersGLES& barriers = m_Compute.barriers;
    if (buffer->buffer->IsInFlight() || size_t(buffer->buffer->GetSize()) < size)
    {
        buffer->buffer->Release();
        buffer->buffer = GetBufferPoolGLES().AcquireBuffer(int32_t(size), kDataBufferCompute, false);
        if (!buffer->buffer->IsAllocated() || size_t(buffer->buffer->GetSize()) < size)
            buffer->buffer->Allocate(int32_t(size), nullptr);
    }
    else
    {
        barriers.IssueNow(m_Layer, kBarrierBufferUpdate, buffer->writeStamp);
    }
    buffer->buffer->Upload(0, int32_t(size), data);
    buffer->writeStamp = barriers.counter;
    barriers.MarkPending(kBarrierBufferUpdate, buffer->writeStamp);
}

void GfxDeviceGLES::GetComputeBufferData(int32_t identifier, void* destination, size_t size)
{
    ComputeBufferGLES* buffer = FindBuffer(m_Compute, identifier);
    if (buffer == nullptr || destination == nullptr || size > size_t(buffer->buffer->GetSize()))
        return;
    m_Compute.barriers.IssueNow(m_Layer, kBarrierBufferUpdate, buffer->writeStamp);
    const void* mapped = buffer->buffer->Map(0, int32_t(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    buffer->buffer->Unmap();
}

void GfxDeviceGLES::CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset)
{
    ComputeBufferGLES* from = FindBuffer(m_Compute, source);
    ComputeBufferGLES* to = FindBuffer(m_Compute, destination);
    if (from == nullptr || to == nullptr || from->counterBinding < 0 || m_Compute.counterBuffer == nullptr)
        return;
    if (uint64_t(offset) + 4 > uint64_t(to->buffer->GetSize()))
        return;
    ComputeBarriersGLES& barriers = m_Compute.barriers;
    barriers.IssueNow(m_Layer, kBarrierBufferUpdate, from->writeStamp);
    barriers.IssueNow(m_Layer, kBarrierAtomicCounter, from->writeStamp);
    barriers.IssueNow(m_Layer, kBarrierBufferUpdate, to->writeStamp);
    if (OwnsSlot(m_Compute, *from))
        to->buffer->CopyFrom(*m_Compute.counterBuffer, from->counterOffset, int32_t(offset), 4);
    else if (from->counterBuffer != nullptr)
        to->buffer->CopyFrom(*from->counterBuffer, 0, int32_t(offset), 4);
}

// --- Compute constant buffers ---

void GfxDeviceGLES::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outIdentifiers)
{
    for (int32_t i = 0; i < count; ++i)
    {
        outIdentifiers[i] = 0;
        if (!ComputeSupported() || sizes[i] > uint32_t(std::numeric_limits<int32_t>::max()))
            continue;
        const int32_t id = CreateComputeBufferID();
        DataBufferGLES* buffer = GetBufferPoolGLES().AcquireBuffer(int32_t(sizes[i]), kDataBufferUniforms, false);
        buffer->EnsureSize(int32_t(sizes[i]));
        m_Compute.constantBuffers[id] = buffer;
        outIdentifiers[i] = id;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int32_t count, int32_t* identifiers)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const auto found = m_Compute.constantBuffers.find(identifiers[i]);
        identifiers[i] = 0;
        if (found == m_Compute.constantBuffers.end())
            continue;
        found->second->Release();
        m_Compute.constantBuffers.erase(found);
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                 const int32_t* bindPoints)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0)
            continue;
        const auto found = m_Compute.constantBuffers.find(identifiers[i]);
        if (found == m_Compute.constantBuffers.end())
            continue;
        DataBufferGLES*& buffer = found->second;
        const int32_t size = int32_t(std::min<uint32_t>(sizes[i], uint32_t(std::numeric_limits<int32_t>::max())));
        if (i < 32 && (dirtyMask & (1u << i)) != 0)
        {
            if (buffer->IsInFlight())
            {
                buffer->Release();
                buffer = GetBufferPoolGLES().AcquireBuffer(size, kDataBufferUniforms, false);
            }
            buffer->EnsureSize(size);
            buffer->Upload(0, size, data + offsets[i]);
        }
        m_Layer.BindUniformBufferBase(bindPoints[i], buffer->GetBuffer());
        buffer->RecordUse();
    }
}

// --- Compute programs ---

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!ComputeSupported() || code == nullptr)
        return nullptr;
    const std::string source(reinterpret_cast<const char*>(code), size);
    GLuint shader = m_Layer.CreateShader(kGLStageCompute, source.c_str());
    if (!m_Layer.CheckShaderCompiled(shader))
        return nullptr;
    GLuint program = m_Layer.CreateLinkedComputeProgram(shader);
    m_Layer.DeleteShader(shader);
    if (!m_Layer.CheckProgramLinked(program))
    {
        Log("ERROR: Unable to link compute shader!", kLogError, __LINE__);
        return nullptr;
    }
    return MIREL_NEW(ComputeProgramGLES, kMemGfxDevice, program);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    auto* cell = static_cast<ComputeProgramGLES*>(program);
    m_Layer.DeleteProgram(cell->program);
    MIREL_DELETE(cell, kMemGfxDevice);
    program = nullptr;
}

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources* kernel,
                                                   std::vector<ComputeConstantBufferParam>* constantBuffers,
                                                   std::vector<ComputeUniformParam>* uniforms, bool updateOnly)
{
    if (program == nullptr || kernel == nullptr || constantBuffers == nullptr || uniforms == nullptr)
        return;
    const GLuint name = static_cast<ComputeProgramGLES*>(program)->program;
    SetDeviceProgram(m_State, name, false, 0);
    ReflectedProgram reflected = ReflectComputeProgram(m_Layer, name);

    uniforms->insert(uniforms->end(), reflected.uniforms.begin(), reflected.uniforms.end());
    kernel->constantBuffers.clear();
    for (ReflectedProgram::Block& block : reflected.blocks)
    {
        ComputeConstantBufferParam* shared = FindByName(*constantBuffers, block.nameID);
        if (shared == nullptr)
        {
            constantBuffers->push_back({block.nameID, block.size, {}});
            shared = &constantBuffers->back();
        }
        if (shared->uniforms.empty())
            shared->uniforms = std::move(block.uniforms);
        kernel->constantBuffers.push_back({block.nameID, block.size});
    }

    if (!updateOnly)
    {
        kernel->textures = reflected.textures;
        kernel->images.clear();
        kernel->imageExtras.clear();
        for (const ComputeKernelResources::Image& image : reflected.images)
        {
            kernel->images.push_back(image);
            kernel->imageExtras.push_back({4, 0});
        }
        kernel->buffers = reflected.buffers;
        return;
    }

    for (const ComputeKernelResources::Texture& texture : reflected.textures)
    {
        if (ComputeKernelResources::Texture* entry = FindByName(kernel->textures, texture.nameID))
        {
            entry->unit = texture.unit;
            entry->sampler = texture.sampler;
        }
        else if (ComputeKernelResources::Buffer* buffer = FindByName(kernel->buffers, texture.nameID))
        {
            buffer->binding = texture.unit;
        }
    }
    for (size_t i = 0; i < kernel->images.size();)
    {
        const ComputeKernelResources::Image* image = FindByName(reflected.images, kernel->images[i].nameID);
        if (image == nullptr)
        {
            kernel->images.erase(kernel->images.begin() + std::ptrdiff_t(i));
            if (i < kernel->imageExtras.size())
                kernel->imageExtras.erase(kernel->imageExtras.begin() + std::ptrdiff_t(i));
            continue;
        }
        kernel->images[i].binding = image->binding;
        if (i < kernel->imageExtras.size())
            kernel->imageExtras[i].binding = image->binding;
        ++i;
    }
    for (const ComputeKernelResources::Buffer& buffer : reflected.buffers)
        if (ComputeKernelResources::Buffer* entry = FindByName(kernel->buffers, buffer.nameID))
        {
            entry->binding = buffer.binding;
            entry->counter = buffer.counter;
        }
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& parameter, size_t byteSize,
                                      const void* data)
{
    if (program == nullptr || data == nullptr)
        return;
    const int64_t expected = int64_t(parameter.arraySize) * parameter.columns * parameter.rows;
    const int64_t given = int64_t(byteSize / 4);
    char message[200];
    if (given > expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                      "excess data is being discarded.",
                      int(given), int(expected));
        Log(message, kLogWarning, __LINE__);
    }
    else if (given < expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not "
                      "set uniform.",
                      int(given), int(expected));
        Log(message, kLogError, __LINE__);
        return;
    }
    const GLuint name = static_cast<ComputeProgramGLES*>(program)->program;
    const GLint location = parameter.location;
    const GLsizei count = parameter.arraySize;
    const GLEntryPointsGLES& gl = m_Layer.gl;
    const int32_t columns = parameter.columns;
    const int32_t rows = parameter.rows;
    if (columns < 1 || columns > 4)
        return;
    if (parameter.baseType != 0)
    {
        const decltype(gl.ProgramUniform1iv) signedCalls[4] = {gl.ProgramUniform1iv, gl.ProgramUniform2iv,
                                                               gl.ProgramUniform3iv, gl.ProgramUniform4iv};
        const decltype(gl.ProgramUniform1uiv) unsignedCalls[4] = {gl.ProgramUniform1uiv, gl.ProgramUniform2uiv,
                                                                  gl.ProgramUniform3uiv, gl.ProgramUniform4uiv};
        if (parameter.baseType == 1)
            signedCalls[columns - 1](name, location, count, static_cast<const GLint*>(data));
        else
            unsignedCalls[columns - 1](name, location, count, static_cast<const GLuint*>(data));
        return;
    }
    const auto* floats = static_cast<const GLfloat*>(data);
    if (rows == 1)
    {
        const decltype(gl.ProgramUniform1fv) vectorCalls[4] = {gl.ProgramUniform1fv, gl.ProgramUniform2fv,
                                                               gl.ProgramUniform3fv, gl.ProgramUniform4fv};
        vectorCalls[columns - 1](name, location, count, floats);
        return;
    }
    // By rows, then columns 2 to 4; one column over several rows has no call, and nothing is set.
    const decltype(gl.ProgramUniformMatrix2fv) matrixCalls[3][3] = {
        {gl.ProgramUniformMatrix2fv, gl.ProgramUniformMatrix2x3fv, gl.ProgramUniformMatrix2x4fv},
        {gl.ProgramUniformMatrix3x2fv, gl.ProgramUniformMatrix3fv, gl.ProgramUniformMatrix3x4fv},
        {gl.ProgramUniformMatrix4x2fv, gl.ProgramUniformMatrix4x3fv, gl.ProgramUniformMatrix4fv},
    };
    if (rows >= 2 && rows <= 4 && columns >= 2)
        matrixCalls[rows - 2][columns - 2](name, location, count, GL_FALSE, floats);
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceBindings& resources)
{
    ComputeBarriersGLES& barriers = m_Compute.barriers;
    for (int32_t i = 0; i < resources.textureCount; ++i)
    {
        const ComputeResourceBindings::Texture& binding = resources.textures[i];
        TextureGLES* record = binding.texture != 0 ? FindTexture(binding.texture) : nullptr;
        if (record == nullptr)
            continue;
        barriers.MarkPending(kBarrierTextureFetch, record->writeStamp);
        SetDeviceTexture(m_State, record->texture, int32_t(record->dimension), binding.unit, binding.samplerKind);
    }
    for (int32_t i = 0; i < resources.bufferCount; ++i)
    {
        const ComputeResourceBindings::Buffer& binding = resources.buffers[i];
        BindComputeBuffer(binding.buffer, binding.binding, binding.counter, false, true, false);
    }
    for (int32_t i = 0; i < resources.targetCount; ++i)
    {
        const ComputeResourceBindings::RandomWriteTarget& target = resources.targets[i];
        if (target.bind < 0)
            BindImageForWrite(TextureId(target.resource), target.bind & ~kComputeBindImageBit);
        else
            BindComputeBuffer(target.resource, target.bind, target.counter, false, false, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z)
{
    if (program == nullptr)
        return;
    SetDeviceProgram(m_State, static_cast<ComputeProgramGLES*>(program)->program, false, 0);
    m_Compute.barriers.mask = kBarrierMaskDispatch;
    m_Compute.barriers.IssuePending(m_Layer);
    m_Layer.gl.DispatchCompute(GLuint(x), GLuint(y), GLuint(z));
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int32_t topology, int32_t identifier, uint32_t offset)
{
    ComputeBufferGLES* buffer = FindBuffer(m_Compute, identifier);
    if (buffer == nullptr)
        return;
    m_Compute.barriers.mask = kBarrierMaskIndirectDraw;
    BeforeDrawCall();
    if (!GetFramebufferManager().CanDrawIntoBound())
        return;
    m_Layer.BindDrawIndirectBuffer(buffer->buffer->GetBuffer());
    m_Layer.DrawArraysIndirect(topology, offset);
}

void GfxDeviceGLES::ReleaseComputeResources()
{
    for (auto& [id, buffer] : m_Compute.buffers)
    {
        buffer->buffer->Release();
        if (buffer->counterBuffer != nullptr)
            buffer->counterBuffer->Release();
        MIREL_DELETE(buffer, kMemGfxDevice);
    }
    m_Compute.buffers.clear();
    for (auto& [id, buffer] : m_Compute.constantBuffers)
        buffer->Release();
    m_Compute.constantBuffers.clear();
    if (m_Compute.counterBuffer != nullptr)
        m_Compute.counterBuffer->Release();
    m_Compute.counterBuffer = nullptr;
    std::fill(std::begin(m_Compute.counterSlots), std::end(m_Compute.counterSlots), nullptr);
}
