#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

using ShaderVector4 = BuiltinShaderParamValues::Vector4;

// Shader property values by property id: a material's own values or the global ones. Each kind is
// kept sorted by id; a property's position is its place among the sheet's values of that kind.
// One thread at a time.
class ShaderPropertySheet
{
public:
    struct TextureProperty
    {
        TextureId texture;
        int32_t dimension;
    };

    void SetFloat(int32_t id, float value) { Set(m_Floats, id, value); }
    void SetVector(int32_t id, const ShaderVector4& value) { Set(m_Vectors, id, value); }
    void SetMatrix(int32_t id, const Matrix4x4f& value) { Set(m_Matrices, id, value); }
    void SetTexture(int32_t id, TextureId texture, int32_t dimension) { Set(m_Textures, id, {texture, dimension}); }
    void SetBuffer(int32_t id, int32_t buffer) { Set(m_Buffers, id, buffer); }

    // The position of the id's value, -1 when the sheet has none.
    int32_t FindFloat(int32_t id) const { return Find(m_Floats, id); }
    int32_t FindVector(int32_t id) const { return Find(m_Vectors, id); }
    int32_t FindMatrix(int32_t id) const { return Find(m_Matrices, id); }
    int32_t FindTexture(int32_t id) const { return Find(m_Textures, id); }
    int32_t FindBuffer(int32_t id) const { return Find(m_Buffers, id); }

    float GetFloat(int32_t position) const { return m_Floats[size_t(position)].value; }
    const ShaderVector4& GetVector(int32_t position) const { return m_Vectors[size_t(position)].value; }
    const Matrix4x4f& GetMatrix(int32_t position) const { return m_Matrices[size_t(position)].value; }
    const TextureProperty& GetTexture(int32_t position) const { return m_Textures[size_t(position)].value; }
    int32_t GetBuffer(int32_t position) const { return m_Buffers[size_t(position)].value; }

private:
    template <class T>
    struct Entry
    {
        int32_t id;
        T value;
    };
    template <class T>
    static int32_t Find(const std::vector<Entry<T>>& entries, int32_t id)
    {
        size_t low = 0, high = entries.size();
        while (low < high)
        {
            const size_t middle = (low + high) / 2;
            if (entries[middle].id < id)
                low = middle + 1;
            else
                high = middle;
        }
        return low < entries.size() && entries[low].id == id ? int32_t(low) : -1;
    }
    template <class T>
    static void Set(std::vector<Entry<T>>& entries, int32_t id, const T& value)
    {
        const int32_t at = Find(entries, id);
        if (at >= 0)
        {
            entries[size_t(at)].value = value;
            return;
        }
        size_t position = 0;
        while (position < entries.size() && entries[position].id < id)
            ++position;
        entries.insert(entries.begin() + ptrdiff_t(position), Entry<T>{id, value});
    }

    std::vector<Entry<float>> m_Floats;
    std::vector<Entry<ShaderVector4>> m_Vectors;
    std::vector<Entry<Matrix4x4f>> m_Matrices;
    std::vector<Entry<TextureProperty>> m_Textures;
    std::vector<Entry<int32_t>> m_Buffers;
};

// Where a looked-up value came from.
enum ShaderPropertySource : int32_t
{
    kShaderPropertyLocal = 0,
    kShaderPropertyGlobal = 1,
    kShaderPropertyBuiltin = 2,
    kShaderPropertyNoName = 3,
    kShaderPropertyMissing = 4,
};

// Resolves a property: id -1 has no name; a built-in id reads the current device's built-in block;
// otherwise the given sheet, then the global sheet (either may be null). Missing values are 0, the
// zero vector, the identity matrix, texture 0 and buffer 0. position (optional) receives the
// value's place in the sheet it came from, the built-in index, or -1.
float LookupShaderFloat(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                        ShaderPropertySource& source, int32_t* position = nullptr);
ShaderVector4 LookupShaderVector(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                 ShaderPropertySource& source, int32_t* position = nullptr);
Matrix4x4f LookupShaderMatrix(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                              ShaderPropertySource& source, int32_t* position = nullptr);
// Only an entry of the wanted dimension is taken (5: any).
TextureId LookupShaderTexture(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                              int32_t dimension, ShaderPropertySource& source, int32_t* position = nullptr);
int32_t LookupShaderBuffer(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                           ShaderPropertySource& source, int32_t* position = nullptr);
