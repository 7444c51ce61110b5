/*
 * Turns a finished recording into a list whose bytes can be replayed with fresh shader property
 * values. The constructor copies the recorded bytes and patches and takes over the references to
 * called lists; Call then hands the list to the client. ResolveValue produces one value from the
 * built-in block, the installed hooks or a neutral default. Those values either cross the stream
 * through WritePatchValues and ReadPatchValues or go straight into the bytes through
 * ApplyPatchValuesInPlace. The two stream methods must walk the patches in the same order, because
 * the values travel without tags.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace
{
std::atomic<const ThreadedShaderHooks*> g_Hooks{nullptr};

// The id -1 has both top bits set, so it is excluded by hand. For example 0x40000005 shifted right
// by 30 gives 1, which is built-in, and its index is 5; a plain id such as 5 gives 0.
bool IsBuiltinPatch(int32_t nameId)
{
    return nameId != -1 && (uint32_t(nameId) >> 30) != 0;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

// Only the pointer is stored, so the table must outlive its use by the lists.
void SetThreadedShaderHooks(const ThreadedShaderHooks* hooks)
{
    g_Hooks.store(hooks);
}

const ThreadedShaderHooks* GetThreadedShaderHooks()
{
    return g_Hooks.load();
}

bool IsUnreplayableCommand(uint32_t id)
{
    switch (id)
    {
    case kGfxCmd_DestroySubProgram:
    case kGfxCmd_UploadTexture2D:
    case kGfxCmd_UploadTextureSubData2D:
    case kGfxCmd_UploadTextureCube:
    case kGfxCmd_UploadTexture3D:
    case kGfxCmd_QueryTextureUpload:
    case kGfxCmd_UploadTextureSubDataRaw:
    case kGfxCmd_SetComputeBufferData:
    case kGfxCmd_CreateComputeProgram:
    case kGfxCmd_SetTextureName:
    case kGfxCmd_SetRenderSurfaceName:
    case kGfxCmd_SetBufferName:
    case kGfxCmd_SetGpuProgramName:
        return true;
    default:
        return false;
    }
}

// Called lists still held here are those no display list took over. The constructor empties the
// vector when it takes them, so a Reset after it does not release the same references twice.
void DisplayListRecorder::Reset()
{
    invalid = false;
    shadersBound = false;
    std::memset(activeStages, 0, sizeof(activeStages));
    stencilRefBits = 0;
    calledDepth = 0;
    for (ThreadedDisplayList* list : calledLists)
        list->Release();
    calledLists.clear();
    if (stream != nullptr)
        stream->ResetReadWritePositions();
    patches.Clear();
}

// The patches are copied, while the called lists are moved with their references, so no count
// changes here. A recording that called a list of depth 2 has calledDepth 2 and gets nesting depth
// 3; one without calls gets 1.
ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* data, uint32_t size,
                                         DisplayListRecorder& recorder)
    : ThreadSharedObject(kMemGfxDevice),
      m_Client(client),
      m_Data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size),
      m_Patches(recorder.patches),
      m_CalledLists(std::move(recorder.calledLists)),
      m_ShadersBound(recorder.shadersBound),
      m_StencilRefBits(recorder.stencilRefBits),
      m_NestingDepth(1 + recorder.calledDepth)
{
    std::memcpy(m_ActiveStages, recorder.activeStages, sizeof(m_ActiveStages));
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly before the
    // recorder is used again.
    recorder.calledLists.clear();
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        list->Release();
}

void ThreadedDisplayList::ResolveValue(DisplayListPatchKind kind, const DisplayListPatch& patch,
                                       const ShaderPropertySheet* sheet, uint8_t* out) const
{
    const uint32_t size = kDisplayListPatchValueSize[kind];
    // Buffer patches skip this branch even with a built-in id, since the built-in block is read
    // here only for floats, vectors, matrices and textures.
    if (IsBuiltinPatch(patch.nameId) && kind != kDisplayListPatchBuffer)
    {
        const BuiltinShaderParamValues& block = m_Client.GetBuiltinParamValues();
        const uint32_t index = uint32_t(patch.nameId) & 0x3FFFFFFFu;
        // Clearing first means a float or vector index past the block yields zero instead of
        // reading outside it.
        std::memset(out, 0, size);
        switch (kind)
        {
        case kDisplayListPatchFloat:
            if (index < uint32_t(kBuiltinVectorBlockCount))
                std::memcpy(out, &block.vectors[index].x, 4);
            break;
        case kDisplayListPatchVector:
            if (index < uint32_t(kBuiltinVectorBlockCount))
                std::memcpy(out, &block.vectors[index], 16);
            break;
        case kDisplayListPatchMatrix:
            // Matrix indices count from kMatrixSlotOffset, so index 0 reads the slot at that
            // offset. The bound is therefore the slots left after it, and an index beyond them
            // gives the identity.
            if (index < uint32_t(BuiltinShaderParamValues::kMatrixSlotCount - BuiltinShaderParamValues::kMatrixSlotOffset))
                std::memcpy(out, block.matrices[BuiltinShaderParamValues::kMatrixSlotOffset + index].GetPtr(), 64);
            else
                std::memcpy(out, kIdentity, 64);
            break;
        case kDisplayListPatchTexture:
        {
            // The units come from the patch and only the texture id from the block; an index out
            // of range keeps the units and binds id 0.
            const int32_t binding[3] = {patch.extraA, patch.extraB,
                                        index < uint32_t(BuiltinShaderParamValues::kTexEnvCount)
                                            ? block.texEnvs[index][0]
                                            : 0};
            std::memcpy(out, binding, 12);
            break;
        }
        default:
            break;
        }
        return;
    }
    // The pointer is loaded once, so the null check and the call use the same table even if
    // another is installed meanwhile.
    const ThreadedShaderHooks* hooks = GetThreadedShaderHooks();
    if (hooks != nullptr && hooks->resolvePatch != nullptr)
    {
        hooks->resolvePatch(kind, patch, sheet, out);
        return;
    }
    std::memset(out, 0, size);
    if (kind == kDisplayListPatchMatrix)
        std::memcpy(out, kIdentity, 64);
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* passProperties)
{
    m_Client.WriteDisplayListCall(*this, passProperties);
}

// Values are packed per kind, in kind order, with one block for each kind that has patches. Three
// floats and one vector make a 12-byte block followed by a 16-byte one; kinds without patches take
// no block, which ReadPatchValues mirrors.
void ThreadedDisplayList::WritePatchValues(InterThreadStream& stream, const ShaderPropertySheet* sheet) const
{
    for (int32_t k = 0; k < kDisplayListPatchKindCount; ++k)
    {
        const std::vector<DisplayListPatch>& list = m_Patches.kinds[k];
        if (list.empty())
            continue;
        const uint32_t size = kDisplayListPatchValueSize[k];
        uint8_t* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(uint32_t(list.size()) * size, 4));
        if (out == nullptr)
            return;
        for (const DisplayListPatch& patch : list)
        {
            ResolveValue(DisplayListPatchKind(k), patch, sheet, out);
            out += size;
        }
    }
}

// Overwrites the list's own bytes, so they keep the values of the latest call until the next one
// replaces them.
void ThreadedDisplayList::ApplyPatchValuesInPlace(const ShaderPropertySheet* sheet)
{
    for (int32_t k = 0; k < kDisplayListPatchKindCount; ++k)
    {
        const uint32_t size = kDisplayListPatchValueSize[k];
        for (const DisplayListPatch& patch : m_Patches.kinds[k])
        {
            // The recording put every patched value inside its bytes; a patch that does not fit
            // would write past them.
            if (patch.listOffset < 0 || uint64_t(patch.listOffset) + size > m_Data.size())
                continue;
            ResolveValue(DisplayListPatchKind(k), patch, sheet, m_Data.data() + patch.listOffset);
        }
    }
}

void ThreadedDisplayList::ReadPatchValues(InterThreadStream& stream)
{
    for (int32_t k = 0; k < kDisplayListPatchKindCount; ++k)
    {
        const std::vector<DisplayListPatch>& list = m_Patches.kinds[k];
        if (list.empty())
            continue;
        const uint32_t size = kDisplayListPatchValueSize[k];
        const uint8_t* in = static_cast<const uint8_t*>(stream.GetReadDataPointer(uint32_t(list.size()) * size, 4));
        if (in == nullptr)
            return;
        for (const DisplayListPatch& patch : list)
        {
            // The input pointer advances even when a patch does not fit and is skipped, otherwise
            // the values after it would land in the wrong places.
            if (patch.listOffset >= 0 && uint64_t(patch.listOffset) + size <= m_Data.size())
                std::memcpy(m_Data.data() + patch.listOffset, in, size);
            in += size;
        }
    }
}
