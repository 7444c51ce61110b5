// The Metal device's programs, the four-slot constant ring every draw's uniform blocks go
// through, and the built-in matrices written before each draw.
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"

#include "Platform/Metal/MetalShaderSource.h"

#include <algorithm>
#include <cmath>

using namespace MirelMetal;

namespace
{
constexpr int32_t kRingSize = MetalConstantBufferRing::kBufferSize;

struct HalfTables
{
    uint16_t base[256];
    uint8_t shift[256];
    HalfTables()
    {
        for (int e = 0; e < 256; ++e)
        {
            const int exponent = e - 127;
            if (exponent < -24)
            {
                base[e] = 0;
                shift[e] = 24;
            }
            else if (exponent < -14)
            {
                base[e] = uint16_t(0x0400 >> (-exponent - 14));
                shift[e] = uint8_t(-exponent - 1);
            }
            else if (exponent <= 15)
            {
                base[e] = uint16_t((exponent + 15) << 10);
                shift[e] = 13;
            }
            else if (e < 255)
            {
                base[e] = 0x7C00;
                shift[e] = 24;
            }
            else
            {
                base[e] = 0x7C00;
                shift[e] = 13;
            }
        }
    }
};

// Vertex attributes a program reads: the locations of its vertex sections' inputs.
uint32_t ReadAttributeMask(std::string_view source)
{
    std::vector<ShaderSection> sections;
    std::string error;
    if (!ReadShaderSource(source, &sections, &error))
        return 0;
    uint32_t mask = 0;
    for (const ShaderSection& section : sections)
    {
        if (section.stage != ShaderStage::kVertex)
            continue;
        std::string_view body = section.body;
        for (size_t at = body.find("location"); at != std::string_view::npos; at = body.find("location", at + 8))
        {
            size_t cursor = at + 8;
            while (cursor < body.size() && (body[cursor] == ' ' || body[cursor] == '='))
                ++cursor;
            int32_t location = 0;
            bool digits = false;
            while (cursor < body.size() && body[cursor] >= '0' && body[cursor] <= '9' && location < 100)
            {
                location = location * 10 + (body[cursor++] - '0');
                digits = true;
            }
            const size_t close = body.find(')', cursor);
            if (!digits || close == std::string_view::npos || location >= 16)
                continue;
            size_t word = close + 1;
            while (word < body.size() && (body[word] == ' ' || body[word] == '\t'))
                ++word;
            if (body.substr(word, 3) == "in ")
                mask |= 1u << location;
        }
    }
    return mask;
}

size_t ValueBytes(const GpuProgramValueParam& param)
{
    return param.isMatrix != 0 || param.arraySize > 1 ? 64 : 16;
}

// The bytes a value takes in its block: the reach checked against the block's size.
size_t StoredBytes(const GpuProgramValueParam& param)
{
    const size_t elements = param.isMatrix ? 16 : std::max<size_t>(1, param.columnCount);
    switch (param.dataType)
    {
    case 2:
        return elements;
    case 3:
    case 4:
        return elements * 2;
    default:
        return elements * 4;
    }
}

// Truncation toward zero, saturated at the type's range (NaN gives 0).
int32_t TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -2147483648.0f, 2147483520.0f));
}

void StoreValue(const GpuProgramValueParam& param, const float* values, uint8_t* to)
{
    const int32_t count = param.isMatrix ? 16 : std::max<int32_t>(1, param.columnCount);
    for (int32_t i = 0; i < count; ++i)
    {
        const float value = values[i];
        switch (param.dataType)
        {
        case 0:
            std::memcpy(to + i * 4, &value, 4);
            break;
        case 2:
            to[i] = value != 0.0f ? 1 : 0;
            break;
        case 3:
        {
            const uint16_t half = MetalFloatToHalf(value);
            std::memcpy(to + i * 2, &half, 2);
            break;
        }
        case 4:
        {
            const int16_t integer = int16_t(std::clamp(TruncateToInt(value), -32768, 32767));
            std::memcpy(to + i * 2, &integer, 2);
            break;
        }
        default:
        {
            const int32_t integer = TruncateToInt(value);
            std::memcpy(to + i * 4, &integer, 4);
            break;
        }
        }
    }
}

// The largest byte a program's first constant buffer's values reach.
int64_t ParametersReach(const GpuProgramParameters& parameters)
{
    const auto& buffers = parameters.GetConstantBuffers();
    if (buffers.empty())
        return 0;
    int64_t reach = 0;
    for (const GpuProgramValueParam& param : buffers[0].valueParams)
        reach = std::max<int64_t>(reach, int64_t(param.index) + int64_t(StoredBytes(param)));
    for (int i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
        if (parameters.GetBuiltinMatrixParams()[i].location >= 0)
            reach = std::max<int64_t>(reach, int64_t(parameters.GetBuiltinMatrixParams()[i].location) + 64);
    return reach;
}

// Whether a program's constants fit its block and the ring; refused programs draw nothing.
bool ConstantsFit(const GpuProgramParameters& parameters)
{
    const auto& buffers = parameters.GetConstantBuffers();
    if (buffers.empty())
        return true;
    const int64_t size = buffers[0].size;
    if (size < 0 || size > kRingSize)
        return false;
    for (const GpuProgramValueParam& param : buffers[0].valueParams)
        if (param.index < 0)
            return false;
    return ParametersReach(parameters) <= size;
}

GfxDeviceMetal* MetalDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    return device && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device) : nullptr;
}
} // namespace

uint16_t MetalFloatToHalf(float value)
{
    static const HalfTables tables;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t e = (bits >> 23) & 255;
    return uint16_t(tables.base[e] | ((bits >> 16) & 0x8000) | ((bits & 0x7FFFFF) >> tables.shift[e]));
}

// ---- Programs ---------------------------------------------------------------------------------

GpuProgramMetal::~GpuProgramMetal()
{
    Release(function);
}

GpuProgramMetal* MetalCreateGpuProgram(int32_t programType, const char* source)
{
    GfxDeviceMetal* device = MetalDevice();
    auto* program = new GpuProgramMetal();
    program->implType = 2;
    program->stage = programType == kGpuProgramMetalFirst ? kShaderVertex : kShaderFragment;
    const std::string_view text = source ? std::string_view(source) : std::string_view();
    if (program->stage == kShaderVertex)
        program->attributeMask = ReadAttributeMask(text);
    if (device == nullptr)
    {
        program->notSupported = true;
        return program;
    }
    AutoreleasePool pool(device->Bundle());
    NSError* error = nullptr;
    MTLLibrary* library = device->Device().newLibraryWithSource(text, nullptr, &error);
    if (error)
    {
        const std::string description = error->localizedDescription();
        LogPrintf("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(),
                  error->localizedFailureReason().c_str());
        PrintLongText(std::string(text).c_str(), -1);
    }
    if (library)
    {
        program->function = library->newFunctionWithName("xlatMtlMain");
        if (program->function == nullptr)
            LogPrintf("Metal: Failed to get shader entry point '%s'\n", "xlatMtlMain");
        library->release();
    }
    if (program->function == nullptr)
        program->notSupported = true;
    return program;
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* stream)
{
    GfxDeviceMetal* device = MetalDevice();
    if (device == nullptr || stream == nullptr)
        return;
    const auto& buffers = parameters.GetConstantBuffers();
    const auto readInt = [&stream]() {
        int32_t value;
        std::memcpy(&value, stream, 4);
        stream += 4;
        return value;
    };
    const auto skipList = [&](const std::vector<GpuProgramValueParam>& list, bool write, int32_t blockSize) {
        for (int32_t position = readInt(); position != -1; position = readInt())
        {
            if (position < 0 || size_t(position) >= list.size())
                return false;
            const GpuProgramValueParam& param = list[size_t(position)];
            float values[16];
            std::memcpy(values, stream, ValueBytes(param));
            if (ValueBytes(param) == 16)
                std::fill(values + 4, values + 16, 0.0f);
            stream += ValueBytes(param);
            const size_t bytes = StoredBytes(param);
            if (write && param.index >= 0 && int64_t(param.index) + int64_t(bytes) <= blockSize)
                if (uint8_t* to = device->StageConstants(stage, param.index, bytes))
                    StoreValue(param, values, to);
        }
        return true;
    };
    if (!skipList(parameters.GetValueParams(), false, 0))
        return;
    for (size_t i = 0; i < buffers.size(); ++i)
        if (!skipList(buffers[i].valueParams, i == 0, buffers[i].size))
            return;
    SetTexturesFromStream(stream, *device, stage);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program && name)
        static_cast<GpuProgramMetal*>(program)->name = name;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Parameters[stage] = nullptr;
        }
    delete program;
}

bool GfxDeviceMetal::IsShaderActive(int32_t shaderType) const
{
    return shaderType >= 0 && shaderType < kShaderTypeCount && m_Programs[shaderType] != nullptr;
}

// ---- The constant ring ------------------------------------------------------------------------

void GfxDeviceMetal::RingAcquire()
{
    const int32_t slot = m_Ring.slot;
    const int32_t frame = int32_t(m_FrameNumber.load());
    if (m_Ring.buffers[slot] == nullptr || CompletedFrame() < m_Ring.lastUsedFrame[slot])
    {
        AutoreleasePool pool(*m_Bundle);
        MTLBuffer* buffer = m_Device->newBufferWithLength(kRingSize, 0);
        if (buffer)
            buffer->setLabel("ConstBuffer_" + std::to_string(frame));
        Release(m_Ring.buffers[slot]);
        m_Ring.buffers[slot] = buffer;
    }
    m_Ring.lastUsedFrame[slot] = frame;
    m_Ring.contents = m_Ring.buffers[slot] ? static_cast<uint8_t*>(m_Ring.buffers[slot]->contents()) : nullptr;
    m_Ring.blockStart = 0;
}

void GfxDeviceMetal::RingAdvanceFrame()
{
    m_Ring.slot = (m_Ring.slot + 1) % 4;
    RingAcquire();
    std::fill(std::begin(m_Ring.stageOffsets), std::end(m_Ring.stageOffsets), 0);
    m_Ring.blockSize = 0;
}

void GfxDeviceMetal::RingNextDraw()
{
    if (m_Ring.blockSize == 0 || m_Ring.contents == nullptr)
        return;
    const uint8_t* previous = m_Ring.contents + m_Ring.blockStart;
    const int32_t size = m_Ring.blockSize;
    if (m_Ring.blockStart + 2 * size > kRingSize)
    {
        MTLBuffer* old = Retain(m_Ring.buffers[m_Ring.slot]);
        m_Ring.lastUsedFrame[m_Ring.slot] = int32_t(m_FrameNumber.load()) + 1; // force a fresh buffer
        RingAcquire();
        if (m_Ring.contents)
            std::memcpy(m_Ring.contents, previous, size_t(size));
        Release(old);
        return;
    }
    m_Ring.blockStart += size;
    std::memmove(m_Ring.contents + m_Ring.blockStart, previous, size_t(size));
}

uint8_t* GfxDeviceMetal::StageConstants(int32_t stage, int32_t offset, size_t bytes)
{
    if (m_Ring.contents == nullptr || stage < 0 || stage >= kShaderTypeCount || offset < 0)
        return nullptr;
    const int64_t at = int64_t(m_Ring.blockStart) + m_Ring.stageOffsets[stage] + offset;
    if (at + int64_t(bytes) > kRingSize)
        return nullptr;
    return m_Ring.contents + at;
}

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          const GpuProgramParameters* const parameters[kShaderTypeCount],
                                          const uint8_t* const parameterBuffers[kShaderTypeCount])
{
    EnsurePass();
    m_Ring.blockStart += m_Ring.blockSize;
    m_Ring.blockSize = 0;
    std::fill(std::begin(m_Ring.stageOffsets), std::end(m_Ring.stageOffsets), 0);
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
    {
        auto* program = static_cast<GpuProgramMetal*>(programs[stage]);
        const GpuProgramParameters* params = parameters[stage];
        // A program whose values would pass its block or the ring is not bound.
        if (program && params && !ConstantsFit(*params))
        {
            LogMessageOnce("Metal: a program's constants do not fit its constant buffer; it is not used", 1, 0);
            program = nullptr;
            params = nullptr;
        }
        m_Programs[stage] = program;
        m_Parameters[stage] = params;
        if (program && params && !params->GetConstantBuffers().empty())
        {
            m_Ring.stageOffsets[stage] = m_Ring.blockSize;
            m_Ring.blockSize = (m_Ring.blockSize + params->GetConstantBuffers()[0].size + 255) & ~255;
        }
    }
    m_Ring.blockSize = (m_Ring.blockSize + 255) & ~255;
    if (m_Ring.blockStart + m_Ring.blockSize > kRingSize)
    {
        m_Ring.lastUsedFrame[m_Ring.slot] = int32_t(m_FrameNumber.load()) + 1;
        RingAcquire();
    }
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] && m_Parameters[stage])
            m_Programs[stage]->ApplyGpuProgram(*m_Parameters[stage], parameterBuffers[stage]);
}

void GfxDeviceMetal::SetShaderProperties(const ShaderPropertySheet& properties)
{
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        GpuProgramParamsStream& scratch = GetShaderParamScratch();
        scratch.Clear();
        if (!PrepareShaderPropertyOverrides(const_cast<GpuProgramParameters&>(*m_Parameters[stage]), properties,
                                            scratch))
            return;
        m_Programs[stage]->ApplyGpuProgram(*m_Parameters[stage], scratch.Data());
    }
}

void GfxDeviceMetal::BeforeDrawCall()
{
    if (m_MatrixDirty & 3)
    {
        m_WorldView = m_View * m_World;
        m_MatrixDirty &= ~3u;
    }
    EnsurePass();
    if (!m_PassOpen)
        return;
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // Built-in matrices live in the stage's constant block; without one there is nowhere to put them.
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr ||
            m_Parameters[stage]->GetConstantBuffers().empty())
            continue;
        const BuiltinMatrixParamBinding* builtins = m_Parameters[stage]->GetBuiltinMatrixParams();
        for (int32_t i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
        {
            if (builtins[i].location < 0)
                continue;
            Matrix4x4f value;
            switch (i)
            {
            case 0:
                value = m_DeviceProjection * m_WorldView;
                break;
            case 1:
                value = m_WorldView;
                break;
            case 2:
                value = m_World;
                break;
            case 3:
                Matrix4x4f::InvertAffine(m_World, value);
                break;
            case 4:
                value = m_WorldView;
                value.Transpose();
                break;
            default:
                Matrix4x4f::InvertAffine(m_WorldView, value);
                value.Transpose();
                break;
            }
            if (uint8_t* to = StageConstants(stage, builtins[i].location, 64))
                std::memcpy(to, value.GetPtr(), 64);
        }
        if (m_Ring.buffers[m_Ring.slot] == nullptr)
            continue;
        const NSUInteger offset = NSUInteger(m_Ring.blockStart + m_Ring.stageOffsets[stage]);
        if (stage == kShaderVertex)
            m_Encoder->setVertexBuffer(m_Ring.buffers[m_Ring.slot], offset, 0);
        else
            m_Encoder->setFragmentBuffer(m_Ring.buffers[m_Ring.slot], offset, 0);
    }
    RingNextDraw();
}
