#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// The parameters a device program reads, and the packed value stream applied before each use.

class GfxDevice;
class ShaderPropertySheet;

// What a device program reads, each by shader property id: value parameters (floats, vectors,
// arrays, matrices, at the top level or in constant buffers), textures and buffers. Filled when a
// program is built or loaded; before each use the values are resolved against the material's
// sheet, the global sheet and the device's built-in block into a packed stream
// (PrepareValues, Runtime/Shaders) that the backend applies. One thread at a time.
//
// Stream: per top-level value {int32 position, 16 or 64 value bytes}, int32 -1; the same for each
// constant buffer; int32 texture count, then {int32 unit, int32 sampler, int32 texture id} each;
// {int32 position, int32 buffer handle} per buffer parameter; int32 -1. Little-endian.

struct GpuProgramValueParam
{
    int32_t nameID;
    // The backend's location or offset.
    int32_t index;
    int32_t arraySize;
    int32_t dataType;
    uint8_t rowCount;
    uint8_t columnCount;
    uint8_t isMatrix;
};

struct GpuProgramTextureParam
{
    int32_t nameID;
    int32_t index;
    int32_t samplerIndex;
    // 5 accepts any dimension.
    int32_t dim;
};

// An image a program reads or writes, at its image unit.
struct GpuProgramImageParam
{
    int32_t nameID;
    int32_t index;
};

struct GpuProgramBufferParam
{
    int32_t nameID;
    int32_t index;
    int32_t value1;
    int32_t value2;
};

struct GpuProgramConstantBuffer
{
    int32_t nameID;
    std::vector<GpuProgramValueParam> valueParams;
    int32_t size;
    // The key the device knows the buffer by.
    uint32_t Key() const { return uint32_t(nameID) | (uint32_t(size) << 16); }
};

// The packed value stream: bytes appended, storage grown by doubling and kept across Clear.
class GpuProgramParamsStream
{
public:
    void Clear() { m_Size = 0; }
    size_t Size() const { return m_Size; }
    const uint8_t* Data() const { return m_Bytes.data(); }
    uint8_t* Data() { return m_Bytes.data(); }
    // Room for bytes more; returns where they go.
    uint8_t* Append(size_t bytes)
    {
        if (m_Size + bytes > m_Bytes.size())
            Grow(m_Size + bytes);
        uint8_t* at = m_Bytes.data() + m_Size;
        m_Size += bytes;
        return at;
    }
    void AppendInt(int32_t value) { std::memcpy(Append(4), &value, 4); }
    void WriteInt(size_t offset, int32_t value) { std::memcpy(m_Bytes.data() + offset, &value, 4); }

private:
    void Grow(size_t needed);
    std::vector<uint8_t> m_Bytes;
    size_t m_Size = 0;
};

class GpuProgramParameters
{
public:
    // A sorted list of unique ordinary property ids the caller collects while registering.
    using KnownNames = std::vector<int32_t>;
    // Index entries: bits 0-31 the id, 32-47 the list (0xFFFF top level, else the constant buffer),
    // 48-63 the position in that list.
    static constexpr uint32_t kTopLevelList = 0xFFFF;

    GpuProgramParameters();

    // Each returns the record it added, null when refused (a constant buffer that does not exist).
    GpuProgramValueParam* AddValueParam(int32_t index, int32_t dataType, int32_t columnCount, const char* name,
                                        int32_t constantBuffer, KnownNames* knownNames);
    // A per-draw built-in matrix only fills its binding (null is returned).
    GpuProgramValueParam* AddMatrixParam(int32_t index, int32_t dataType, const char* name, int32_t rowCount,
                                         int32_t columnCount, int32_t constantBuffer, KnownNames* knownNames);
    GpuProgramTextureParam* AddTextureParam(int32_t index, int32_t samplerIndex, const char* name, int32_t dim,
                                            KnownNames* knownNames);
    // On the OpenGL family the record goes at position index (the binding); an index at or above
    // the storage-buffer binding limit is refused with a log line, as stored shader data can carry
    // any index. Index -1 (a counter without a storage block) has no position and is appended.
    GpuProgramBufferParam* AddBufferParam(int32_t index, const char* name, KnownNames* knownNames, int32_t value1,
                                          int32_t value2);
    GpuProgramImageParam* AddImageParam(int32_t index, const char* name, KnownNames* knownNames);
    // The binding point of each atomic-counter buffer of the program, by buffer index.
    void SetAtomicCounterBindings(std::vector<int32_t> bindings) { m_AtomicCounterBindings = std::move(bindings); }
    // A constant buffer for value parameters to go in; returns its position.
    int32_t AddConstantBuffer(const char* name, int32_t size);

    // nameHasZeroSuffix: the name ends with "[0]". Arrays are registered under their base name.
    static bool IsArrayParamName(const char* name, int32_t length, int32_t arraySize, bool& nameHasZeroSuffix);

    // Builds the name index when a parameter was added since; sorts each value list by id.
    void EnsureIndex();
    bool IsIndexBuilt() const { return m_IndexState == 2; }
    // After EnsureIndex: the value parameter of the id, with the list it is in (-1 top level).
    const GpuProgramValueParam* FindValueParam(int32_t nameID, int32_t* constantBuffer = nullptr) const;

    const std::vector<GpuProgramValueParam>& GetValueParams() const { return m_ValueParams; }
    const std::vector<uint64_t>& GetNameIndex() const { return m_NameIndex; }
    const std::vector<GpuProgramTextureParam>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<GpuProgramImageParam>& GetImageParams() const { return m_ImageParams; }
    const std::vector<GpuProgramBufferParam>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<int32_t>& GetAtomicCounterBindings() const { return m_AtomicCounterBindings; }
    const std::vector<GpuProgramConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixParamBinding* GetBuiltinMatrixParams() const { return m_BuiltinMatrixParams; }

private:
    std::vector<GpuProgramValueParam>* ValueListOf(int32_t constantBuffer);
    void NoteName(int32_t id, KnownNames* knownNames) const;

    std::vector<GpuProgramValueParam> m_ValueParams;
    std::vector<uint64_t> m_NameIndex;
    std::vector<GpuProgramTextureParam> m_TextureParams;
    std::vector<GpuProgramBufferParam> m_BufferParams;
    std::vector<GpuProgramConstantBuffer> m_ConstantBuffers;
    std::vector<GpuProgramImageParam> m_ImageParams;
    std::vector<int32_t> m_AtomicCounterBindings;
    BuiltinMatrixParamBinding m_BuiltinMatrixParams[kBuiltinPerDrawMatrixCount];
    // 0 new, 1 changed since the index was built, 2 built.
    int32_t m_IndexState = 0;
};

// Applies the texture section of a stream: the device's SetTextures with its bindings, when there
// are any. Returns the position after the section.
const uint8_t* SetTexturesFromStream(const uint8_t* position, GfxDevice& device, int32_t shaderType);

// The device layer sits below the property-name registry, which installs its interning here at
// start-up; without it every name is -1.
using ShaderPropertyNameInterner = int32_t (*)(const char* name);
void SetShaderPropertyNameInterner(ShaderPropertyNameInterner interner);
int32_t InternShaderPropertyName(const char* name);

// A renderer's property sheet reaches the active program through the sheet's own values packed
// as a stream (PrepareOverrideValues, Runtime/Shaders). Sheets live above this layer, so the
// shaders layer installs the packing here at start-up; without it a device's SetShaderProperties
// has nothing to apply.
using ShaderPropertyOverridePreparer = void (*)(GpuProgramParameters& parameters, const ShaderPropertySheet& sheet,
                                                GpuProgramParamsStream& out);
void SetShaderPropertyOverridePreparer(ShaderPropertyOverridePreparer preparer);
// Appends the sheet's values of the program's parameters to out; false, and nothing appended,
// while no packing is installed.
bool PrepareShaderPropertyOverrides(GpuProgramParameters& parameters, const ShaderPropertySheet& sheet,
                                    GpuProgramParamsStream& out);
