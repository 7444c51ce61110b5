/*
 * Packs a program's parameter values into one byte stream, either all of them resolved
 * (PrepareValues) or just those a single sheet holds (PrepareOverrideValues). Both walk the
 * program's own value list, then each constant buffer's list, then the textures, and close with
 * -1, so a reader can follow the same order. PrepareValues measures the stream first and fills it
 * through an unchecked writer, trying the material's sheet before the slower full lookup.
 * PrepareOverrideValues can't know its size beforehand, so it appends piece by piece and fills in
 * the texture count at the end.
 */
#include "Runtime/Shaders/GpuProgramParameterValues.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/ThreadedShaderHooks.h"

#include <cstring>

namespace
{
constexpr size_t kVectorBytes = 16;
constexpr size_t kMatrixBytes = 64;

// Arrays take the 64-byte form even when their elements are single floats: columnCount 1 with
// arraySize 4 is written as 64 bytes, not 16. Sizing and writing both rest on this test, so they
// can't disagree about a value's length.
bool TakesMatrixBytes(const GpuProgramValueParam& param)
{
    return param.isMatrix != 0 || param.arraySize > 1;
}

// A source outside these three gets no dependency entry. A missing value is recorded too, since a
// later change may supply it.
bool Recorded(ShaderPropertySource source)
{
    return source == kShaderPropertyGlobal || source == kShaderPropertyBuiltin || source == kShaderPropertyMissing;
}

// The offset must be taken before the value is written, because it names the value's first byte. A
// missing value has no place in any sheet, so its position is replaced by -1.
void Record(std::vector<GpuProgramValueDependency>& list, ShaderPropertySource source, int32_t position, int32_t id,
            size_t offset)
{
    list.push_back({source == kShaderPropertyMissing ? -1 : position, id, uint64_t(offset), 0});
}

// Built-in ids carry a tag in the top two bits, so 0x40000005 is refused while 5 passes. Refused
// ids skip the direct sheet lookup and go through the full resolution.
bool IsOrdinaryID(int32_t id)
{
    return id != -1 && uint32_t(id) <= 0x3FFFFFFFu;
}

size_t ValueBytes(const GpuProgramValueParam& param)
{
    return TakesMatrixBytes(param) ? kMatrixBytes : kVectorBytes;
}

// Writes sequentially into room reserved once for the whole stream.
class StreamWriter
{
public:
    // Nothing here checks for the end of the room: ListBytes and the sum in PrepareValues must
    // count exactly what is written. The stream must not grow while a writer is in use, as the
    // writer keeps raw pointers into it.
    StreamWriter(uint8_t* base, uint8_t* at) : m_Base(base), m_At(at) {}
    void Int(int32_t value)
    {
        std::memcpy(m_At, &value, 4);
        m_At += 4;
    }
    uint8_t* Take(size_t bytes)
    {
        uint8_t* at = m_At;
        m_At += bytes;
        return at;
    }
    // Counted from the base of the whole stream, not from where this writer began, so recorded
    // offsets stay right when the stream already held data.
    size_t Offset() const { return size_t(m_At - m_Base); }

private:
    uint8_t* m_Base;
    uint8_t* m_At;
};

// The full resolution order, for values the material does not hold.
void WriteResolvedValue(const GpuProgramValueParam& param, const ShaderPropertySheet* sheet,
                        const ShaderPropertySheet* global, StreamWriter& out, GpuProgramDependencyRecorder* recorder)
{
    ShaderPropertySource source;
    int32_t position;
    // The list index has already been written, so this offset points at the value itself.
    const size_t offset = out.Offset();
    if (param.isMatrix != 0)
    {
        const Matrix4x4f value = GetShaderMatrixProperty(sheet, global, param.nameID, source, &position);
        std::memcpy(out.Take(kMatrixBytes), value.GetPtr(), kMatrixBytes);
        if (recorder != nullptr && Recorded(source))
            Record(recorder->matrices, source, position, param.nameID, offset);
        return;
    }
    if (param.columnCount == 1 && param.arraySize <= 1)
    {
        // A lone float still fills a 16-byte slot: 0.5 is stored as 0.5, 0, 0, 0.
        const float value[4] = {GetShaderFloatProperty(sheet, global, param.nameID, source, &position), 0, 0, 0};
        std::memcpy(out.Take(kVectorBytes), value, kVectorBytes);
        if (recorder != nullptr && Recorded(source))
            Record(recorder->floats, source, position, param.nameID, offset);
        return;
    }
    // A vector, or an array: its first element as a vector, the rest of the 64 bytes zero.
    const ShaderVector4 value = GetShaderVectorProperty(sheet, global, param.nameID, source, &position);
    const size_t bytes = ValueBytes(param);
    uint8_t* at = out.Take(bytes);
    // For an array the 48 bytes after the first element are cleared here, so the stream holds no
    // leftover memory.
    if (bytes != kVectorBytes)
        std::memset(at + kVectorBytes, 0, bytes - kVectorBytes);
    std::memcpy(at, &value, kVectorBytes);
    if (recorder != nullptr && Recorded(source))
        Record(recorder->vectors, source, position, param.nameID, offset);
}

// The material's own value, copied straight from the sheet; false when it has none.
bool WriteMaterialValue(const GpuProgramValueParam& param, const ShaderPropertySheet& sheet, StreamWriter& out)
{
    if (param.isMatrix != 0)
    {
        // The search comes before any Take. On a miss the writer hasn't moved, and
        // WriteResolvedValue can write the same parameter at the same place.
        const int32_t at = sheet.FindProperty(kShaderPropertyMatrix, param.nameID);
        if (at < 0)
            return false;
        std::memcpy(out.Take(kMatrixBytes), sheet.GetValueData(uint32_t(at)), kMatrixBytes);
        return true;
    }
    if (param.columnCount == 1 && param.arraySize <= 1)
    {
        const int32_t at = sheet.FindProperty(kShaderPropertyFloat, param.nameID);
        if (at < 0)
            return false;
        const float value[4] = {sheet.ReadFloatAt(uint32_t(at)), 0, 0, 0};
        std::memcpy(out.Take(kVectorBytes), value, kVectorBytes);
        return true;
    }
    const int32_t at = sheet.FindProperty(kShaderPropertyVector, param.nameID);
    if (at < 0)
        return false;
    const size_t bytes = ValueBytes(param);
    uint8_t* value = out.Take(bytes);
    if (bytes != kVectorBytes)
        std::memset(value + kVectorBytes, 0, bytes - kVectorBytes);
    std::memcpy(value, sheet.GetValueData(uint32_t(at)), kVectorBytes);
    return true;
}

void WriteValueList(const std::vector<GpuProgramValueParam>& list, const ShaderPropertySheet* sheet,
                    const ShaderPropertySheet* global, StreamWriter& out, GpuProgramDependencyRecorder* recorder)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuProgramValueParam& param = list[i];
        // The index goes out once, ahead of either path, and tells the reader which parameter the
        // following bytes belong to. A value found directly in the material is not recorded.
        out.Int(int32_t(i));
        if (sheet != nullptr && IsOrdinaryID(param.nameID) && WriteMaterialValue(param, *sheet, out))
            continue;
        WriteResolvedValue(param, sheet, global, out, recorder);
    }
    out.Int(-1);
}

// Must mirror WriteValueList: 4 bytes for the closing -1, then 4 for the index plus 16 or 64 for
// each value. A list with one matrix and one float takes 4 + 68 + 20 = 92 bytes.
size_t ListBytes(const std::vector<GpuProgramValueParam>& list)
{
    size_t bytes = 4;
    for (const GpuProgramValueParam& param : list)
        bytes += 4 + ValueBytes(param);
    return bytes;
}

// The sheet's own value of a parameter, when it has one.
bool WriteOverride(const GpuProgramValueParam& param, int32_t listPosition, const ShaderPropertySheet& sheet,
                   GpuProgramParamsStream& out)
{
    // Built-in parameters and uninitialised names are never overridden from a sheet.
    if (param.nameID == -1 || uint32_t(param.nameID) > 0x3FFFFFFFu)
        return false;
    if (param.isMatrix != 0)
    {
        const int32_t at = sheet.FindProperty(kShaderPropertyMatrix, param.nameID);
        if (at < 0)
            return false;
        // The index is appended only once the value is known to exist, so absent parameters leave
        // no trace. A list of four of which the sheet holds the first and last gives the indices 0
        // and 3, then -1.
        out.AppendInt(listPosition);
        std::memcpy(out.Append(kMatrixBytes), sheet.GetValueData(uint32_t(at)), kMatrixBytes);
        return true;
    }
    if (param.columnCount == 1 && param.arraySize <= 1)
    {
        const int32_t at = sheet.FindProperty(kShaderPropertyFloat, param.nameID);
        if (at < 0)
            return false;
        out.AppendInt(listPosition);
        const float value[4] = {sheet.ReadFloatAt(uint32_t(at)), 0, 0, 0};
        std::memcpy(out.Append(kVectorBytes), value, kVectorBytes);
        return true;
    }
    const int32_t at = sheet.FindProperty(kShaderPropertyVector, param.nameID);
    if (at < 0)
        return false;
    out.AppendInt(listPosition);
    const size_t bytes = TakesMatrixBytes(param) ? kMatrixBytes : kVectorBytes;
    // The pointer is used up before the next append, which may move the stream's storage.
    uint8_t* value = out.Append(bytes);
    std::memset(value, 0, bytes);
    std::memcpy(value, sheet.GetValueData(uint32_t(at)), kVectorBytes);
    return true;
}
} // namespace

void PrepareValues(GpuProgramParameters& parameters, const ShaderPropertySheet* materialSheet,
                   const ShaderPropertySheet* globalSheet, GpuProgramParamsStream& out,
                   GpuProgramDependencyRecorder* recorder, bool& anyTextureMissing)
{
    parameters.EnsureIndex();
    const std::vector<GpuProgramTextureParam>& textures = parameters.GetTextureParams();
    const std::vector<GpuProgramBufferParam>& buffers = parameters.GetBufferParams();
    // After the value lists come the texture count (4), three words per texture, two per buffer
    // and the final -1. With the 92-byte list above, one texture and no buffers the total is 92 +
    // 4 + 12 + 0 + 4 = 112.
    size_t bytes = ListBytes(parameters.GetValueParams()) + 4 + 12 * textures.size() + 8 * buffers.size() + 4;
    for (const GpuProgramConstantBuffer& buffer : parameters.GetConstantBuffers())
        bytes += ListBytes(buffer.valueParams);
    const size_t start = out.Size();
    out.Append(bytes);
    // Data() is read after Append, since growing the stream may have moved it.
    StreamWriter writer(out.Data(), out.Data() + start);

    WriteValueList(parameters.GetValueParams(), materialSheet, globalSheet, writer, recorder);
    for (const GpuProgramConstantBuffer& buffer : parameters.GetConstantBuffers())
        WriteValueList(buffer.valueParams, materialSheet, globalSheet, writer, recorder);

    writer.Int(int32_t(textures.size()));
    for (const GpuProgramTextureParam& texture : textures)
    {
        if (materialSheet != nullptr && IsOrdinaryID(texture.nameID))
        {
            const int32_t at = materialSheet->FindProperty(kShaderPropertyTexture, texture.nameID);
            if (at >= 0)
            {
                const TexturePropertyValue property = materialSheet->ReadTextureAt(uint32_t(at));
                // A texture parameter with dim 5 accepts any dimension. Otherwise a material
                // texture of the wrong dimension is passed over, and the full lookup below, which
                // is given the wanted dimension, decides.
                if (texture.dim == 5 || property.dimension == texture.dim)
                {
                    writer.Int(texture.index);
                    writer.Int(texture.samplerIndex);
                    writer.Int(property.textureId);
                    continue;
                }
            }
        }
        ShaderPropertySource source;
        int32_t position;
        const TextureId id =
            GetShaderTextureProperty(materialSheet, globalSheet, texture.nameID, texture.dim, source, &position);
        // The flag is only ever raised here, so the caller has to clear it beforehand.
        if (source == kShaderPropertyMissing)
            anyTextureMissing = true;
        // For textures the recorded offset is that of the first of the three words, so the texture
        // id lies 8 bytes further on. For buffers, below, it is that of the handle itself.
        const size_t offset = writer.Offset();
        writer.Int(texture.index);
        writer.Int(texture.samplerIndex);
        writer.Int(int32_t(id));
        if (recorder != nullptr && Recorded(source))
            recorder->textures.push_back({source == kShaderPropertyMissing ? -1 : position, texture.nameID,
                                          uint64_t(offset), texture.index, texture.samplerIndex});
    }

    // Buffers have no direct path through the material sheet and are not counted in the stream.
    // Each is written as its position in the list and its handle.
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        ShaderPropertySource source;
        int32_t position;
        const int32_t handle =
            GetShaderBufferProperty(materialSheet, globalSheet, buffers[i].nameID, source, &position);
        writer.Int(int32_t(i));
        const size_t offset = writer.Offset();
        writer.Int(handle);
        if (recorder != nullptr && Recorded(source))
            Record(recorder->buffers, source, position, buffers[i].nameID, offset);
    }
    writer.Int(-1);
}

void PrepareOverrideValues(GpuProgramParameters& parameters, const ShaderPropertySheet& sheet,
                           GpuProgramParamsStream& out)
{
    parameters.EnsureIndex();
    auto writeList = [&](const std::vector<GpuProgramValueParam>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            WriteOverride(list[i], int32_t(i), sheet, out);
        // Written even when the sheet held nothing for the list. Without it the reader would lose
        // track of which constant buffer comes next.
        out.AppendInt(-1);
    };
    writeList(parameters.GetValueParams());
    for (const GpuProgramConstantBuffer& buffer : parameters.GetConstantBuffers())
        writeList(buffer.valueParams);

    // The number of matching textures isn't known yet, so a zero holds its place. An offset is
    // kept rather than a pointer, because the appends below may move the storage.
    const size_t countOffset = out.Size();
    out.AppendInt(0);
    int32_t count = 0;
    for (const GpuProgramTextureParam& texture : parameters.GetTextureParams())
    {
        if (texture.nameID == -1 || uint32_t(texture.nameID) > 0x3FFFFFFFu)
            continue;
        const int32_t at = sheet.FindProperty(kShaderPropertyTexture, texture.nameID);
        if (at < 0)
            continue;
        const TexturePropertyValue property = sheet.ReadTextureAt(uint32_t(at));
        if (texture.dim != 5 && property.dimension != texture.dim)
            continue;
        const int32_t fields[3] = {texture.index, texture.samplerIndex, property.textureId};
        std::memcpy(out.Append(sizeof(fields)), fields, sizeof(fields));
        ++count;
    }
    // With no match the zero already in place is the right count.
    if (count != 0)
        out.WriteInt(countOffset, count);
    out.AppendInt(-1);
}

void RegisterShaderPropertyOverridesModule(RuntimeCallbackRegistry& registry)
{
    // The first function installs the preparer and the threaded hooks; the second takes both back,
    // so that the device layer no longer holds a pointer to PrepareOverrideValues.
    registry.Register(
        [](void*) {
            SetShaderPropertyOverridePreparer(&PrepareOverrideValues);
            InstallThreadedShaderHooks(true);
        },
        [](void*) {
            SetShaderPropertyOverridePreparer(nullptr);
            InstallThreadedShaderHooks(false);
        },
        0, nullptr);
}
