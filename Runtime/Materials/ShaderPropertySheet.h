#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// The shader property sheet: floats, vectors, matrices, textures and buffers by property name id.

class Texture;

using ShaderVector4 = BuiltinShaderParamValues::Vector4;

// The five kinds a sheet holds, in the order their ranges are stored.
enum ShaderPropertyKind : int32_t
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyBuffer = 4,
    kShaderPropertyKindCount = 5,
};

// The value of a texture property, stored in the sheet's value buffer as seven 32-bit fields; the
// three companion offsets are value offsets in the same sheet (-1: none).
struct TexturePropertyValue
{
    int32_t textureId;
    int32_t dimension;
    // 5 ("any") when the shader declares none.
    int32_t declaredDimension;
    // The property name id of the shader's default texture, -1 none.
    int32_t defaultTexture;
    int32_t scaleOffsetOffset;
    int32_t texelSizeOffset;
    int32_t hdrOffset;

    // Stores id and dimension. A texture whose dimension differs from a declared one is reported
    // with the property's name and stays assigned.
    static void Assign(TexturePropertyValue& record, TextureId id, int32_t dimension, int32_t propertyName);
};
static_assert(sizeof(TexturePropertyValue) == 28, "texture records are 28 bytes in the value buffer");

// The texture part of a shader's property description: what a texture property starts with.
struct TexturePropertyDescription
{
    int32_t declaredDimension;
    int32_t defaultTexture;
};

// Shader property values by property id: a material's own values, the global ones, a renderer's
// or a command buffer's. Properties are stored by kind (floats, vectors, matrices, textures,
// buffers); each kind occupies one index range, and values live in one buffer at offsets that
// never change once given, so holders keep offsets, never pointers. Colour values are kept linear
// when the project renders in linear space; every texture property may carry three vector
// companions named by its name with "_ST", "_TexelSize" and "_HDR".
//
// Reference counted (create shared sheets with MIREL_NEW under their label and Release them); a
// sheet on the stack is fine for a scope that hands it to no one. One thread changes a sheet at a
// time; a view made by ReadFlat is read while the bytes it views stay valid.
class ShaderPropertySheet : public ThreadSharedObject
{
public:
    static constexpr uint8_t kColorFlag = 1;
    static constexpr uint8_t kCompanionFlag = 2;
    static constexpr size_t kFlatHeaderSize = 24;

    explicit ShaderPropertySheet(MemoryLabel label);
    // The names, offsets and values take label; the flags keep other's flags label.
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other);
    ~ShaderPropertySheet() override = default;

    // Takes every property, value and the hash of other; keeps this sheet's labels and references.
    void CopyFrom(const ShaderPropertySheet& other);
    // Removes every property; keepMemory keeps the arrays' storage for reuse.
    void Clear(bool keepMemory);
    // Room for n properties in the name, offset and flag arrays.
    void Reserve(size_t n);

    // The content hash of names, offsets, flags and values; 0 for an empty sheet. Only this call
    // writes the hash: owners whose hash others compare call it once their changes are done.
    void ComputeHash();
    uint32_t GetHash() const { return m_Hash; }

    int32_t GetPropertyCount() const { return m_Bounds[kShaderPropertyKindCount]; }
    int32_t GetKindBegin(ShaderPropertyKind kind) const { return m_Bounds[kind]; }
    int32_t GetKindEnd(ShaderPropertyKind kind) const { return m_Bounds[kind + 1]; }
    int32_t GetPropertyName(int32_t index) const { return m_Names[size_t(index)]; }
    uint32_t GetPropertyOffset(int32_t index) const { return m_Offsets[size_t(index)]; }
    uint8_t GetPropertyFlags(int32_t index) const { return m_Flags[size_t(index)]; }

    // The value offset of the id within the kind's range, -1 when absent.
    int32_t FindProperty(ShaderPropertyKind kind, int32_t id) const;
    // The index of the id within the kind's range, -1 when absent.
    int32_t FindPropertyIndex(ShaderPropertyKind kind, int32_t id) const;
    bool HasProperty(int32_t id) const;

    // Values of the property at an index, colours converted back to gamma in linear space.
    float GetFloat(int32_t index) const;
    ShaderVector4 GetVector(int32_t index) const;
    Matrix4x4f GetMatrix(int32_t index) const { return ReadMatrixAt(m_Offsets[size_t(index)]); }
    TexturePropertyValue GetTexture(int32_t index) const { return ReadTextureAt(m_Offsets[size_t(index)]); }
    int32_t GetBuffer(int32_t index) const { return ReadBufferAt(m_Offsets[size_t(index)]); }
    // The four floats at a value offset; (1, 1, 0, 0) for a negative one.
    ShaderVector4 GetScaleOffset(int32_t offset) const;

    // The stored bytes at a value offset, as the device takes them (colours stay linear).
    const uint8_t* GetValueData(uint32_t offset) const { return m_Values.data() + offset; }
    size_t GetValueBufferSize() const { return m_Values.size(); }
    float ReadFloatAt(uint32_t offset) const;
    ShaderVector4 ReadVectorAt(uint32_t offset) const;
    Matrix4x4f ReadMatrixAt(uint32_t offset) const;
    TexturePropertyValue ReadTextureAt(uint32_t offset) const;
    int32_t ReadBufferAt(uint32_t offset) const;

    // Adds a property at the end of the kind's range with valueBytes zeroed bytes; answers its
    // value offset.
    uint32_t AddProperty(int32_t id, ShaderPropertyKind kind, uint32_t valueBytes, uint8_t flags);

    // Setters add a missing property, so they never fail. isColour marks the property a colour for
    // good (a later call without it still converts).
    void SetFloat(int32_t id, bool isColour, float value);
    void SetVector(int32_t id, const float value[4], bool isColour);
    void SetVector(int32_t id, const ShaderVector4& value, bool isColour) { SetVector(id, &value.x, isColour); }
    // One component; a new property starts from initialValue.
    void SetVectorComponent(int32_t id, int32_t component, const float initialValue[4], bool isColour, float value);
    void SetMatrix(int32_t id, const float value[16]);
    void SetMatrix(int32_t id, const Matrix4x4f& value) { SetMatrix(id, value.GetPtr()); }
    // Buffer properties hold one handle word (0: none).
    void SetBuffer(int32_t id, int32_t buffer);

    // Assigns a texture (or none) by its device id and device-side size, with its companions.
    void SetTexture(int32_t id, const Texture* texture);
    void SetTextureAndScaleOffset(int32_t id, const Texture* texture, const float scale[2], const float offset[2]);
    // The same by the unscaled id and the logical size: the immediate GUI drawing path.
    void SetTextureAndScaleOffsetLogicalSize(int32_t id, const Texture* texture, const float scale[2],
                                             const float offset[2]);
    // A texture known only by device id: dimension "2D"; textureId 0 clears it.
    void SetTextureWithAuxProperties(int32_t id, TextureId textureId, int32_t width, int32_t height, float texelWidth,
                                     float texelHeight);
    // Id and dimension only; a new property gets no companions.
    void SetTextureId(int32_t id, TextureId textureId, int32_t dimension);
    void SetTextureScaleOffset(int32_t id, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(int32_t id, int32_t component, float value);
    // Restores a record saved from this same sheet, so its companion offsets stay meaningful.
    void SetTextureRecord(int32_t id, const TexturePropertyValue& record);
    // A texture property with its three companions, from the description when given. Answers the
    // record's value offset.
    uint32_t AddTextureProperty(int32_t id, const TexturePropertyDescription* description);
    // The record's value offset, the property added with its companions when absent.
    uint32_t FindOrAddProperty(int32_t id);

    // The flat form: the six kind bounds, names, offsets, flags padded to 4 bytes, the value
    // buffer, the hash.
    size_t FlatSize() const;
    // destination holds FlatSize() bytes.
    void WriteFlat(void* destination) const;
    // Makes the sheet a view of flat bytes (4-byte aligned) that must outlive it. Every bound,
    // count and offset is checked against size first; bad bytes are reported, answer false and
    // leave the sheet as it was.
    bool ReadFlat(const void* source, size_t size);

private:
    float* WritableFloats(uint32_t offset);
    void StoreVector(uint32_t offset, const float value[4]);
    // Answers the companion's offset, taking over a vector of that name when there is one.
    uint32_t FindOrAddCompanion(int32_t textureName, const char* suffix);
    void SetScaleOffsetAt(int32_t id, uint32_t recordOffset, const float scaleOffset[4]);
    void AssignTexture(int32_t id, const Texture* texture, bool deviceSize);
    // A view made by ReadFlat takes owned copies before its first change.
    void MakeOwned();

    int32_t m_Bounds[kShaderPropertyKindCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Offsets;
    dynamic_array<uint8_t> m_Flags;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_Hash = 0;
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

// Resolves a property for a program: id -1 has no name; a built-in id reads the current device's
// built-in block; otherwise the given sheet, then the global sheet (either may be null). Values are
// the stored ones (colours linear). Missing values are 0, the zero vector, the identity matrix,
// texture 0 and buffer 0. position (optional) receives the value's offset in the sheet it came
// from, the built-in index, or -1.
float GetShaderFloatProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                             ShaderPropertySource& source, int32_t* position = nullptr);
ShaderVector4 GetShaderVectorProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                      ShaderPropertySource& source, int32_t* position = nullptr);
Matrix4x4f GetShaderMatrixProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                   ShaderPropertySource& source, int32_t* position = nullptr);
// Only an entry of the wanted dimension is taken (5: any).
TextureId GetShaderTextureProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                   int32_t dimension, ShaderPropertySource& source, int32_t* position = nullptr);
int32_t GetShaderBufferProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                ShaderPropertySource& source, int32_t* position = nullptr);
