#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResourceRecords.h"

#include <algorithm>
#include <cstring>

using namespace GfxCommandStream;
using namespace GfxResourceRecords;

// Programs, their parameter values, property sheets and the recording of display lists. Values
// are read from the sheets here, on the calling thread: the worker only applies the packed
// blocks. While a list is recorded every value that did not come from the material is noted as a
// patch, so that each call of the list can write the pass's current values over it.

namespace
{
// The worker replays lists through this many readers; a call that would nest deeper is refused.
constexpr int32_t kMaxDisplayListDepth = 4;
// The recording stream's first size; it grows as it is written.
constexpr uint32_t kRecordingStreamSize = 0x10000;

#define MIREL_FORWARD_TO_BACKEND(call)                                                                 \
    do                                                                                                 \
    {                                                                                                  \
        if (m_Backend != nullptr)                                                                      \
            m_Backend->call;                                                                           \
    } while (0)

// Appends a program's packed values; true when a texture was found nowhere.
bool PrepareProgramValues(GpuProgramParameters& parameters, const ShaderPropertySheet* material,
                          const ShaderPropertySheet* global, GpuProgramParamsStream& out,
                          DisplayListPatchLists* patches)
{
    const ThreadedShaderHooks* hooks = GetThreadedShaderHooks();
    if (hooks == nullptr || hooks->prepareValues == nullptr)
        return false;
    return hooks->prepareValues(parameters, material, global, out, patches);
}
} // namespace

void GfxDeviceClient::CloseRecorders()
{
    if (m_RecordingDepth > 0)
    {
        m_Stream = m_Recorders[0].stream;
        m_RecordingDepth = 0;
        SetRecordingDisplayList(false);
        m_Serialising = m_Threaded;
    }
    m_CurrentRecorder = &m_Recorders[0];
    m_Recorders[0].stream = nullptr;
    m_Recorders[1].Reset();
    if (m_Recorders[1].stream != nullptr)
        MIREL_DELETE(m_Recorders[1].stream, kMemGfxThread);
    m_Recorders[1].stream = nullptr;
}

// --- Textures and property sheets ---

void GfxDeviceClient::SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD_TO_BACKEND(SetTextures(shaderType, count, textures));
        return;
    }
    static_assert(sizeof(GfxTextureBinding) == 12, "bindings travel as three words");
    const uint32_t n = count > 0 && textures != nullptr ? uint32_t(count) : 0u;
    Command(kGfxCmd_SetTextures);
    Write<int32_t>(*m_Stream, shaderType);
    Write<uint32_t>(*m_Stream, n);
    WriteBytes(*m_Stream, textures, n * uint32_t(sizeof(GfxTextureBinding)));
}

void GfxDeviceClient::SetShaderProperties(const ShaderPropertySheet& properties)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD_TO_BACKEND(SetShaderProperties(properties));
        return;
    }
    // The sheet may change (or go) as soon as this returns: it travels flat.
    const ThreadedShaderHooks* hooks = GetThreadedShaderHooks();
    const bool flat = hooks != nullptr && hooks->flatSize != nullptr && hooks->writeFlat != nullptr;
    const uint64_t size = flat ? uint64_t(hooks->flatSize(properties)) : 0;
    Command(kGfxCmd_SetShaderPropertySheet);
    Write8<uint64_t>(*m_Stream, size);
    if (size == 0)
        return;
    void* destination = m_Stream->GetWriteDataPointer(PaddedSize(uint32_t(size)), 4);
    if (destination != nullptr)
        hooks->writeFlat(properties, destination);
}

// --- Programs ---

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const char* source, GpuProgramOutput& output)
{
    // A thread that holds the backend makes it itself: the worker has let the context go.
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Backend != nullptr ? m_Backend->CreateGpuProgram(programType, source, output)
                                    : GfxDevice::CreateGpuProgram(programType, source, output);
    if (m_WorkerLost)
        return nullptr;
    // The worker reads and fills copies in the reply area (see ReplyArea).
    m_Reply->program = nullptr;
    if (source != nullptr)
        m_Reply->source.assign(source);
    m_Reply->output.Swap(output);
    const char* staged = source != nullptr ? m_Reply->source.c_str() : nullptr;
    const CreateGpuProgramRecord record{Address(staged), source != nullptr ? uint64_t(m_Reply->source.size()) : 0u,
                                        Address(&m_Reply->output), Address(&m_Reply->program), programType, 0};
    // Made now even while a list is recorded: the reply cannot wait for a replay.
    {
        const LiveRingScope live(*this);
        Command(kGfxCmd_CreateGpuProgram);
        Write8(*m_Stream, record);
        Submit();
    }
    // The reply semaphore orders the worker's store before this read.
    if (!WaitForReply("CreateGpuProgram"))
        return nullptr;
    output.Swap(m_Reply->output);
    std::string().swap(m_Reply->source);
    return m_Reply->program;
}

void GfxDeviceClient::SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                                           const GpuProgramParameters* const parameters[kShaderTypeCount])
{
    // Without the sheets only the built-ins and the defaults can be taken.
    GpuProgramParameters* writable[kShaderTypeCount];
    for (int32_t i = 0; i < kShaderTypeCount; ++i)
        writable[i] = const_cast<GpuProgramParameters*>(parameters[i]);
    SetShadersWithProperties(programs, writable, nullptr, nullptr);
}

void GfxDeviceClient::SetShadersWithProperties(const GpuProgram* const programs[kShaderTypeCount],
                                               GpuProgramParameters* const parameters[kShaderTypeCount],
                                               const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    DisplayListRecorder& recorder = *m_CurrentRecorder;
    for (int32_t i = 0; i < kShaderTypeCount; ++i)
        recorder.activeStages[i] = programs[i] != nullptr ? 1 : 0;
    recorder.shadersBound = true;

    if (m_Serialising)
    {
        ShaderTable table{};
        for (int32_t i = 0; i < kShaderTypeCount; ++i)
        {
            table.programs[i] = Address(programs[i]);
            table.parameters[i] = programs[i] != nullptr ? Address(parameters[i]) : 0u;
        }
        Command(kGfxCmd_SetShadersThreadable);
        Write8(*m_Stream, table);
        DisplayListPatchLists* patches = m_RecordingDepth > 0 ? &recorder.patches : nullptr;
        for (int32_t i = 0; i < kShaderTypeCount; ++i)
        {
            if (programs[i] == nullptr)
                continue;
            size_t before[kDisplayListPatchKindCount] = {};
            if (patches != nullptr)
                for (int32_t k = 0; k < kDisplayListPatchKindCount; ++k)
                    before[k] = patches->kinds[k].size();
            m_ValueScratch.Clear();
            if (parameters[i] != nullptr && PrepareProgramValues(*parameters[i], material, global, m_ValueScratch, patches))
                recorder.invalid = true;
            const uint32_t size = uint32_t(m_ValueScratch.Size());
            Write<uint32_t>(*m_Stream, size);
            if (size == 0)
                continue;
            uint8_t* block = static_cast<uint8_t*>(m_Stream->GetWriteDataPointer(PaddedSize(size), 4));
            if (block == nullptr)
                continue;
            std::memcpy(block, m_ValueScratch.Data(), size);
            if (patches == nullptr)
                continue;
            // The patches point into the block; the recording keeps offsets into its stream.
            const int64_t blockStart = int64_t(block - m_Stream->GetBuffer());
            for (int32_t k = 0; k < kDisplayListPatchKindCount; ++k)
                for (size_t p = before[k]; p < patches->kinds[k].size(); ++p)
                    patches->kinds[k][p].listOffset += blockStart;
        }
        return;
    }

    if (m_Backend == nullptr)
        return;
    if (!m_Backend->IsThreadable())
    {
        m_Backend->SetShadersWithProperties(programs, parameters, material, global);
        return;
    }
    GpuProgram* realPrograms[kShaderTypeCount];
    const GpuProgramParameters* realParameters[kShaderTypeCount];
    const uint8_t* blocks[kShaderTypeCount] = {};
    size_t offsets[kShaderTypeCount] = {};
    bool hasValues[kShaderTypeCount] = {};
    m_ValueScratch.Clear();
    for (int32_t i = 0; i < kShaderTypeCount; ++i)
    {
        realPrograms[i] = const_cast<GpuProgram*>(programs[i]);
        realParameters[i] = programs[i] != nullptr ? parameters[i] : nullptr;
        if (realParameters[i] == nullptr)
            continue;
        offsets[i] = m_ValueScratch.Size();
        PrepareProgramValues(*parameters[i], material, global, m_ValueScratch, nullptr);
        hasValues[i] = m_ValueScratch.Size() != offsets[i];
    }
    // Only now: appending may have moved the bytes.
    for (int32_t i = 0; i < kShaderTypeCount; ++i)
        if (hasValues[i])
            blocks[i] = m_ValueScratch.Data() + offsets[i];
    static_cast<GfxThreadableDevice*>(m_Backend)->SetShadersThreadable(realPrograms, realParameters, blocks);
}

bool GfxDeviceClient::IsShaderActive(int32_t shaderType) const
{
    if (shaderType < 0 || shaderType >= kShaderTypeCount)
        return false;
    return m_CurrentRecorder->activeStages[shaderType] != 0;
}

void GfxDeviceClient::SetShaderStageFlags(const uint8_t stages[kShaderTypeCount])
{
    std::memcpy(m_CurrentRecorder->activeStages, stages, kShaderTypeCount);
}

void GfxDeviceClient::DestroySubProgram(SubProgram* subProgram)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD_TO_BACKEND(DestroySubProgram(subProgram));
        return;
    }
    // Command() marks the recording: a replay would destroy it again.
    Command(kGfxCmd_DestroySubProgram);
    Write8<uint64_t>(*m_Stream, Address(subProgram));
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // Commands already written may still use it: the worker deletes it after them, unless this
    // thread holds the backend (nothing is in flight then).
    if (m_Threaded && !IsRealGfxDeviceThreadOwner())
    {
        // Deleted once, in the live stream, even while a list is recorded (a replay would
        // delete it again).
        const LiveRingScope live(*this);
        Command(kGfxCmd_DestroyGpuProgram);
        Write8<uint64_t>(*m_Stream, Address(program));
        return;
    }
    if (m_Backend != nullptr)
        m_Backend->DestroyGpuProgram(program);
    else
        GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceClient::CreateConstantBuffer(int32_t name, int32_t size)
{
    if (!m_Serialising)
    {
        MIREL_FORWARD_TO_BACKEND(CreateConstantBuffer(name, size));
        return;
    }
    Command(kGfxCmd_SetConstantBufferInfo);
    Write<int32_t>(*m_Stream, name);
    Write<int32_t>(*m_Stream, size);
}

void GfxDeviceClient::SetStencilRefBits(uint32_t bits)
{
    // Callers read the bits back and fold them into the reference they pass; nothing travels.
    GfxDevice::SetStencilRefBits(bits);
    m_CurrentRecorder->stencilRefBits = int32_t(bits);
}

// --- Display lists ---

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth > 0)
    {
        MIREL_LOG_ERROR("BeginRecording: a display list is already being recorded");
        return false;
    }
    DisplayListRecorder& previous = m_Recorders[0];
    previous.stream = m_Stream;
    DisplayListRecorder& recorder = m_Recorders[1];
    if (recorder.stream == nullptr)
    {
        recorder.stream = MIREL_NEW(InterThreadStream, kMemGfxThread);
        recorder.stream->Create(InterThreadStream::kModeGrowable, kRecordingStreamSize);
    }
    recorder.Reset();
    std::memcpy(recorder.activeStages, previous.activeStages, sizeof(recorder.activeStages));

    m_RecordingDepth = 1;
    SetRecordingDisplayList(true);
    m_CurrentRecorder = &recorder;
    m_Stream = recorder.stream;
    m_Serialising = true;
    return true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* passProperties)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
    {
        MIREL_LOG_ERROR("EndRecording: no display list is being recorded");
        return false;
    }
    DisplayListRecorder& recorder = *m_CurrentRecorder;
    Command(kGfxCmd_EndDisplayList);
    const bool invalid = recorder.invalid;
    ThreadedDisplayList* list = MIREL_NEW(ThreadedDisplayList, kMemGfxDevice, *this, recorder.stream->GetBuffer(),
                                          recorder.stream->GetCurrentSize(), recorder);
    recorder.Reset();

    m_RecordingDepth = 0;
    SetRecordingDisplayList(false);
    // A thread that holds the backend goes on forwarding.
    m_Serialising = m_Threaded && m_OwnershipCount == 0;
    m_CurrentRecorder = &m_Recorders[0];
    m_Stream = m_Recorders[0].stream;

    // Recording executed nothing: this call does the work once.
    list->Call(passProperties);
    if (invalid || outList == nullptr)
    {
        list->Release();
        return false;
    }
    *outList = list;
    return true;
}

void GfxDeviceClient::WriteDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* passProperties)
{
    const int32_t depth = list.GetNestingDepth() + (m_RecordingDepth > 0 ? 1 : 0);
    if (depth > kMaxDisplayListDepth)
    {
        MIREL_LOG_ERROR("Display list not called: lists calling lists nest %d deep, at most %d are replayed", depth,
                        kMaxDisplayListDepth);
        return;
    }
    if (m_RecordingDepth > 0)
    {
        DisplayListRecorder& recorder = *m_CurrentRecorder;
        recorder.calledDepth = std::max(recorder.calledDepth, list.GetNestingDepth());
        // Held by the list being recorded, for as many replays as it gets.
        list.AddRef();
        recorder.calledLists.push_back(&list);
    }

    if (m_Serialising)
    {
        // From the live stream the worker drops this reference at the list's end.
        if (m_RecordingDepth == 0)
            list.AddRef();
        Command(kGfxCmd_CallDisplayList);
        Write8<uint64_t>(*m_Stream, Address(&list));
        list.WritePatchValues(*m_Stream, passProperties);
        if (m_RecordingDepth == 0)
            Submit();
    }
    else
    {
        list.ApplyPatchValuesInPlace(passProperties);
        if (m_Worker != nullptr && m_Backend != nullptr)
            m_Worker->RunDisplayListNow(list);
    }
    if (list.HasShadersBound())
        SetShaderStageFlags(list.GetActiveStages());
    SetStencilRefBits(uint32_t(list.GetStencilRefBits()));
}
