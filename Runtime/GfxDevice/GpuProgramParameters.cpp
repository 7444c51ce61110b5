/*
 * Registers a program's parameters in lists by kind and looks value parameters up by name id. The
 * add methods turn names into ids through an installed function pointer, and those that change a
 * value list mark the name index as out of date. EnsureIndex then sorts the value lists and
 * rebuilds the index, which FindValueParam searches, so it has to run between the last add and the
 * first lookup. Textures, images and buffers stay out of that index. The stream functions at
 * either end grow the packed byte buffer and hand its texture section to the device.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
std::atomic<ShaderPropertyNameInterner> s_Interner{nullptr};
std::atomic<ShaderPropertyOverridePreparer> s_OverridePreparer{nullptr};

// Ids of built-in parameters carry a tag in their top two bits.
bool IsBuiltinID(int32_t id)
{
    // The id -1 of an uninterned name also has both top bits set when read as unsigned, so it is
    // excluded explicitly. The first value that counts as built-in is 0x40000000.
    return uint32_t(id) > 0x3FFFFFFFu && id != -1;
}

// Decides whether AddBufferParam places records by binding. Without a resource device the answer
// is false, and records are simply appended.
bool IsGLFamilyDevice()
{
    const GfxDevice* device = GetResourceGfxDevice();
    if (device == nullptr)
        return false;
    const int32_t renderer = device->GetRenderer();
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

uint64_t IndexEntry(int32_t nameID, uint32_t list, size_t position)
{
    // The cast through uint32_t keeps a negative id from sign-extending over the list and position
    // bits. Id 5 at position 2 of the top-level list gives 0x0002FFFF00000005.
    return uint64_t(uint32_t(nameID)) | (uint64_t(list & 0xFFFF) << 32) | (uint64_t(position & 0xFFFF) << 48);
}

int32_t EntryID(uint64_t entry)
{
    return int32_t(uint32_t(entry));
}
} // namespace

void SetShaderPropertyNameInterner(ShaderPropertyNameInterner interner)
{
    s_Interner.store(interner);
}

int32_t InternShaderPropertyName(const char* name)
{
    // Loaded once into a local, so the null test and the call see the same pointer even if another
    // thread installs a different one in between.
    ShaderPropertyNameInterner interner = s_Interner.load();
    return interner != nullptr && name != nullptr ? interner(name) : -1;
}

void SetShaderPropertyOverridePreparer(ShaderPropertyOverridePreparer preparer)
{
    s_OverridePreparer.store(preparer);
}

bool PrepareShaderPropertyOverrides(GpuProgramParameters& parameters, const ShaderPropertySheet& sheet,
                                    GpuProgramParamsStream& out)
{
    ShaderPropertyOverridePreparer preparer = s_OverridePreparer.load();
    if (preparer == nullptr)
        return false;
    preparer(parameters, sheet, out);
    return true;
}

void GpuProgramParamsStream::Grow(size_t needed)
{
    // The vector's size is the capacity here, while m_Size counts the bytes in use. A request for
    // 600 bytes on an empty stream goes 256, 512, 1024. The resize may move the storage, so
    // pointers from earlier Append calls must not be used afterwards.
    size_t capacity = std::max<size_t>(m_Bytes.size(), 256);
    while (capacity < needed)
        capacity *= 2;
    m_Bytes.resize(capacity);
}

GpuProgramParameters::GpuProgramParameters() = default;

void GpuProgramParameters::NoteName(int32_t id, KnownNames* knownNames) const
{
    if (knownNames == nullptr || IsBuiltinID(id))
        return;
    // The binary search relies on the caller's list being sorted already, and inserting at the
    // found place keeps it so. Adding 7 to {3, 9} gives {3, 7, 9}; adding 9 again changes nothing.
    auto at = std::lower_bound(knownNames->begin(), knownNames->end(), id);
    if (at == knownNames->end() || *at != id)
        knownNames->insert(at, id);
}

// Maps the constantBuffer argument of the add methods to a list: -1 is the top level, 0 and up a
// position returned by AddConstantBuffer, and anything else gives null. The pointer holds only
// until another constant buffer is added, since that may move the buffers.
std::vector<GpuProgramValueParam>* GpuProgramParameters::ValueListOf(int32_t constantBuffer)
{
    if (constantBuffer == -1)
        return &m_ValueParams;
    if (constantBuffer < 0 || size_t(constantBuffer) >= m_ConstantBuffers.size())
        return nullptr;
    return &m_ConstantBuffers[size_t(constantBuffer)].valueParams;
}

GpuProgramValueParam* GpuProgramParameters::AddValueParam(int32_t index, int32_t dataType, int32_t columnCount,
                                                          const char* name, int32_t constantBuffer,
                                                          KnownNames* knownNames)
{
    std::vector<GpuProgramValueParam>* list = ValueListOf(constantBuffer);
    if (list == nullptr)
        return nullptr;
    const int32_t id = InternShaderPropertyName(name);
    // Starts as a single-element, one-row, non-matrix record. The returned pointer is valid only
    // until the next add to the same list or the next EnsureIndex, which reorders the records.
    list->push_back({id, index, 1, dataType, 1, uint8_t(columnCount), 0});
    m_IndexState = 1;
    NoteName(id, knownNames);
    return &list->back();
}

GpuProgramValueParam* GpuProgramParameters::AddMatrixParam(int32_t index, int32_t dataType, const char* name,
                                                           int32_t rowCount, int32_t columnCount,
                                                           int32_t constantBuffer, KnownNames* knownNames)
{
    std::vector<GpuProgramValueParam>* list = ValueListOf(constantBuffer);
    if (list == nullptr)
        return nullptr;
    const uint32_t key = constantBuffer == -1 ? 0 : m_ConstantBuffers[size_t(constantBuffer)].Key();
    // A per-draw matrix is recorded in m_BuiltinMatrixParams under the key of its constant buffer,
    // 0 for the top level. No value list changes, so the index state is left alone; a null result
    // here therefore does not mean failure.
    if (name != nullptr && SetPerDrawMatrixBinding(m_BuiltinMatrixParams, name, index, rowCount, columnCount, key))
        return nullptr;
    const int32_t id = InternShaderPropertyName(name);
    list->push_back({id, index, 1, dataType, uint8_t(rowCount), uint8_t(columnCount), 1});
    m_IndexState = 1;
    NoteName(id, knownNames);
    return &list->back();
}

GpuProgramTextureParam* GpuProgramParameters::AddTextureParam(int32_t index, int32_t samplerIndex, const char* name,
                                                              int32_t dim, KnownNames* knownNames)
{
    const int32_t id = InternShaderPropertyName(name);
    m_TextureParams.push_back({id, index, samplerIndex, dim});
    m_IndexState = 1;
    NoteName(id, knownNames);
    return &m_TextureParams.back();
}

GpuProgramImageParam* GpuProgramParameters::AddImageParam(int32_t index, const char* name, KnownNames* knownNames)
{
    const int32_t id = InternShaderPropertyName(name);
    m_ImageParams.push_back({id, index});
    NoteName(id, knownNames);
    return &m_ImageParams.back();
}

GpuProgramBufferParam* GpuProgramParameters::AddBufferParam(int32_t index, const char* name, KnownNames* knownNames,
                                                            int32_t value1, int32_t value2)
{
    const int32_t id = InternShaderPropertyName(name);
    GpuProgramBufferParam* record = nullptr;
    if (IsGLFamilyDevice() && index != -1)
    {
        // The position is the binding; the list is extended up to it, so it must be bounded.
        const int32_t limit = GetGraphicsCaps().gles.maxShaderStorageBufferBindings;
        if (index < 0 || index >= limit)
        {
            char message[160];
            std::snprintf(message, sizeof(message),
                          "Buffer parameter '%s' has binding %d, outside the %d storage buffer bindings of the device",
                          name != nullptr ? name : "", index, limit);
            LogMessage(message, 0, "", 0, kLogError, 0, 0, 0);
            return nullptr;
        }
        // Fills the gap below a new binding with placeholder records of id -1 and index -1.
        // Binding 3 on an empty list makes four records, the first three placeholders. Code
        // walking the list must expect them.
        if (m_BufferParams.size() <= size_t(index))
            m_BufferParams.resize(size_t(index) + 1, {-1, -1, 0, 0});
        // Registering the same binding twice replaces the earlier record.
        record = &m_BufferParams[size_t(index)];
        *record = {id, index, value1, value2};
    }
    else
    {
        m_BufferParams.push_back({id, index, value1, value2});
        record = &m_BufferParams.back();
    }
    NoteName(id, knownNames);
    return record;
}

int32_t GpuProgramParameters::AddConstantBuffer(const char* name, int32_t size)
{
    m_ConstantBuffers.push_back({InternShaderPropertyName(name), {}, size});
    m_IndexState = 1;
    return int32_t(m_ConstantBuffers.size() - 1);
}

bool GpuProgramParameters::IsArrayParamName(const char* name, int32_t length, int32_t arraySize,
                                            bool& nameHasZeroSuffix)
{
    // At least four characters are required, so a bare "[0]" has no base name and does not count,
    // while "a[0]" does. The length must match the name, because the last three characters are
    // found from it.
    nameHasZeroSuffix = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    return nameHasZeroSuffix || arraySize > 1;
}

void GpuProgramParameters::EnsureIndex()
{
    // Only state 1 triggers a build. A program with no parameters added stays at 0 with an empty
    // index, so IsIndexBuilt remains false and every lookup returns null.
    if (m_IndexState != 1)
        return;
    m_NameIndex.clear();
    auto byID = [](const GpuProgramValueParam& a, const GpuProgramValueParam& b) { return a.nameID < b.nameID; };
    auto addList = [&](std::vector<GpuProgramValueParam>& list, uint32_t listID) {
        // Each list has to be sorted before its positions are recorded, because the index entries
        // store those positions.
        std::sort(list.begin(), list.end(), byID);
        for (size_t i = 0; i < list.size(); ++i)
            m_NameIndex.push_back(IndexEntry(list[i].nameID, listID, i));
    };
    addList(m_ValueParams, kTopLevelList);
    for (size_t c = 0; c < m_ConstantBuffers.size(); ++c)
        addList(m_ConstantBuffers[c].valueParams, uint32_t(c));
    // Merges the entries of all lists into one id order, comparing as signed values just as the
    // search in FindValueParam does. Among entries with equal ids the order is unspecified, so a
    // lookup may return any of them.
    std::sort(m_NameIndex.begin(), m_NameIndex.end(),
              [](uint64_t a, uint64_t b) { return EntryID(a) < EntryID(b); });
    m_IndexState = 2;
}

const GpuProgramValueParam* GpuProgramParameters::FindValueParam(int32_t nameID, int32_t* constantBuffer) const
{
    auto at = std::lower_bound(m_NameIndex.begin(), m_NameIndex.end(), nameID,
                               [](uint64_t entry, int32_t id) { return EntryID(entry) < id; });
    if (at == m_NameIndex.end() || EntryID(*at) != nameID)
        return nullptr;
    const uint32_t list = uint32_t(*at >> 32) & 0xFFFF;
    const size_t position = size_t(*at >> 48);
    // Written only when the id is found; on a miss the caller's variable keeps its old value.
    if (constantBuffer != nullptr)
        *constantBuffer = list == kTopLevelList ? -1 : int32_t(list);
    const std::vector<GpuProgramValueParam>& values =
        list == kTopLevelList ? m_ValueParams : m_ConstantBuffers[list].valueParams;
    return position < values.size() ? &values[position] : nullptr;
}

const uint8_t* SetTexturesFromStream(const uint8_t* position, GfxDevice& device, int32_t shaderType)
{
    int32_t count = 0;
    // Copied with memcpy because the stream is a plain byte sequence and the position need not be
    // aligned for an int32.
    std::memcpy(&count, position, 4);
    position += 4;
    if (count <= 0)
        return position;
    // Up to 16 bindings avoid a heap allocation. Either array lives only until this function
    // returns, so the device must be done with the pointer when SetTextures returns.
    GfxTextureBinding stackBindings[16];
    std::vector<GfxTextureBinding> heapBindings;
    GfxTextureBinding* bindings = stackBindings;
    if (count > 16)
    {
        heapBindings.resize(size_t(count));
        bindings = heapBindings.data();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t fields[3];
        std::memcpy(fields, position, sizeof(fields));
        // Each texture takes 12 bytes, so a section with two textures moves the position 4 + 24 =
        // 28 bytes in total. The stream must hold that many bytes for its stated count.
        position += sizeof(fields);
        bindings[i].textureUnit = fields[0];
        bindings[i].samplerData = fields[1];
        bindings[i].texture = TextureId(fields[2]);
    }
    device.SetTextures(shaderType, count, bindings);
    return position;
}
