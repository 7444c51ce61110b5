/*
 * Keeps shader properties as three parallel arrays (name id, value offset, flags), grouped by kind
 * through m_Bounds, beside one byte buffer that holds the values. Setters find or add a property
 * and write at its offset; new values go to the buffer's end, so an offset stays valid while an
 * index may shift. A texture's record holds the offsets of its companion vectors for scale and
 * offset, texel size and decode values. ReadFlat makes the arrays view outside bytes, so setters
 * take owned copies before they write. Setters leave m_Hash alone until ComputeHash runs. The free
 * functions at the end resolve an id through built-ins, a local sheet and a global one.
 */
#include "Runtime/Materials/ShaderPropertySheet.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Utilities/Hash.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kHashSeed = 0x9747b28cu;
constexpr uint32_t kFloatBytes = 4;
constexpr uint32_t kVectorBytes = 16;
constexpr uint32_t kMatrixBytes = 64;
// Records are copied in and out as raw bytes, so the struct's size and layout are also the layout
// of the flat form.
constexpr uint32_t kTextureBytes = uint32_t(sizeof(TexturePropertyValue));
// Only the handle word is known of a buffer value.
constexpr uint32_t kBufferBytes = 4;
// As a declared dimension it accepts every texture without an error; as a wanted dimension in a
// lookup it matches whatever is stored.
constexpr int32_t kAnyDimension = 5;

// Indexed by property kind, so the order here must follow the kind enumeration. ReadFlat uses it
// to check that each value fits in the buffer.
constexpr uint32_t kKindBytes[kShaderPropertyKindCount] = {kFloatBytes, kVectorBytes, kMatrixBytes, kTextureBytes,
                                                           kBufferBytes};

// Only for error text. A number outside 0 to 5 gives "unknown" instead of reading past the table.
const char* DimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "unknown";
}

// Asked anew at each read and write. A colour stored under one setting and read under the other
// does not convert back to the value that was set.
bool RendersLinear()
{
    return GetActiveColorSpace() == 1;
}

// The sRGB curve from linear to gamma: a straight line near black, a power curve up to 1, and a
// plain power above it for HDR values. For example 0.5 gives about 0.735 and 2.0 gives about 1.37.
// Negative input becomes 0, since a fractional power of it would be NaN.
float LinearToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    // Returned directly so that full white comes back as exactly 1, with no rounding from pow.
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// The "_HDR" companion's value for a texture's usage mode.
ShaderVector4 DecodeValuesOf(int32_t usageMode, bool linear)
{
    const TextureDecodeValues values = GetTextureDecodeValues(usageMode, linear);
    return {values.x, values.y, values.z, values.w};
}

// In x, y, z, w order: scale 1, 1 and offset 0, 0, which leaves texture coordinates unchanged.
const ShaderVector4 kUnitScaleOffset = {1, 1, 0, 0};
// Stored as the texel size of a property that has no texture.
const ShaderVector4 kNoTexelSize = {1, 1, 1, 1};

// Adding 3 and clearing the low two bits gives the next multiple of 4: 5 becomes 8, while 4 stays
// 4.
uint32_t RoundUpTo4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

// Inserts value at index, moving later elements up; doubling keeps repeated adds cheap.
template <class T>
void InsertAt(dynamic_array<T>& array, size_t index, const T& value)
{
    // Elements are moved as raw bytes, so T must be trivially copyable. The value must not refer
    // to an element of this array, because growing may move the storage beneath it.
    const size_t size = array.size();
    // Out of memory is fatal; the memory manager has already reported it.
    if (!array.resize_uninitialized(size + 1, true))
        std::abort();
    // Fetched after the resize, since a pointer taken earlier could refer to the old storage.
    T* data = array.data();
    // The ranges overlap, hence memmove. An index equal to the old size moves nothing and the call
    // is a plain append.
    std::memmove(static_cast<void*>(data + index + 1), data + index, (size - index) * sizeof(T));
    data[index] = value;
}

// Turns an array that views outside memory into one with its own copy, under the same memory
// label. An array that already owns its data is left as it is, so repeated calls cost only the
// test.
template <class T>
void TakeOwnedCopy(dynamic_array<T>& array)
{
    if (array.owns_data())
        return;
    dynamic_array<T> copy(array.get_memory_label());
    copy.assign(array.begin(), array.end());
    array = std::move(copy);
}

// The unsigned comparison makes negative ids built-in as well: 0x3FFFFFFF is an ordinary id,
// 0x40000000 is built-in, and so is -1. Lookups must therefore test for the "no name" id -1 first.
bool IsBuiltinID(int32_t id)
{
    return uint32_t(id) > 0x3FFFFFFFu;
}

// The slot within the built-in block of the type that the tag names. Callers check both the tag
// and the block's size before they index with it.
int32_t BuiltinIndex(int32_t id)
{
    return id & FastPropertyName::kIndexMask;
}

int32_t BuiltinTag(int32_t id)
{
    return id & FastPropertyName::kTagMask;
}

// Null while there is no graphics device; lookups of built-in ids then give their fallback.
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
} // namespace

// The new id and dimension are stored even when they do not match the declared dimension; a
// mismatch is only logged. For example, a cubemap (4) given to a property declared 2D (2) logs an
// error and is still assigned. Clearing with 0, 0 is accepted for every declared dimension.
void TexturePropertyValue::Assign(TexturePropertyValue& record, TextureId id, int32_t dimension, int32_t propertyName)
{
    record.textureId = id;
    record.dimension = dimension;
    if (id == 0 && dimension == 0)
        return;
    if (record.declaredDimension != kAnyDimension && record.declaredDimension != dimension)
        MIREL_LOG_ERROR("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                        DimensionName(dimension), DimensionName(record.declaredDimension),
                        FastPropertyName::GetName(propertyName));
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : ThreadSharedObject(label), m_Names(label), m_Offsets(label), m_Flags(label), m_Values(label)
{
}

// Starts empty and copies the contents, so the new sheet has its own storage even when the other
// one views flat bytes.
ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other)
    : ThreadSharedObject(label), m_Names(label), m_Offsets(label), m_Flags(other.m_Flags.get_memory_label()),
      m_Values(label)
{
    CopyFrom(other);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    // Assigning an array from its own range could read storage that the assignment has already
    // changed.
    if (this == &other)
        return;
    // Viewed arrays must become owned first, so that the assignments below do not write into the
    // bytes they view.
    MakeOwned();
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Offsets.assign(other.m_Offsets.begin(), other.m_Offsets.end());
    m_Flags.assign(other.m_Flags.begin(), other.m_Flags.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    // The contents are now the same, so the other sheet's hash is carried over rather than
    // computed again. If it was out of date there, it is out of date here too.
    m_Hash = other.m_Hash;
}

// With keepMemory the arrays are emptied but keep their storage for refilling; without it the
// storage, or the view of outside bytes, is dropped. Both leave hash 0, which is also what
// ComputeHash gives for an empty sheet.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_Hash = 0;
    if (keepMemory)
    {
        MakeOwned();
        m_Names.clear();
        m_Offsets.clear();
        m_Flags.clear();
        m_Values.clear();
        return;
    }
    // Replacing the arrays releases a view without first copying it, which is why ReadFlat clears
    // in this way.
    m_Names = dynamic_array<int32_t>(m_Names.get_memory_label());
    m_Offsets = dynamic_array<uint32_t>(m_Offsets.get_memory_label());
    m_Flags = dynamic_array<uint8_t>(m_Flags.get_memory_label());
    m_Values = dynamic_array<uint8_t>(m_Values.get_memory_label());
}

// Counts properties, not bytes. The value buffer is left out because its size depends on the kinds
// that will be added.
void ShaderPropertySheet::Reserve(size_t n)
{
    MakeOwned();
    m_Names.reserve(n);
    m_Offsets.reserve(n);
    m_Flags.reserve(n);
}

// Each step seeds the next, so names, offsets, flags and values all contribute to one number. It
// hashes the arrays as they lie: the same properties added in another order have other offsets and
// so generally another hash. Call it after the last change.
void ShaderPropertySheet::ComputeHash()
{
    const size_t count = size_t(GetPropertyCount());
    if (count == 0)
    {
        m_Hash = 0;
        return;
    }
    uint32_t hash = MurmurHash2A(m_Names.data(), 4 * count, kHashSeed);
    hash = MurmurHash2A(m_Offsets.data(), 4 * count, hash);
    hash = MurmurHash2A(m_Flags.data(), count, hash);
    m_Hash = MurmurHash2A(m_Values.data(), m_Values.size(), hash);
}

// A linear search inside the kind's own range, from m_Bounds[kind] up to but not including
// m_Bounds[kind + 1]. The same id may also exist under another kind and is not found here. The
// index is good only until the next property is added.
int32_t ShaderPropertySheet::FindPropertyIndex(ShaderPropertyKind kind, int32_t id) const
{
    const int32_t* names = m_Names.data();
    for (int32_t i = m_Bounds[kind], end = m_Bounds[kind + 1]; i < end; ++i)
        if (names[i] == id)
            return i;
    return -1;
}

// Gives a byte offset into the values, not an index. Offset 0 is a valid result, so test for a
// negative number to see that nothing was found.
int32_t ShaderPropertySheet::FindProperty(ShaderPropertyKind kind, int32_t id) const
{
    const int32_t index = FindPropertyIndex(kind, id);
    return index >= 0 ? int32_t(m_Offsets[size_t(index)]) : -1;
}

// Searches all kinds at once, so the companion vectors of textures count as well.
bool ShaderPropertySheet::HasProperty(int32_t id) const
{
    for (int32_t name : m_Names)
        if (name == id)
            return true;
    return false;
}

// The raw stored value, with no colour conversion: under linear rendering a colour comes out
// linear. Neither this nor the other Read functions check the offset.
float ShaderPropertySheet::ReadFloatAt(uint32_t offset) const
{
    float value;
    std::memcpy(&value, m_Values.data() + offset, sizeof(value));
    return value;
}

ShaderVector4 ShaderPropertySheet::ReadVectorAt(uint32_t offset) const
{
    ShaderVector4 value;
    std::memcpy(&value, m_Values.data() + offset, sizeof(value));
    return value;
}

Matrix4x4f ShaderPropertySheet::ReadMatrixAt(uint32_t offset) const
{
    Matrix4x4f value;
    std::memcpy(value.GetPtr(), m_Values.data() + offset, kMatrixBytes);
    return value;
}

TexturePropertyValue ShaderPropertySheet::ReadTextureAt(uint32_t offset) const
{
    TexturePropertyValue value;
    std::memcpy(&value, m_Values.data() + offset, sizeof(value));
    return value;
}

int32_t ShaderPropertySheet::ReadBufferAt(uint32_t offset) const
{
    int32_t value;
    std::memcpy(&value, m_Values.data() + offset, sizeof(value));
    return value;
}

// Undoes the conversion made by SetFloat, so a colour set as gamma is read back as gamma. Takes an
// index from FindPropertyIndex, not a value offset, and does not check it.
float ShaderPropertySheet::GetFloat(int32_t index) const
{
    const float value = ReadFloatAt(m_Offsets[size_t(index)]);
    return (m_Flags[size_t(index)] & kColorFlag) != 0 && RendersLinear() ? LinearToGamma(value) : value;
}

ShaderVector4 ShaderPropertySheet::GetVector(int32_t index) const
{
    ShaderVector4 value = ReadVectorAt(m_Offsets[size_t(index)]);
    // Only the three colour channels are converted back; w is returned as stored.
    if ((m_Flags[size_t(index)] & kColorFlag) != 0 && RendersLinear())
    {
        value.x = LinearToGamma(value.x);
        value.y = LinearToGamma(value.y);
        value.z = LinearToGamma(value.z);
    }
    return value;
}

// A texture record without a scale and offset companion holds -1, which reads as the unit scale
// and zero offset.
ShaderVector4 ShaderPropertySheet::GetScaleOffset(int32_t offset) const
{
    return offset < 0 ? kUnitScaleOffset : ReadVectorAt(uint32_t(offset));
}

// Must run before a write to any of the arrays, because they may be viewing bytes given to
// ReadFlat. It can replace the storage, so pointers taken earlier no longer hold, while indices
// and offsets do.
void ShaderPropertySheet::MakeOwned()
{
    TakeOwnedCopy(m_Names);
    TakeOwnedCopy(m_Offsets);
    TakeOwnedCopy(m_Flags);
    TakeOwnedCopy(m_Values);
}

float* ShaderPropertySheet::WritableFloats(uint32_t offset)
{
    // Values sit at multiples of 4 in storage aligned for at least that.
    return reinterpret_cast<float*>(m_Values.data() + offset);
}

// Writes in place, so the caller must already have made the storage owned.
void ShaderPropertySheet::StoreVector(uint32_t offset, const float value[4])
{
    std::memcpy(m_Values.data() + offset, value, kVectorBytes);
}

// Inserts at the end of the kind's range and moves the start of every later kind up by one. With
// two floats and one vector the bounds are 0, 2, 3, 3, 3, 3; adding a float puts it at index 2 and
// makes them 0, 3, 4, 4, 4, 4. It does not look for an existing entry, so callers search first.
// The new value is zeroed.
uint32_t ShaderPropertySheet::AddProperty(int32_t id, ShaderPropertyKind kind, uint32_t valueBytes, uint8_t flags)
{
    MakeOwned();
    // Read before the loop below raises this bound, or the new entry would land one place too far.
    const int32_t index = m_Bounds[kind + 1];
    for (int32_t k = kind + 1; k <= kShaderPropertyKindCount; ++k)
        ++m_Bounds[k];
    // Values go to the end of the buffer whatever their kind, so the offsets already held in
    // m_Offsets and in texture records stay correct.
    const uint32_t offset = uint32_t(m_Values.size());
    InsertAt(m_Names, size_t(index), id);
    InsertAt(m_Offsets, size_t(index), offset);
    InsertAt(m_Flags, size_t(index), flags);
    // Exactly the bytes needed (values never move, so no slack is kept); out of memory is fatal.
    if (!m_Values.resize(offset + valueBytes, uint8_t(0)))
        std::abort();
    return offset;
}

void ShaderPropertySheet::SetFloat(int32_t id, bool isColour, float value)
{
    int32_t index = FindPropertyIndex(kShaderPropertyFloat, id);
    if (index < 0)
    {
        AddProperty(id, kShaderPropertyFloat, kFloatBytes, isColour ? kColorFlag : 0);
        // AddProperty puts the new entry last in its kind, so its index is one below the kind's
        // upper bound.
        index = m_Bounds[kShaderPropertyFloat + 1] - 1;
    }
    else
    {
        MakeOwned();
        // The colour flag is only ever added. Once a property is a colour, a later call with
        // isColour false still treats it as one.
        if (isColour)
            m_Flags[size_t(index)] |= kColorFlag;
    }
    // The property's flag decides, not the argument, so that what is stored matches what GetFloat
    // will undo.
    if ((m_Flags[size_t(index)] & kColorFlag) != 0 && RendersLinear())
        value = GammaToLinear(value);
    *WritableFloats(m_Offsets[size_t(index)]) = value;
}

void ShaderPropertySheet::SetVector(int32_t id, const float value[4], bool isColour)
{
    int32_t index = FindPropertyIndex(kShaderPropertyVector, id);
    if (index < 0)
    {
        AddProperty(id, kShaderPropertyVector, kVectorBytes, isColour ? kColorFlag : 0);
        index = m_Bounds[kShaderPropertyVector + 1] - 1;
    }
    else
    {
        MakeOwned();
        if (isColour)
            m_Flags[size_t(index)] |= kColorFlag;
    }
    // Converted in a local copy, so the caller's array is not changed.
    float stored[4] = {value[0], value[1], value[2], value[3]};
    // Red, green and blue are converted; alpha is stored as given, matching GetVector.
    if ((m_Flags[size_t(index)] & kColorFlag) != 0 && RendersLinear())
        for (int c = 0; c < 3; ++c)
            stored[c] = GammaToLinear(stored[c]);
    StoreVector(m_Offsets[size_t(index)], stored);
}

// Sets one component and leaves the other three. The initial value matters only when the property
// is new: starting from 1, 1, 1, 1, setting component 3 of a plain vector to 0.5 stores 1, 1, 1,
// 0.5. For an existing property it is ignored.
void ShaderPropertySheet::SetVectorComponent(int32_t id, int32_t component, const float initialValue[4], bool isColour,
                                             float value)
{
    MIREL_ASSERT(component >= 0 && component < 4);
    int32_t index = FindPropertyIndex(kShaderPropertyVector, id);
    const bool linear = RendersLinear();
    if (index < 0)
    {
        const uint32_t offset = AddProperty(id, kShaderPropertyVector, kVectorBytes, isColour ? kColorFlag : 0);
        index = m_Bounds[kShaderPropertyVector + 1] - 1;
        float initial[4] = {initialValue[0], initialValue[1], initialValue[2], initialValue[3]};
        // A new property's flag comes straight from isColour, so the argument can be tested here.
        // The initial alpha is not converted.
        if (isColour && linear)
            for (int c = 0; c < 3; ++c)
                initial[c] = GammaToLinear(initial[c]);
        StoreVector(offset, initial);
    }
    else
    {
        MakeOwned();
        if (isColour)
            m_Flags[size_t(index)] |= kColorFlag;
    }
    // The written component converts whichever it is, alpha included.
    if ((m_Flags[size_t(index)] & kColorFlag) != 0 && linear)
        value = GammaToLinear(value);
    WritableFloats(m_Offsets[size_t(index)])[component] = value;
}

// An existing matrix is overwritten at its old offset; only a new one makes the buffer grow.
void ShaderPropertySheet::SetMatrix(int32_t id, const float value[16])
{
    int32_t offset = FindProperty(kShaderPropertyMatrix, id);
    if (offset < 0)
        offset = int32_t(AddProperty(id, kShaderPropertyMatrix, kMatrixBytes, 0));
    else
        MakeOwned();
    std::memcpy(m_Values.data() + offset, value, kMatrixBytes);
}

void ShaderPropertySheet::SetBuffer(int32_t id, int32_t buffer)
{
    int32_t offset = FindProperty(kShaderPropertyBuffer, id);
    if (offset < 0)
        offset = int32_t(AddProperty(id, kShaderPropertyBuffer, kBufferBytes, 0));
    else
        MakeOwned();
    std::memcpy(m_Values.data() + offset, &buffer, sizeof(buffer));
}

// Builds the companion's name from the texture's name and the suffix, so "_MainTex" with "_ST"
// gives the vector "_MainTex_ST". A vector that already exists under that name is used and only
// gains the flag; its value is kept. A new one starts as zeros. The result is an offset into owned
// storage, ready for StoreVector.
uint32_t ShaderPropertySheet::FindOrAddCompanion(int32_t textureName, const char* suffix)
{
    const std::string name = std::string(FastPropertyName::GetName(textureName)) + suffix;
    const int32_t id = GetPropertyID(name.c_str());
    const int32_t index = FindPropertyIndex(kShaderPropertyVector, id);
    if (index >= 0)
    {
        MakeOwned();
        m_Flags[size_t(index)] |= kCompanionFlag;
        return m_Offsets[size_t(index)];
    }
    return AddProperty(id, kShaderPropertyVector, kVectorBytes, kCompanionFlag);
}

// The caller must have checked that the texture is not there yet. The companions come first
// because the record needs their offsets; adding vectors shifts texture indices, but offsets stay
// put. A vector already set under a companion's name is taken over and reset to its default here.
uint32_t ShaderPropertySheet::AddTextureProperty(int32_t id, const TexturePropertyDescription* description)
{
    const uint32_t scaleOffset = FindOrAddCompanion(id, "_ST");
    StoreVector(scaleOffset, &kUnitScaleOffset.x);
    const uint32_t texelSize = FindOrAddCompanion(id, "_TexelSize");
    StoreVector(texelSize, &kNoTexelSize.x);
    const uint32_t hdr = FindOrAddCompanion(id, "_HDR");
    const ShaderVector4 decode = DecodeValuesOf(0, false);
    StoreVector(hdr, &decode.x);

    const uint32_t offset = AddProperty(id, kShaderPropertyTexture, kTextureBytes, 0);
    TexturePropertyValue record;
    record.textureId = 0;
    record.dimension = 0;
    // Without a description the property accepts any dimension and names no built-in fallback
    // texture, which is what -1 means.
    record.declaredDimension = description != nullptr ? description->declaredDimension : kAnyDimension;
    record.defaultTexture = description != nullptr ? description->defaultTexture : -1;
    record.scaleOffsetOffset = int32_t(scaleOffset);
    record.texelSizeOffset = int32_t(texelSize);
    record.hdrOffset = int32_t(hdr);
    std::memcpy(m_Values.data() + offset, &record, sizeof(record));
    return offset;
}

// Handles texture properties only. On both paths the storage is owned afterwards, so callers may
// write at the returned offset.
uint32_t ShaderPropertySheet::FindOrAddProperty(int32_t id)
{
    const int32_t offset = FindProperty(kShaderPropertyTexture, id);
    if (offset >= 0)
    {
        MakeOwned();
        return uint32_t(offset);
    }
    return AddTextureProperty(id, nullptr);
}

// Sets the texture and brings the texel size and decode companions into line with it; scale and
// offset are not touched. With deviceSize the id and size come from the texture's device values,
// otherwise from its unscaled id and logical size. A null texture clears the record and gives the
// companions their defaults.
void ShaderPropertySheet::AssignTexture(int32_t id, const Texture* texture, bool deviceSize)
{
    const uint32_t offset = FindOrAddProperty(id);
    // Edited as a local copy, because adding a companion below can reallocate the value buffer and
    // would leave a pointer into it dangling.
    TexturePropertyValue record = ReadTextureAt(offset);
    ShaderVector4 texelSize = kNoTexelSize;
    ShaderVector4 decode = DecodeValuesOf(0, false);
    if (texture == nullptr)
        TexturePropertyValue::Assign(record, 0, 0, id);
    else
    {
        const TextureId textureId = deviceSize ? texture->GetTextureID() : texture->GetUnscaledTextureID();
        TexturePropertyValue::Assign(record, textureId, texture->GetDimension(), id);
        const int32_t width = deviceSize ? texture->GetGLWidth() : texture->GetWidth();
        const int32_t height = deviceSize ? texture->GetGLHeight() : texture->GetHeight();
        texelSize = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(width), float(height)};
        // Linear decode values are used only when the texture's stored colour space is 1 and
        // rendering is linear too.
        decode =
            DecodeValuesOf(texture->GetUsageMode(), texture->GetStoredColorSpace() == 1 && RendersLinear());
    }
    // A record made by SetTextureId has no companions yet; adding them leaves the record's offset.
    if (record.texelSizeOffset < 0)
        record.texelSizeOffset = int32_t(FindOrAddCompanion(id, "_TexelSize"));
    StoreVector(uint32_t(record.texelSizeOffset), &texelSize.x);
    if (record.hdrOffset < 0)
        record.hdrOffset = int32_t(FindOrAddCompanion(id, "_HDR"));
    StoreVector(uint32_t(record.hdrOffset), &decode.x);
    // Written last, once the companion offsets are final; otherwise a companion just added would
    // not be recorded.
    std::memcpy(m_Values.data() + offset, &record, sizeof(record));
}

void ShaderPropertySheet::SetTexture(int32_t id, const Texture* texture)
{
    AssignTexture(id, texture, true);
}

// Takes the byte offset of the texture's record, in storage already made owned. Values within 1e-6
// of the defaults become exactly the defaults: scale 1.0000005, 1 is stored as 1, 1, but
// 1.0000005, 2 is kept as it is. Adds the companion when the record has none.
void ShaderPropertySheet::SetScaleOffsetAt(int32_t id, uint32_t recordOffset, const float scaleOffset[4])
{
    float stored[4] = {scaleOffset[0], scaleOffset[1], scaleOffset[2], scaleOffset[3]};
    // Both components snap together or neither does.
    if (std::fabs(stored[0] - 1.0f) <= 1e-6f && std::fabs(stored[1] - 1.0f) <= 1e-6f)
        stored[0] = stored[1] = 1.0f;
    if (std::fabs(stored[2]) <= 1e-6f && std::fabs(stored[3]) <= 1e-6f)
        stored[2] = stored[3] = 0.0f;
    TexturePropertyValue record = ReadTextureAt(recordOffset);
    if (record.scaleOffsetOffset < 0)
    {
        record.scaleOffsetOffset = int32_t(FindOrAddCompanion(id, "_ST"));
        // Only the record's companion offset has changed, so it is written back at once and
        // skipped when the companion already existed.
        std::memcpy(m_Values.data() + recordOffset, &record, sizeof(record));
    }
    StoreVector(uint32_t(record.scaleOffsetOffset), stored);
}

void ShaderPropertySheet::SetTextureAndScaleOffset(int32_t id, const Texture* texture, const float scale[2],
                                                   const float offset[2])
{
    AssignTexture(id, texture, true);
    const float scaleOffset[4] = {scale[0], scale[1], offset[0], offset[1]};
    // AssignTexture has just made sure that the property exists, so the search cannot return -1
    // here.
    SetScaleOffsetAt(id, uint32_t(FindProperty(kShaderPropertyTexture, id)), scaleOffset);
}

void ShaderPropertySheet::SetTextureAndScaleOffsetLogicalSize(int32_t id, const Texture* texture, const float scale[2],
                                                              const float offset[2])
{
    // Passing false records the unscaled texture id and the logical width and height instead of
    // the device's.
    AssignTexture(id, texture, false);
    const float scaleOffset[4] = {scale[0], scale[1], offset[0], offset[1]};
    SetScaleOffsetAt(id, uint32_t(FindProperty(kShaderPropertyTexture, id)), scaleOffset);
}

// For a texture known only by its id: the caller supplies the sizes that AssignTexture would read
// from a Texture. Id 0 clears the record and ignores the given sizes.
void ShaderPropertySheet::SetTextureWithAuxProperties(int32_t id, TextureId textureId, int32_t width, int32_t height,
                                                      float texelWidth, float texelHeight)
{
    const uint32_t offset = FindOrAddProperty(id);
    TexturePropertyValue record = ReadTextureAt(offset);
    ShaderVector4 texelSize = kNoTexelSize;
    if (textureId == 0)
        TexturePropertyValue::Assign(record, 0, 0, id);
    else
    {
        // Dimension 2 is 2D, so a property declared with another dimension logs an error.
        TexturePropertyValue::Assign(record, textureId, 2, id);
        texelSize = {texelWidth, texelHeight, float(width), float(height)};
    }
    if (record.texelSizeOffset < 0)
        record.texelSizeOffset = int32_t(FindOrAddCompanion(id, "_TexelSize"));
    StoreVector(uint32_t(record.texelSizeOffset), &texelSize.x);
    if (record.hdrOffset < 0)
        record.hdrOffset = int32_t(FindOrAddCompanion(id, "_HDR"));
    const ShaderVector4 decode = DecodeValuesOf(0, false);
    StoreVector(uint32_t(record.hdrOffset), &decode.x);
    std::memcpy(m_Values.data() + offset, &record, sizeof(record));
}

// Changes only the id and dimension. A new record gets no companions, and existing companions keep
// their values, so the texel size is not updated to the new texture.
void ShaderPropertySheet::SetTextureId(int32_t id, TextureId textureId, int32_t dimension)
{
    int32_t offset = FindProperty(kShaderPropertyTexture, id);
    TexturePropertyValue record;
    if (offset < 0)
    {
        offset = int32_t(AddProperty(id, kShaderPropertyTexture, kTextureBytes, 0));
        // Any dimension, no fallback texture and no companions. The setters that need a companion
        // see its -1 and add it then.
        record = {0, 0, kAnyDimension, -1, -1, -1, -1};
    }
    else
    {
        MakeOwned();
        record = ReadTextureAt(uint32_t(offset));
    }
    TexturePropertyValue::Assign(record, textureId, dimension, id);
    std::memcpy(m_Values.data() + offset, &record, sizeof(record));
}

void ShaderPropertySheet::SetTextureScaleOffset(int32_t id, const float scale[2], const float offset[2])
{
    const float scaleOffset[4] = {scale[0], scale[1], offset[0], offset[1]};
    SetScaleOffsetAt(id, FindOrAddProperty(id), scaleOffset);
}

// Reads all four numbers, changes one and stores them again. On a record without a companion,
// setting component 0 to 2 starts from 1, 1, 0, 0 and stores 2, 1, 0, 0. The snapping in
// SetScaleOffsetAt applies to the whole vector.
void ShaderPropertySheet::SetTextureScaleOffsetComponent(int32_t id, int32_t component, float value)
{
    MIREL_ASSERT(component >= 0 && component < 4);
    const uint32_t offset = FindOrAddProperty(id);
    ShaderVector4 current = GetScaleOffset(ReadTextureAt(offset).scaleOffsetOffset);
    (&current.x)[component] = value;
    SetScaleOffsetAt(id, offset, &current.x);
}

// Replaces the whole record, companion offsets included. Those offsets must therefore be -1 or
// point to vectors in this sheet's own value buffer.
void ShaderPropertySheet::SetTextureRecord(int32_t id, const TexturePropertyValue& record)
{
    const uint32_t offset = FindOrAddProperty(id);
    std::memcpy(m_Values.data() + offset, &record, sizeof(record));
}

// The order is header, names, offsets, flags padded to 4 bytes, values, hash. Two floats and a
// vector take 24 bytes of names and offsets, 4 of flags, 24 of values and 4 of hash: 56 bytes
// after the header.
size_t ShaderPropertySheet::FlatSize() const
{
    const size_t count = size_t(GetPropertyCount());
    return kFlatHeaderSize + 8 * count + RoundUpTo4(uint32_t(count)) + m_Values.size() + 4;
}

// The destination must have room for FlatSize() bytes. The hash is written as it stands, so
// ComputeHash has to run first if the sheet has changed.
void ShaderPropertySheet::WriteFlat(void* destination) const
{
    const size_t count = size_t(GetPropertyCount());
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, m_Bounds, kFlatHeaderSize);
    out += kFlatHeaderSize;
    // An empty sheet's arrays may hold no storage at all, and a copy from a null pointer is
    // undefined even for no bytes.
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), 4 * count);
        std::memcpy(out + 4 * count, m_Offsets.data(), 4 * count);
        std::memcpy(out + 8 * count, m_Flags.data(), count);
    }
    out += 8 * count;
    const size_t flagBytes = RoundUpTo4(uint32_t(count));
    // Zeroed padding keeps the output the same for the same sheet, whatever the destination held
    // before.
    std::memset(out + count, 0, flagBytes - count);
    out += flagBytes;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, 4);
}

// Checks the bytes and then views them without copying, so the source must stay in place and
// unchanged until the sheet is cleared or takes its own copy. All checks come before the sheet is
// touched: on false it keeps its former contents.
bool ShaderPropertySheet::ReadFlat(const void* source, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    // Names and offsets are read in place through 32-bit pointers, which need this alignment.
    if (bytes == nullptr || (reinterpret_cast<uintptr_t>(bytes) & 3u) != 0)
    {
        MIREL_LOG_ERROR("Shader property sheet: flat form is not 4-byte aligned");
        return false;
    }
    if (size < kFlatHeaderSize + 4)
    {
        MIREL_LOG_ERROR("Shader property sheet: flat form of %zu bytes is shorter than its header", size);
        return false;
    }
    int32_t bounds[kShaderPropertyKindCount + 1];
    std::memcpy(bounds, bytes, sizeof(bounds));
    // Starting at 0 and never falling means that the count is not negative and that every kind's
    // range lies within it.
    bool ordered = bounds[0] == 0;
    for (int k = 0; k < kShaderPropertyKindCount && ordered; ++k)
        ordered = bounds[k] <= bounds[k + 1];
    if (!ordered)
    {
        MIREL_LOG_ERROR("Shader property sheet: flat form's kind bounds are out of order");
        return false;
    }
    // Count against what remains before any size is formed from it: names, offsets and flags take
    // at least 9 bytes a property.
    const size_t count = size_t(bounds[kShaderPropertyKindCount]);
    // Cannot wrap below zero, because the size was checked against the header and hash above.
    const size_t remaining = size - kFlatHeaderSize - 4;
    // Dividing avoids a product that could overflow. With 40 bytes remaining at most 4 properties
    // pass.
    if (count > remaining / 9)
    {
        MIREL_LOG_ERROR("Shader property sheet: flat form of %zu bytes cannot hold %zu properties", size, count);
        return false;
    }
    // The padding of the flags needs its own check: one property passes the test above with 9
    // bytes remaining but takes 8 + 4 = 12.
    const size_t tableBytes = 8 * count + RoundUpTo4(uint32_t(count));
    if (tableBytes > remaining)
    {
        MIREL_LOG_ERROR("Shader property sheet: flat form of %zu bytes cannot hold %zu properties", size, count);
        return false;
    }
    const size_t valueStart = kFlatHeaderSize + tableBytes;
    // The form stores no length for the values; they are whatever lies between the flags and the
    // hash.
    const size_t valueBytes = remaining - tableBytes;
    // Every value is whole 32-bit words and the buffer only grows by values, so a region of any
    // other length is not a sheet's; viewed, the next value added would sit at an unaligned offset.
    if ((valueBytes & 3u) != 0)
    {
        MIREL_LOG_ERROR("Shader property sheet: flat form's %zu value bytes are not a whole number of 4-byte words",
                        valueBytes);
        return false;
    }
    const int32_t* names = reinterpret_cast<const int32_t*>(bytes + kFlatHeaderSize);
    const uint32_t* offsets = reinterpret_cast<const uint32_t*>(bytes + kFlatHeaderSize + 4 * count);
    const uint8_t* flags = bytes + kFlatHeaderSize + 8 * count;
    const uint8_t* values = bytes + valueStart;

    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        for (int32_t i = bounds[k]; i < bounds[k + 1]; ++i)
        {
            const size_t offset = offsets[i];
            // The offset is compared first so that the subtraction cannot wrap. With 24 value
            // bytes a vector at offset 12 is refused, since 16 bytes do not fit in the 12 left.
            if (offset > valueBytes || kKindBytes[k] > valueBytes - offset || (offset & 3u) != 0)
            {
                MIREL_LOG_ERROR("Shader property sheet: flat form's property %d has value offset %zu outside its "
                                "%zu value bytes",
                                i, offset, valueBytes);
                return false;
            }
            // Only texture records hold further offsets into the values, so other kinds need no
            // more checks.
            if (k != kShaderPropertyTexture)
                continue;
            TexturePropertyValue record;
            std::memcpy(&record, values + offset, sizeof(record));
            // An offset of -1 means no companion and is accepted. The subtraction cannot wrap,
            // because the record itself has just been found to fit and is larger than a vector.
            for (int32_t companion : {record.scaleOffsetOffset, record.texelSizeOffset, record.hdrOffset})
                if (companion != -1 &&
                    (companion < 0 || size_t(companion) > valueBytes - kVectorBytes || (companion & 3) != 0))
                {
                    MIREL_LOG_ERROR("Shader property sheet: flat form's texture %d has companion offset %d outside "
                                    "its %zu value bytes",
                                    i, companion, valueBytes);
                    return false;
                }
        }

    // The bytes are sound: drop owned storage and view them.
    Clear(false);
    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    // The const_cast only satisfies the array's interface. The setters call MakeOwned before they
    // write, so the source bytes are not changed through these views.
    m_Names.assign_external(const_cast<int32_t*>(names), const_cast<int32_t*>(names) + count);
    m_Offsets.assign_external(const_cast<uint32_t*>(offsets), const_cast<uint32_t*>(offsets) + count);
    m_Flags.assign_external(const_cast<uint8_t*>(flags), const_cast<uint8_t*>(flags) + count);
    m_Values.assign_external(const_cast<uint8_t*>(values), const_cast<uint8_t*>(values) + valueBytes);
    // Taken from the last four bytes as saved, neither recomputed nor compared with the contents.
    std::memcpy(&m_Hash, bytes + size - 4, 4);
    return true;
}

namespace
{
// The common order: no name, built-in, the sheet, the global sheet, missing. findInSheet gives the
// value offset in a sheet (-1 none) and takes the value from it.
template <class T, class FindInSheet, class FromBuiltin>
T Resolve(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id, const T& fallback,
          ShaderPropertySource& source, int32_t* position, FindInSheet findInSheet, FromBuiltin fromBuiltin)
{
    // Set at the start, so that a lookup ending with no name or with a missing property reports
    // -1.
    SetPosition(position, -1);
    // Has to come before the built-in test, which -1 would also pass.
    if (id == -1)
    {
        source = kShaderPropertyNoName;
        return fallback;
    }
    // Built-in ids never reach the sheets. The position reported is then the index in the built-in
    // block, while for a sheet it is a value offset.
    if (IsBuiltinID(id))
    {
        source = kShaderPropertyBuiltin;
        SetPosition(position, BuiltinIndex(id));
        const BuiltinShaderParamValues* block = BuiltinBlock();
        return block != nullptr ? fromBuiltin(*block) : fallback;
    }
    T value = fallback;
    int32_t at;
    // A search that fails leaves the value alone, so the fallback is still in place when the
    // global sheet is tried.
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

// Returns the stored number, so under linear rendering a colour comes out linear here, unlike from
// GetFloat.
float GetShaderFloatProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                             ShaderPropertySource& source, int32_t* position)
{
    return Resolve<float>(
        sheet, global, id, 0.0f, source, position,
        [id](const ShaderPropertySheet& s, float& value) {
            const int32_t at = s.FindProperty(kShaderPropertyFloat, id);
            if (at >= 0)
                value = s.ReadFloatAt(uint32_t(at));
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            // There are no built-in floats as such: the x of a built-in vector is used. A wrong
            // tag or an index past the block gives 0, and the source still says built-in.
            return BuiltinTag(id) == FastPropertyName::kVectorTag && index < kBuiltinVectorBlockCount
                       ? block.vectors[index].x
                       : 0.0f;
        });
}

ShaderVector4 GetShaderVectorProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                      ShaderPropertySource& source, int32_t* position)
{
    return Resolve<ShaderVector4>(
        sheet, global, id, GetDefaultShaderVectorValue(), source, position,
        [id](const ShaderPropertySheet& s, ShaderVector4& value) {
            const int32_t at = s.FindProperty(kShaderPropertyVector, id);
            if (at >= 0)
                value = s.ReadVectorAt(uint32_t(at));
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            // A built-in id that names no vector in the block gives zeros, not the default vector
            // used for missing properties.
            return BuiltinTag(id) == FastPropertyName::kVectorTag && index < kBuiltinVectorBlockCount
                       ? block.vectors[index]
                       : ShaderVector4{0, 0, 0, 0};
        });
}

Matrix4x4f GetShaderMatrixProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                   ShaderPropertySource& source, int32_t* position)
{
    return Resolve<Matrix4x4f>(
        sheet, global, id, Matrix4x4f::Identity(), source, position,
        [id](const ShaderPropertySheet& s, Matrix4x4f& value) {
            const int32_t at = s.FindProperty(kShaderPropertyMatrix, id);
            if (at >= 0)
                value = s.ReadMatrixAt(uint32_t(at));
            return at;
        },
        [id](const BuiltinShaderParamValues& block) {
            const int32_t index = BuiltinIndex(id);
            // The tagged matrices start at an offset inside the block, so only the slots from
            // there on may be indexed; this keeps offset plus index below the slot count.
            constexpr int32_t kSlots =
                BuiltinShaderParamValues::kMatrixSlotCount - BuiltinShaderParamValues::kMatrixSlotOffset;
            return BuiltinTag(id) == FastPropertyName::kMatrixTag && index < kSlots
                       ? block.matrices[BuiltinShaderParamValues::kMatrixSlotOffset + index]
                       : Matrix4x4f::Identity();
        });
}

// Does not use Resolve, because a texture found in a sheet can still be passed over: it must be
// set and have the wanted dimension, or name a built-in fallback that does. The position is -1
// when nothing is found.
TextureId GetShaderTextureProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                   int32_t dimension, ShaderPropertySource& source, int32_t* position)
{
    SetPosition(position, -1);
    if (id == -1)
    {
        source = kShaderPropertyNoName;
        return 0;
    }
    // Fetched up front, since both built-in ids and the fallback textures named by a sheet's
    // records need it.
    const BuiltinShaderParamValues* block = BuiltinBlock();
    // A built-in texture counts when it holds a texture of the wanted dimension.
    const auto builtinTexture = [block, dimension](int32_t builtinId, TextureId& texture) {
        const int32_t index = BuiltinIndex(builtinId);
        if (block == nullptr || BuiltinTag(builtinId) != FastPropertyName::kTextureTag ||
            index >= BuiltinShaderParamValues::kTexEnvCount)
            return false;
        // The first number of an entry is the texture id, with 0 for none, and the second is its
        // dimension.
        const int32_t* entry = block->texEnvs[index];
        if (entry[0] == 0 || (dimension != kAnyDimension && entry[1] != dimension))
            return false;
        texture = TextureId(entry[0]);
        return true;
    };
    TextureId texture = 0;
    if (IsBuiltinID(id))
    {
        source = kShaderPropertyBuiltin;
        SetPosition(position, BuiltinIndex(id));
        // The result can be ignored: on failure the texture stays 0, and the source remains
        // built-in either way.
        builtinTexture(id, texture);
        return texture;
    }
    // Each sheet's own texture, else the built-in fallback its value names, before the next sheet.
    const ShaderPropertySheet* sheets[2] = {sheet, global};
    const ShaderPropertySource kinds[2] = {kShaderPropertyLocal, kShaderPropertyGlobal};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        const int32_t at = sheets[i]->FindProperty(kShaderPropertyTexture, id);
        if (at < 0)
            continue;
        // Asked for 2D (2), a local record with a cubemap (4) and no fallback is skipped and the
        // global sheet is tried. When the fallback is used, the source and position still name the
        // record that led to it.
        const TexturePropertyValue value = sheets[i]->ReadTextureAt(uint32_t(at));
        if (value.textureId != 0 && (dimension == kAnyDimension || value.dimension == dimension))
            texture = TextureId(value.textureId);
        else if (value.defaultTexture == -1 || !IsBuiltinID(value.defaultTexture) ||
                 !builtinTexture(value.defaultTexture, texture))
            continue;
        source = kinds[i];
        SetPosition(position, at);
        return texture;
    }
    // The built-in default texture of the dimension; none until the built-in textures exist.
    source = kShaderPropertyMissing;
    return 0;
}

int32_t GetShaderBufferProperty(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global, int32_t id,
                                ShaderPropertySource& source, int32_t* position)
{
    // With a device present a built-in id gives 0, since the block is not consulted for buffers.
    return Resolve<int32_t>(
        sheet, global, id, GetDefaultShaderBufferValue(), source, position,
        [id](const ShaderPropertySheet& s, int32_t& value) {
            // Only a property that holds a buffer answers; an empty one leaves the next sheet's.
            const int32_t at = s.FindProperty(kShaderPropertyBuffer, id);
            // Returning -1 for an empty handle makes Resolve treat the property as absent, so an
            // empty local buffer does not hide a global one.
            if (at < 0 || s.ReadBufferAt(uint32_t(at)) == 0)
                return -1;
            value = s.ReadBufferAt(uint32_t(at));
            return at;
        },
        [](const BuiltinShaderParamValues&) { return 0; });
}
