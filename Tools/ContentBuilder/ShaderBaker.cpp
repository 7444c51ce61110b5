/*
 * Turns JSON descriptions of compiled shader programs into one compressed blob. BakeSubPrograms
 * drives the whole path: it encodes each description with a fresh RecordEncoder, lays the records
 * end to end behind an index of offsets and lengths, and compresses the result as a single LZ4
 * block. The encoder validates while it writes, and a violation ends the bake through Fail with a
 * message that names the place in the JSON. The order of the write calls is the binary layout
 * itself, so moving one changes the format for the reader.
 */
#include "Tools/ContentBuilder/ShaderBaker.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Platform/Metal/MetalShaderSource.h"
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <limits>
#include <memory>

namespace
{
constexpr int64_t kGLSLProgramType = 5;
// Metal programs: the vertex (23) and fragment (24) stage, each in the Metal device's shader dialect.
constexpr int64_t kMetalVertexProgramType = 23;
constexpr int64_t kMetalFragmentProgramType = 24;
// The vertex input targets a record can bind, and the source mask's bits.
constexpr int64_t kBindingTargetCount = 28;
constexpr int64_t kBindingSourceCount = 32;
// A texture resource's extra word: the dimension in the low byte, the sampler index above it; a
// word from 0xFFFFFF00 on means no sampler.
constexpr int64_t kMaxSamplerIndex = 0xFFFFFE;
constexpr uint32_t kNoSamplerBits = 0xFFFFFF00u;

// A name accepted in the JSON and the number written to the record in its place.
struct NamedValue
{
    const char* name;
    int32_t value;
};
// The numbers go into the record as they stand, so they are part of the stored format. Resources
// also tests for kind 0 directly, so "texture" has to keep that value.
constexpr NamedValue kParameterTypes[] = {{"float", 0}, {"int", 1}, {"bool", 2}, {"half", 3}, {"short", 4}};
constexpr NamedValue kResourceKinds[] = {{"texture", 0}, {"constantBuffer", 1}, {"buffer", 2}};

// Builds the bytes of one record. The reading helpers check a key and return its value, the
// writing helpers append to m_Bytes, and Encode calls both in the record's order. One instance
// serves one record, since Encode moves the bytes out.
class RecordEncoder
{
public:
    explicit RecordEncoder(std::string where) : m_Where(std::move(where)) {}

    [[noreturn]] void FailAt(const std::string& key, const std::string& message) const
    {
        // With a where of "a: program 3" and the key "bindings[1]" the message begins "a: program
        // 3: 'bindings[1]': ". An empty key, meaning the record as a whole, leaves the quoted part
        // out.
        Fail(m_Where + (key.empty() ? "" : ": '" + key + "'") + ": " + message);
    }

    // Refuses anything but an object, and any key outside the allowed list. Since most keys are
    // optional, a misspelled one would otherwise go unnoticed and its default would be stored.
    void Keys(const ContentJson& json, std::initializer_list<const char*> allowed, const std::string& at) const
    {
        if (!json.is_object())
            FailAt(at, "must be an object");
        for (const auto& entry : json.items())
        {
            bool known = false;
            std::string list;
            for (const char* key : allowed)
            {
                known = known || entry.key() == key;
                list += (list.empty() ? "" : ", ") + std::string(key);
            }
            if (!known)
                FailAt(at, "unknown key '" + entry.key() + "' (known keys: " + list + ")");
        }
    }

    // An integer in [low, high]; absent: fallback.
    int64_t Integer(const ContentJson& json, const char* key, const std::string& at, int64_t low, int64_t high,
                    int64_t fallback) const
    {
        if (!json.contains(key))
            return fallback;
        const ContentJson& value = json[key];
        const std::string path = at.empty() ? key : at + "." + key;
        // The unsigned comparison comes first because a value above the int64 range would turn
        // negative in get<int64_t>. It casts high to unsigned, so high must not be negative.
        if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(high)) ||
            value.get<int64_t>() < low || value.get<int64_t>() > high)
            FailAt(path, "must be an integer from " + std::to_string(low) + " to " + std::to_string(high));
        return value.get<int64_t>();
    }

    // Unlike Integer this has no fallback: a missing key is an error. Callers with an optional
    // text test for the key first, as ParameterGroups does for a group's name.
    std::string String(const ContentJson& json, const char* key, const std::string& at) const
    {
        const std::string path = at.empty() ? key : at + "." + key;
        if (!json.contains(key))
            FailAt(path, "is missing");
        if (!json[key].is_string())
            FailAt(path, "must be a string");
        return json[key].get<std::string>();
    }

    // Null stands for an absent key, which callers write as a count of 0. The key doubles as the
    // message path, so this suits keys at the top level of the record only.
    const ContentJson* Array(const ContentJson& json, const char* key) const
    {
        if (!json.contains(key))
            return nullptr;
        if (!json[key].is_array())
            FailAt(key, "must be an array");
        return &json[key];
    }

    // Looks the key's text up in the table and returns its number. The names passed over are
    // collected on the way, so a failed lookup can list every accepted one.
    int32_t Named(const ContentJson& json, const char* key, const std::string& at, const NamedValue* table,
                  size_t count) const
    {
        const std::string name = String(json, key, at);
        std::string list;
        for (size_t i = 0; i < count; ++i)
        {
            if (name == table[i].name)
                return table[i].value;
            list += (list.empty() ? "" : ", ") + std::string(table[i].name);
        }
        FailAt(at + "." + key, "'" + name + "' is none of " + list);
    }

    // Appends the value low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
    // 01.
    void Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(value >> (8 * i)));
    }
    // Keeps the low 32 bits in two's complement, so -1 is stored as FF FF FF FF. The range has to
    // be checked before the call, as Integer does with its bounds.
    void Int(int64_t value) { Word(uint32_t(int32_t(value))); }
    void Count(size_t count, const std::string& at)
    {
        if (count > std::numeric_limits<uint32_t>::max())
            FailAt(at, "holds more entries than a record can count");
        Word(uint32_t(count));
    }
    // A length, the bytes, then zeros to the next multiple of 4.
    void Text(const std::string& text, const std::string& at)
    {
        // The 3 held back leave room for the padding, so the padded length still fits in 32 bits.
        if (text.size() > std::numeric_limits<uint32_t>::max() - 3u)
            FailAt(at, "is longer than a record can hold");
        Word(uint32_t(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        // Five characters take 4 bytes of length, 5 of text and 3 zeros. The padding is counted
        // from the start of m_Bytes, which works because every other write is a whole word.
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }

    std::vector<uint8_t> Encode(const ContentJson& record);

private:
    std::string Code(const ContentJson& record) const;
    void Bindings(const ContentJson& record);
    void ParameterGroups(const ContentJson& record);
    void Resources(const ContentJson& record);

    // The prefix of every message, naming the shader and the program.
    std::string m_Where;
    std::vector<uint8_t> m_Bytes;
};

// Joins an array of lines with a newline after each, the last included: ["a", "b"] gives "a\nb\n".
// A single text is taken unchanged, and a missing key gives an empty text.
std::string RecordEncoder::Code(const ContentJson& record) const
{
    if (!record.contains("code"))
        return std::string();
    const ContentJson& code = record["code"];
    if (code.is_string())
        return code.get<std::string>();
    if (!code.is_array())
        FailAt("code", "must be a text or an array of lines");
    std::string text;
    for (const ContentJson& line : code)
    {
        if (!line.is_string())
            FailAt("code", "must be a text or an array of lines");
        text += line.get<std::string>();
        text += '\n';
    }
    return text;
}

void RecordEncoder::Bindings(const ContentJson& record)
{
    // Written even when there are no bindings, since the mask and the count have fixed places in
    // the record.
    Word(uint32_t(Integer(record, "sourceChannels", "", 0, std::numeric_limits<uint32_t>::max(), 0)));
    const ContentJson* bindings = Array(record, "bindings");
    Count(bindings != nullptr ? bindings->size() : 0, "bindings");
    if (bindings == nullptr)
        return;
    for (size_t i = 0; i < bindings->size(); ++i)
    {
        const ContentJson& binding = (*bindings)[i];
        const std::string at = "bindings[" + std::to_string(i) + "]";
        // The type test has to come first: get on a text or an array would throw the JSON
        // library's own error, without the path of the binding.
        const auto inRange = [](const ContentJson& value, int64_t count) {
            return value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() < count;
        };
        if (!binding.is_array() || binding.size() != 2 || !inRange(binding[0], kBindingSourceCount) ||
            !inRange(binding[1], kBindingTargetCount))
            FailAt(at, "must be [source, target] with a source below " + std::to_string(kBindingSourceCount) +
                           " and a target below " + std::to_string(kBindingTargetCount));
        Word(binding[0].get<uint32_t>());
        Word(binding[1].get<uint32_t>());
    }
}

void RecordEncoder::ParameterGroups(const ContentJson& record)
{
    const ContentJson* groups = Array(record, "parameterGroups");
    // The count is written for a missing array too; without that 0 the reader would take the
    // resource count for it.
    Count(groups != nullptr ? groups->size() : 0, "parameterGroups");
    if (groups == nullptr)
        return;
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
    for (size_t g = 0; g < groups->size(); ++g)
    {
        const ContentJson& group = (*groups)[g];
        const std::string at = "parameterGroups[" + std::to_string(g) + "]";
        Keys(group, {"name", "size", "parameters"}, at);
        Text(group.contains("name") ? String(group, "name", at) : std::string(), at + ".name");
        Int(Integer(group, "size", at, 0, kIntMax, 0));
        // A named empty array gives the reference below something that outlives it. The contains
        // test is needed because reading a missing key of a const JSON object with [] is
        // undefined.
        const ContentJson empty = ContentJson::array();
        const ContentJson& parameters = group.contains("parameters") ? group["parameters"] : empty;
        if (!parameters.is_array())
            FailAt(at + ".parameters", "must be an array");
        Count(parameters.size(), at + ".parameters");
        for (size_t p = 0; p < parameters.size(); ++p)
        {
            const ContentJson& parameter = parameters[p];
            const std::string parameterAt = at + ".parameters[" + std::to_string(p) + "]";
            Keys(parameter, {"name", "type", "rows", "columns", "matrix", "index"}, parameterAt);
            // Checked ahead of the value call further down, which would throw the JSON library's
            // type error for a non-boolean instead of one naming the parameter.
            if (parameter.contains("matrix") && !parameter["matrix"].is_boolean())
                FailAt(parameterAt + ".matrix", "must be true or false");
            Text(String(parameter, "name", parameterAt), parameterAt + ".name");
            Int(Named(parameter, "type", parameterAt, kParameterTypes, std::size(kParameterTypes)));
            // A parameter without rows and columns is 1 by 4, a single four-component vector.
            Int(Integer(parameter, "rows", parameterAt, 1, 4, 1));
            Int(Integer(parameter, "columns", parameterAt, 1, 4, 4));
            Int(parameter.value("matrix", false) ? 1 : 0);
            // A constant word that no JSON key sets. It holds its place between the matrix flag
            // and the index, and without it the index would be read from the wrong position.
            Int(0);
            Int(Integer(parameter, "index", parameterAt, kIntMin, kIntMax, 0));
        }
    }
}

void RecordEncoder::Resources(const ContentJson& record)
{
    const ContentJson* resources = Array(record, "resources");
    Count(resources != nullptr ? resources->size() : 0, "resources");
    if (resources == nullptr)
        return;
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < resources->size(); ++i)
    {
        const ContentJson& resource = (*resources)[i];
        const std::string at = "resources[" + std::to_string(i) + "]";
        Keys(resource, {"name", "kind", "index", "dimension", "sampler"}, at);
        const int32_t kind = Named(resource, "kind", at, kResourceKinds, std::size(kResourceKinds));
        // The extra word of the other kinds is stored as 0, so these keys are refused there rather
        // than silently dropped.
        if (kind != 0 && (resource.contains("dimension") || resource.contains("sampler")))
            FailAt(at, "only a texture has a 'dimension' and a 'sampler'");
        Text(String(resource, "name", at), at + ".name");
        Int(kind);
        Int(Integer(resource, "index", at, kIntMin, kIntMax, 0));
        uint32_t extra = 0;
        if (kind == 0)
        {
            const uint32_t dimension = uint32_t(Integer(resource, "dimension", at, 0, 0xFF, 2));
            const int64_t sampler = Integer(resource, "sampler", at, -1, kMaxSamplerIndex, -1);
            // Dimension 2 with sampler 3 gives 0x00000302, and without a sampler 0xFFFFFF02. The
            // largest sampler allowed, 0xFFFFFE, shifts to 0xFFFFFE00 and so stays below the range
            // that means none.
            extra = dimension | (sampler < 0 ? kNoSamplerBits : uint32_t(sampler) << 8);
        }
        Word(extra);
    }
}

// Writes the header, keywords, code, bindings, parameter groups and resources, in that order. The
// order of the keys in the JSON has no influence. The encoder's bytes are moved out at the end, so
// a second call on the same instance is not meant.
std::vector<uint8_t> RecordEncoder::Encode(const ContentJson& record)
{
    Keys(record, {"type", "keywords", "code", "sourceChannels", "bindings", "parameterGroups", "resources"}, "");
    // Integer would quietly return its fallback of 0 for a missing type, so presence is tested on
    // its own.
    if (!record.contains("type"))
        FailAt("type", "is missing");
    const int64_t type =
        Integer(record, "type", "", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0);
    Word(kBinarySubProgramMagic);
    Int(type);
    // Three words that are 0 in every record; no key of the description fills them.
    for (int i = 0; i < 3; ++i)
        Word(0);

    const ContentJson* keywords = Array(record, "keywords");
    Count(keywords != nullptr ? keywords->size() : 0, "keywords");
    if (keywords != nullptr)
    {
        for (size_t i = 0; i < keywords->size(); ++i)
        {
            const ContentJson& keyword = (*keywords)[i];
            const std::string at = "keywords[" + std::to_string(i) + "]";
            if (!keyword.is_string() || keyword.get<std::string>().empty())
                FailAt(at, "must be a keyword name");
            Text(keyword.get<std::string>(), at);
        }
    }

    const std::string code = Code(record);
    // The OpenGL ES device compiles each stage from its block; a program without both would
    // reach the player only to fail there.
    if (type == kGLSLProgramType)
    {
        for (const char* stage : {"VERTEX", "FRAGMENT"})
        {
            // A block holding nothing but white space counts as missing. A GLSL record without any
            // code ends here too, as its text is empty.
            if (ExtractShaderBlock(stage, code, nullptr).find_first_not_of(" \t\r\n") == std::string::npos)
                FailAt("code", std::string("a GLSL program needs its '#ifdef ") + stage + "' block");
        }
    }
    // The Metal device takes its stage's entry point from the source; a source it cannot read, or
    // one without that entry point, would fail there the same way.
    if (type == kMetalVertexProgramType || type == kMetalFragmentProgramType)
    {
        std::vector<MirelMetal::ShaderSection> sections;
        std::string error;
        if (!MirelMetal::ReadShaderSource(code, &sections, &error))
            FailAt("code", "a Metal program's source could not be read: " + error);
        const MirelMetal::ShaderStage stage =
            type == kMetalVertexProgramType ? MirelMetal::ShaderStage::kVertex : MirelMetal::ShaderStage::kFragment;
        bool found = false;
        // Name and stage must match in the same section: a source whose xlatMtlMain is a fragment
        // function does not satisfy a vertex program of type 23.
        for (const MirelMetal::ShaderSection& section : sections)
            found = found || (section.function == "xlatMtlMain" && section.stage == stage);
        if (!found)
            FailAt("code", std::string("a Metal program needs its 'xlatMtlMain' ") +
                               MirelMetal::ShaderStageName(stage) + " section");
    }
    Text(code, "code");
    Bindings(record);
    ParameterGroups(record);
    Resources(record);
    return std::move(m_Bytes);
}
} // namespace

std::vector<uint8_t> EncodeSubProgramRecord(const ContentJson& record, const std::string& where)
{
    RecordEncoder encoder(where);
    return encoder.Encode(record);
}

// Two records of 40 and 60 bytes give a 20-byte index, 4 for the count and 8 for each record.
// Their offsets are then 20 and 60, and the blob is 120 bytes long.
std::vector<uint8_t> BuildSubProgramBlob(const std::vector<std::vector<uint8_t>>& records, const std::string& where)
{
    // The index's offsets and lengths are u32 from the blob's start: everything must lie below 4 GiB.
    uint64_t total = 4 + 8 * uint64_t(records.size());
    for (const std::vector<uint8_t>& record : records)
        total += record.size();
    // This one test covers the count, every offset and every length, as none of them exceeds the
    // total. The word lambda below can therefore drop the upper 32 bits without loss.
    if (total > std::numeric_limits<uint32_t>::max())
        Fail(where + ": the sub-programs take more than the blob's 32-bit offsets reach");
    std::vector<uint8_t> blob;
    blob.reserve(size_t(total));
    const auto word = [&blob](uint64_t value) {
        for (int i = 0; i < 4; ++i)
            blob.push_back(uint8_t(value >> (8 * i)));
    };
    word(records.size());
    uint64_t offset = 4 + 8 * uint64_t(records.size());
    for (const std::vector<uint8_t>& record : records)
    {
        word(offset);
        word(record.size());
        offset += record.size();
    }
    for (const std::vector<uint8_t>& record : records)
        blob.insert(blob.end(), record.begin(), record.end());
    return blob;
}

BakedSubPrograms CompressSubProgramBlob(const std::vector<uint8_t>& blob, const std::string& where)
{
    BakedSubPrograms baked;
    if (blob.empty())
        return baked;
    struct CompressorDeleter
    {
        // Releases the compressor under the same memory label it was created with.
        void operator()(ICompressor* compressor) const { MIREL_DELETE(compressor, kMemDefault); }
    };
    std::unique_ptr<ICompressor, CompressorDeleter> compressor(CreateCompressor(kCompressionLz4, kMemDefault));
    // The size is compared before it is narrowed to 32 bits, so a larger blob is not measured by
    // its truncated size. A bound of 0 then stands for each way this can fail, a missing
    // compressor included.
    const uint32_t bound = blob.size() <= std::numeric_limits<uint32_t>::max() && compressor != nullptr
                               ? compressor->GetMaxCompressedSize(uint32_t(blob.size()))
                               : 0;
    if (bound == 0)
        Fail(where + ": the sub-program blob of " + std::to_string(blob.size()) +
             " bytes is larger than LZ4 compresses in one block");
    baked.compressed.resize(bound);
    // Goes in as the room available and comes back as the bytes written, to which the buffer is
    // cut afterwards.
    uint64_t produced = bound;
    if (!compressor->Compress(blob.data(), blob.size(), baked.compressed.data(), &produced, 0) || produced == 0 ||
        produced > bound)
        Fail(where + ": the sub-program blob could not be compressed");
    baked.compressed.resize(size_t(produced));
    baked.decompressedSize = uint32_t(blob.size());
    return baked;
}

BakedSubPrograms BakeSubPrograms(const ContentJson& records, const std::string& where)
{
    if (!records.is_array())
        Fail(where + ": 'programs' must be an array of sub-program records");
    std::vector<std::vector<uint8_t>> encoded;
    encoded.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        encoded.push_back(EncodeSubProgramRecord(records[i], where + ": program " + std::to_string(i)));
    // Without this return an empty list would still yield a blob, the 4-byte count of 0, and the
    // shader would get a decompressed size of 4 instead of 0.
    if (encoded.empty())
        return BakedSubPrograms();
    return CompressSubProgramBlob(BuildSubProgramBlob(encoded, where), where);
}
