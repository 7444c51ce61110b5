#include "Runtime/Materials/ShaderPropertySheet.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
bool IsBuiltinID(int32_t id)
{
    return uint32_t(id) > 0x3FFFFFFFu;
}

int32_t BuiltinIndex(int32_t id)
{
    return id & FastPropertyName::kIndexMask;
}

int32_t BuiltinTag(int32_t id)
{
    return id & FastPropertyName::kTagMask;
}

const BuiltinShaderParamValues* BuiltinBlock()
{
    const GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

void SetPosition(int32_t* position, int32_t value)
{
    if (position != nullptr)
        *position = value;
}

// The common order: no name, built-in, the sheet, the global sheet, missing. find gives the
// position in a sheet (-1 none) and takes the value from it.
template <class T, class FindInSheet, class FromBuiltin>
T Resolve(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id, const T& fallback,
          ShaderPropertySource& source, int32_t* position, FindInSheet findInSheet, FromBuiltin fromBuiltin)
{
    SetPosition(position, -1);
    if (id == -1)
    {
        source = kShaderPropertyNoName;
        return fallback;
    }
    if (IsBuiltinID(id))
    {
        source = kShaderPropertyBuiltin;
        SetPosition(position, BuiltinIndex(id));
        const BuiltinShaderParamValues* block = BuiltinBlock();
        return block != nullptr ? fromBuiltin(*block) : fallback;
    }
    T value = fallback;
    int32_t at;
    if (sheet != nullptr && (at = findInSheet(*sheet, value)) >= 0)
    {
        source = kShaderPropertyLocal;
        SetPosition(position, at);
        return value;
    }
    if (global != nullptr && (at = findInSheet(*global, value)) >= 0)
    {
        source = kShaderPropertyGlobal;
        SetPosition(position, at);
        return value;
    }
    source = kShaderPropertyMissing;
    return fallback;
}
} // namespace

float LookupShaderFloat(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                        ShaderPropertySource& source, int32_t* position)
{
    return Resolve<float>(
        sheet, global, id, 0.0f, source, position,
        [id](const ShaderPropertySheet& s, float& value) {
            const int32_t at = s.FindFloat(id);
            if (at >= 0)
                value = s.GetFloat(at);
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            return BuiltinTag(id) == FastPropertyName::kVectorTag && index < kBuiltinVectorBlockCount
                       ? block.vectors[index].x
                       : 0.0f;
        });
}

ShaderVector4 LookupShaderVector(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                 ShaderPropertySource& source, int32_t* position)
{
    return Resolve<ShaderVector4>(
        sheet, global, id, ShaderVector4{0, 0, 0, 0}, source, position,
        [id](const ShaderPropertySheet& s, ShaderVector4& value) {
            const int32_t at = s.FindVector(id);
            if (at >= 0)
                value = s.GetVector(at);
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            return BuiltinTag(id) == FastPropertyName::kVectorTag && index < kBuiltinVectorBlockCount
                       ? block.vectors[index]
                       : ShaderVector4{0, 0, 0, 0};
        });
}

Matrix4x4f LookupShaderMatrix(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                              ShaderPropertySource& source, int32_t* position)
{
    return Resolve<Matrix4x4f>(
        sheet, global, id, Matrix4x4f::Identity(), source, position,
        [id](const ShaderPropertySheet& s, Matrix4x4f& value) {
            const int32_t at = s.FindMatrix(id);
            if (at >= 0)
                value = s.GetMatrix(at);
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            constexpr int32_t kSlots = BuiltinShaderParamValues::kMatrixSlotCount - BuiltinShaderParamValues::kMatrixSlotOffset;
            return BuiltinTag(id) == FastPropertyName::kMatrixTag && index < kSlots
                       ? block.matrices[BuiltinShaderParamValues::kMatrixSlotOffset + index]
                       : Matrix4x4f::Identity();
        });
}

TextureId LookupShaderTexture(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                              int32_t dimension, ShaderPropertySource& source, int32_t* position)
{
    return Resolve<TextureId>(
        sheet, global, id, TextureId(0), source, position,
        [id, dimension](const ShaderPropertySheet& s, TextureId& value) {
            const int32_t at = s.FindTexture(id);
            if (at < 0)
                return -1;
            const ShaderPropertySheet::TextureProperty& texture = s.GetTexture(at);
            if (dimension != 5 && texture.dimension != dimension)
                return -1;
            value = texture.texture;
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            return BuiltinTag(id) == FastPropertyName::kTextureTag && index < BuiltinShaderParamValues::kTexEnvCount
                       ? TextureId(block.texEnvs[index][0])
                       : TextureId(0);
        });
}

int32_t LookupShaderBuffer(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                           ShaderPropertySource& source, int32_t* position)
{
    return Resolve<int32_t>(
        sheet, global, id, 0, source, position,
        [id](const ShaderPropertySheet& s, int32_t& value) {
            const int32_t at = s.FindBuffer(id);
            if (at >= 0)
                value = s.GetBuffer(at);
            return at;
        },
        [](const BuiltinShaderParamValues&) { return 0; });
}
