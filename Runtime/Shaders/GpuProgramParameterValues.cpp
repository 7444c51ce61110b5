#include "Runtime/Shaders/GpuProgramParameterValues.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

namespace
{
constexpr size_t kVectorBytes = 16;
constexpr size_t kMatrixBytes = 64;

bool TakesMatrixBytes(const GpuProgramValueParam& param)
{
    return param.isMatrix != 0 || param.arraySize > 1;
}

bool Recorded(ShaderPropertySource source)
{
    return source == kShaderPropertyGlobal || source == kShaderPropertyBuiltin || source == kShaderPropertyMissing;
}

void Record(std::vector<GpuProgramValueDependency>& list, ShaderPropertySource source, int32_t position, int32_t id,
            size_t offset)
{
    list.push_back({source == kShaderPropertyMissing ? -1 : position, id, uint64_t(offset), 0});
}

// One value: its list position and 16 or 64 bytes.
void WriteValue(const GpuProgramValueParam& param, int32_t listPosition, const ShaderPropertySheet* sheet,
                const ShaderPropertySheet* global, GpuProgramParamsStream& out, GpuProgramDependencyRecorder* recorder)
{
    out.AppendInt(listPosition);
    ShaderPropertySource source;
    int32_t position;
    if (TakesMatrixBytes(param))
    {
        const size_t offset = out.Size();
        if (param.isMatrix != 0)
        {
            const Matrix4x4f value = LookupShaderMatrix(sheet, global, param.nameID, source, &position);
            std::memcpy(out.Append(kMatrixBytes), value.GetPtr(), kMatrixBytes);
            if (recorder != nullptr && Recorded(source))
                Record(recorder->matrices, source, position, param.nameID, offset);
        }
        else
        {
            // An array: its first element as a vector, the rest of the 64 bytes zero.
            const ShaderVector4 value = LookupShaderVector(sheet, global, param.nameID, source, &position);
            uint8_t* bytes = out.Append(kMatrixBytes);
            std::memset(bytes, 0, kMatrixBytes);
            std::memcpy(bytes, &value, kVectorBytes);
            if (recorder != nullptr && Recorded(source))
                Record(recorder->vectors, source, position, param.nameID, offset);
        }
        return;
    }
    const size_t offset = out.Size();
    if (param.columnCount == 1)
    {
        const float value[4] = {LookupShaderFloat(sheet, global, param.nameID, source, &position), 0, 0, 0};
        std::memcpy(out.Append(kVectorBytes), value, kVectorBytes);
        if (recorder != nullptr && Recorded(source))
            Record(recorder->floats, source, position, param.nameID, offset);
        return;
    }
    const ShaderVector4 value = LookupShaderVector(sheet, global, param.nameID, source, &position);
    std::memcpy(out.Append(kVectorBytes), &value, kVectorBytes);
    if (recorder != nullptr && Recorded(source))
        Record(recorder->vectors, source, position, param.nameID, offset);
}

void WriteValueList(const std::vector<GpuProgramValueParam>& list, const ShaderPropertySheet* sheet,
                    const ShaderPropertySheet* global, GpuProgramParamsStream& out,
                    GpuProgramDependencyRecorder* recorder)
{
    for (size_t i = 0; i < list.size(); ++i)
        WriteValue(list[i], int32_t(i), sheet, global, out, recorder);
    out.AppendInt(-1);
}

// The sheet's own value of a parameter, when it has one.
bool WriteOverride(const GpuProgramValueParam& param, int32_t listPosition, const ShaderPropertySheet& sheet,
                   GpuProgramParamsStream& out)
{
    if (param.nameID == -1 || uint32_t(param.nameID) > 0x3FFFFFFFu)
        return false;
    if (param.isMatrix != 0)
    {
        const int32_t at = sheet.FindMatrix(param.nameID);
        if (at < 0)
            return false;
        out.AppendInt(listPosition);
        std::memcpy(out.Append(kMatrixBytes), sheet.GetMatrix(at).GetPtr(), kMatrixBytes);
        return true;
    }
    if (param.columnCount == 1 && param.arraySize <= 1)
    {
        const int32_t at = sheet.FindFloat(param.nameID);
        if (at < 0)
            return false;
        out.AppendInt(listPosition);
        const float value[4] = {sheet.GetFloat(at), 0, 0, 0};
        std::memcpy(out.Append(kVectorBytes), value, kVectorBytes);
        return true;
    }
    const int32_t at = sheet.FindVector(param.nameID);
    if (at < 0)
        return false;
    out.AppendInt(listPosition);
    const size_t bytes = TakesMatrixBytes(param) ? kMatrixBytes : kVectorBytes;
    uint8_t* value = out.Append(bytes);
    std::memset(value, 0, bytes);
    std::memcpy(value, &sheet.GetVector(at), kVectorBytes);
    return true;
}
} // namespace

void PrepareValues(GpuProgramParameters& parameters, const ShaderPropertySheet* materialSheet,
                   const ShaderPropertySheet* globalSheet, GpuProgramParamsStream& out,
                   GpuProgramDependencyRecorder* recorder, bool& anyTextureMissing)
{
    parameters.EnsureIndex();
    WriteValueList(parameters.GetValueParams(), materialSheet, globalSheet, out, recorder);
    for (const GpuProgramConstantBuffer& buffer : parameters.GetConstantBuffers())
        WriteValueList(buffer.valueParams, materialSheet, globalSheet, out, recorder);

    const std::vector<GpuProgramTextureParam>& textures = parameters.GetTextureParams();
    out.AppendInt(int32_t(textures.size()));
    for (const GpuProgramTextureParam& texture : textures)
    {
        ShaderPropertySource source;
        int32_t position;
        const TextureId id =
            LookupShaderTexture(materialSheet, globalSheet, texture.nameID, texture.dim, source, &position);
        if (source == kShaderPropertyMissing)
            anyTextureMissing = true;
        const int32_t fields[3] = {texture.index, texture.samplerIndex, int32_t(id)};
        const size_t offset = out.Size();
        std::memcpy(out.Append(sizeof(fields)), fields, sizeof(fields));
        if (recorder != nullptr && Recorded(source))
            recorder->textures.push_back({source == kShaderPropertyMissing ? -1 : position, texture.nameID,
                                          uint64_t(offset), texture.index, texture.samplerIndex});
    }

    const std::vector<GpuProgramBufferParam>& buffers = parameters.GetBufferParams();
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        ShaderPropertySource source;
        int32_t position;
        const int32_t handle = LookupShaderBuffer(materialSheet, globalSheet, buffers[i].nameID, source, &position);
        out.AppendInt(int32_t(i));
        const size_t offset = out.Size();
        out.AppendInt(handle);
        if (recorder != nullptr && Recorded(source))
            Record(recorder->buffers, source, position, buffers[i].nameID, offset);
    }
    out.AppendInt(-1);
}

void PrepareOverrideValues(GpuProgramParameters& parameters, const ShaderPropertySheet& sheet,
                           GpuProgramParamsStream& out)
{
    parameters.EnsureIndex();
    auto writeList = [&](const std::vector<GpuProgramValueParam>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            WriteOverride(list[i], int32_t(i), sheet, out);
        out.AppendInt(-1);
    };
    writeList(parameters.GetValueParams());
    for (const GpuProgramConstantBuffer& buffer : parameters.GetConstantBuffers())
        writeList(buffer.valueParams);

    const size_t countOffset = out.Size();
    out.AppendInt(0);
    int32_t count = 0;
    for (const GpuProgramTextureParam& texture : parameters.GetTextureParams())
    {
        if (texture.nameID == -1 || uint32_t(texture.nameID) > 0x3FFFFFFFu)
            continue;
        const int32_t at = sheet.FindTexture(texture.nameID);
        if (at < 0)
            continue;
        const ShaderPropertySheet::TextureProperty& property = sheet.GetTexture(at);
        if (texture.dim != 5 && property.dimension != texture.dim)
            continue;
        const int32_t fields[3] = {texture.index, texture.samplerIndex, int32_t(property.texture)};
        std::memcpy(out.Append(sizeof(fields)), fields, sizeof(fields));
        ++count;
    }
    if (count != 0)
        out.WriteInt(countOffset, count);
    out.AppendInt(-1);
}
