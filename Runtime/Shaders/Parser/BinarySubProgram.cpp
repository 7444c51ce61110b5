/*
 * Finds compiled sub-programs in a shader's binary blob, turns a record into a parser sub-program,
 * and decides which program types and named blocks the current device keeps. FindBinarySubProgram
 * yields the bytes of one record, and ReadBinarySubProgram runs a cursor over them from front to
 * back. A record's sections carry no tags, so the order of the Read functions is the format
 * itself: header, keywords, code, channel bindings, parameter groups, resources. A failed read
 * passes false up through all of them, and the half-built sub-program is destroyed.
 */
#include "Runtime/Shaders/Parser/BinarySubProgram.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstring>
#include <string_view>

namespace
{
uint32_t LoadWord(const uint8_t* at)
{
    // Records are little-endian whatever their alignment inside the blob.
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// An empty word has to be refused, because a search for it succeeds in any name and would keep
// every block. The word may stand anywhere in the name, and case matters.
bool Contains(const char* name, std::string_view word)
{
    return !word.empty() && std::string_view(name).find(word) != std::string_view::npos;
}
} // namespace

const char* ShaderNameForMessages()
{
    const core::string& name = GetCurrentShaderName();
    return name.empty() ? "<unknown shader>" : name.c_str();
}

void LogShaderProgramError(const char* before, const char* after, const Shader* shader)
{
    core::string message = before;
    message += ShaderNameForMessages();
    message += after;
    LogMessage(message.c_str(), 0, "", 0, kLogError, shader != nullptr ? shader->GetInstanceID() : 0, 0, 0);
}

bool FindBinarySubProgram(const uint8_t* blob, size_t blobSize, int32_t index, const uint8_t*& record, size_t& length)
{
    // The negative index is refused before the cast to unsigned below. The output arguments are
    // written only on success.
    if (blob == nullptr || blobSize < 4 || index < 0)
        return false;
    const uint64_t count = LoadWord(blob);
    // 64-bit sums: a count or an offset near 2^32 must not wrap into the blob.
    if (4 + 8 * count > blobSize || uint64_t(index) >= count)
        return false;
    // The table starts after the count word, eight bytes an entry: with a count of 2 it ends at
    // byte 20, and entry 1 starts at byte 12.
    const uint8_t* entry = blob + 4 + 8 * size_t(index);
    const uint64_t offset = LoadWord(entry);
    const uint64_t size = LoadWord(entry + 4);
    // A length of zero gets through here, but both record readers then refuse it as too short.
    if (offset + size > blobSize)
        return false;
    record = blob + offset;
    length = size_t(size);
    return true;
}

// Needs just the first two words, so the type can be tested without building the sub-program. A
// stored type of 0 can't be told from a failure.
int32_t PeekBinaryProgramType(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length < 8 || LoadWord(bytes) != kBinarySubProgramMagic)
        return 0;
    return int32_t(LoadWord(bytes + 4));
}

bool CheckProgramTypeCreatable(int32_t programType, const Shader* shader)
{
    const GpuProgramTypeSupport support = CheckGpuProgramTypeSupport(programType);
    if (support == kGpuProgramTypeSupported)
        return true;
    if (support == kGpuProgramTypeUnknown)
    {
        LogShaderProgramError("Failed to create a shader variant in '",
                              "'. You probably have precompiled shader asset from an old Mirel version.", shader);
    }
    return false;
}

bool SubProgramMatchesRenderer(int32_t renderer, const char* name)
{
    switch (renderer)
    {
    case 0:
        return Contains(name, "opengl");
    case 1:
        return Contains(name, "d3d9");
    case 2:
        return Contains(name, "d3d11");
    case 3:
        return Contains(name, "ps3");
    case 6:
        return Contains(name, "xbox360");
    case 12:
        return Contains(name, "psp2");
    case 13:
        return Contains(name, "ps4");
    case 14:
        return Contains(name, "xboxone");
    case 8:
    case 11:
    case 17:
    {
        const GLESCapabilities& gles = GetGraphicsCaps().gles;
        // Bounded by the array's size as well as the reported count, so a larger count can't run
        // past the tags.
        for (int32_t i = 0; i < gles.shaderApiTagCount && i < GLESCapabilities::kMaxShaderApiTags; ++i)
        {
            if (gles.shaderApiTags[i] == nullptr)
                continue;
            // The detected tags end in a separating space ("gles3 "); the word is what a block
            // names.
            std::string_view word(gles.shaderApiTags[i]);
            // "gles3 " becomes "gles3", which a block name can contain without a trailing space. A
            // tag of nothing but spaces ends up empty and matches no name.
            while (!word.empty() && word.back() == ' ')
                word.remove_suffix(1);
            if (Contains(name, word))
                return true;
        }
        return false;
    }
    default:
        return true;
    }
}

namespace
{
// Reads one record front to back; every read checks what remains first, and the first failed
// check stops the whole record.
class RecordReader
{
public:
    // The reader copies nothing, so the bytes must outlive it. The cursor never passes the end,
    // which keeps the subtraction in Remaining from wrapping.
    RecordReader(const uint8_t* bytes, size_t length) : m_At(bytes), m_End(bytes + length) {}

    size_t Remaining() const { return size_t(m_End - m_At); }

    bool Word(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = LoadWord(m_At);
        m_At += 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        uint32_t word;
        if (!Word(word))
            return false;
        value = int32_t(word);
        return true;
    }
    // A count of items each at least minimumBytes long: more than could fit is refused before
    // anything is made for them.
    bool Count(uint32_t& count, size_t minimumBytes)
    {
        // The count word is consumed first, so Remaining covers the items alone. With 100 bytes
        // left and a minimum of 28, a count of 3 passes (84) and 4 is refused (112). The 64-bit
        // product keeps a huge count from wrapping to a small one.
        return Word(count) && uint64_t(count) * minimumBytes <= Remaining();
    }
    // A length, that many bytes, then the pad to the next multiple of 4; the padded length must
    // fit in what remains.
    bool Bytes(const uint8_t*& data, size_t& size)
    {
        uint32_t length;
        if (!Word(length))
            return false;
        // A length of 5 takes up 8 bytes. In 32 bits a length of 0xFFFFFFFF would round to 0 and
        // pass the check, hence the wider type.
        const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        if (padded > Remaining())
            return false;
        data = m_At;
        // The caller gets the length without the padding, and a pointer into the record itself.
        size = length;
        m_At += padded;
        return true;
    }
    bool Text(core::string& text)
    {
        const uint8_t* data;
        size_t size;
        if (!Bytes(data, size))
            return false;
        text.assign(reinterpret_cast<const char*>(data), size);
        return true;
    }

private:
    const uint8_t* m_At;
    const uint8_t* m_End;
};
} // namespace

namespace
{
// Smallest encodings, for the counts: an empty text is its length word.
constexpr size_t kMinTextBytes = 4;
// These must follow the loops that read the items: a binding is two words, a parameter a name and
// six words (28 bytes), a group a name, size and count (12), a resource a name and three words
// (16). Too large a minimum would refuse good records.
constexpr size_t kMinBindingBytes = 8;
constexpr size_t kMinParameterBytes = kMinTextBytes + 6 * 4;
constexpr size_t kMinGroupBytes = kMinTextBytes + 2 * 4;
constexpr size_t kMinResourceBytes = kMinTextBytes + 3 * 4;

// Value parameters go to the last constant buffer read, the global lists before the first.
void AddVectorParam(Corvan::ParserSubProgram& out, const core::string& name, int32_t type, int32_t index,
                    int32_t columns)
{
    auto& list = out.constantBuffers.empty() ? out.vectorParams : out.constantBuffers.back().vectorParams;
    list.push_back({name, type, index, columns});
}

// Keeps the row count, where AddVectorParam keeps the columns.
void AddMatrixParam(Corvan::ParserSubProgram& out, const core::string& name, int32_t type, int32_t index, int32_t rows)
{
    auto& list = out.constantBuffers.empty() ? out.matrixParams : out.constantBuffers.back().matrixParams;
    list.push_back({name, type, index, rows});
}

bool ReadKeywords(RecordReader& reader, Corvan::ParserSubProgram& out)
{
    uint32_t count;
    if (!reader.Count(count, kMinTextBytes))
        return false;
    core::string name;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!reader.Text(name))
            return false;
        // The record stores keywords by name, so it doesn't depend on the numbering of the running
        // process.
        out.keywords.Enable(GetOrCreateShaderKeyword(name.c_str()));
    }
    return true;
}

bool ReadBindings(RecordReader& reader, Corvan::ParserSubProgram& out)
{
    uint32_t extraSources;
    uint32_t count;
    if (!reader.Word(extraSources) || !reader.Count(count, kMinBindingBytes))
        return false;
    Corvan::ParserChannels& channels = out.channels;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t source;
        int32_t target;
        if (!reader.Int(source) || !reader.Int(target))
            return false;
        // Not checked against the channel rules the text's bindings follow, but a slot or mask bit
        // outside the record's channels is no binding at all.
        if (uint32_t(target) >= uint32_t(Corvan::ParserChannels::kTargetCount) || uint32_t(source) >= 32)
            return false;
        // Source 3 bound to target 1 sets bit 1 of targetMask (0x2) and bit 3 of sourceMask (0x8).
        // The range test above also keeps both shifts below 32.
        channels.source[target] = source;
        channels.targetMask |= 1u << target;
        channels.sourceMask |= 1u << source;
    }
    // These source bits come without a target, so they are added to the mask alone.
    channels.sourceMask |= extraSources;
    return true;
}

bool ReadParameterGroups(RecordReader& reader, Corvan::ParserSubProgram& out)
{
    uint32_t groups;
    if (!reader.Count(groups, kMinGroupBytes))
        return false;
    for (uint32_t group = 0; group < groups; ++group)
    {
        core::string groupName;
        int32_t size;
        uint32_t parameters;
        // The first group's name and size are read and dropped, but they must still be read to
        // reach its parameters. The constant buffer has to be pushed before the parameter loop,
        // since the Add functions pick their list by the last buffer present.
        if (!reader.Text(groupName) || !reader.Int(size) || !reader.Count(parameters, kMinParameterBytes))
            return false;
        // The first group is the global one; every later one is a constant buffer that holds its
        // own parameters.
        if (group > 0)
            out.constantBuffers.push_back({groupName, size, {}, {}});
        for (uint32_t i = 0; i < parameters; ++i)
        {
            core::string name;
            int32_t type, rows, columns, matrix, reserved, index;
            // The order of these reads is the stored order. The reserved word is read just to step
            // over it.
            if (!reader.Text(name) || !reader.Int(type) || !reader.Int(rows) || !reader.Int(columns) ||
                !reader.Int(matrix) || !reader.Int(reserved) || !reader.Int(index))
                return false;
            if (matrix == 0)
                AddVectorParam(out, name, type, index, columns);
            else
                AddMatrixParam(out, name, type, index, rows);
        }
    }
    return true;
}

bool ReadResources(RecordReader& reader, Corvan::ParserSubProgram& out)
{
    uint32_t count;
    if (!reader.Count(count, kMinResourceBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        core::string name;
        int32_t kind, index;
        uint32_t extra;
        // All fields are read before the kind is looked at, so an unknown kind is skipped whole
        // and the next resource still starts at the right byte.
        if (!reader.Text(name) || !reader.Int(kind) || !reader.Int(index) || !reader.Word(extra))
            return false;
        switch (kind)
        {
        case 0:
            // The extra word packs two values: 0x00000302 gives 3 from the upper 24 bits and 2
            // from the low byte. Upper bits that are all ones stand for -1, so 0xFFFFFF02 gives -1
            // and 2, not 16777215.
            out.textureParams.push_back(
                {name, index, extra >= 0xFFFFFF00u ? -1 : int32_t(extra >> 8), int32_t(extra & 0xFF)});
            break;
        case 1:
            out.constantBufferBindings.push_back({name, index});
            break;
        case 2:
            out.bufferBindings.push_back({name, index});
            break;
        default:
            break;
        }
    }
    return true;
}

bool ReadRecord(RecordReader& reader, Corvan::ParserSubProgram& out)
{
    uint32_t magic;
    int32_t type;
    uint32_t reserved;
    if (!reader.Word(magic) || magic != kBinarySubProgramMagic || !reader.Int(type))
        return false;
    out.gpuProgramType = type;
    // Three header words that are not kept. They must be present, or the record counts as
    // truncated.
    for (int i = 0; i < 3; ++i)
    {
        if (!reader.Word(reserved))
            return false;
    }
    const uint8_t* code;
    size_t codeSize;
    if (!ReadKeywords(reader, out) || !reader.Bytes(code, codeSize))
        return false;
    // The code is copied, so the sub-program doesn't depend on the blob once it is read.
    out.code.assign(reinterpret_cast<const char*>(code), reinterpret_cast<const char*>(code) + codeSize);
    // Evaluated left to right, stopping at the first failure. Bytes left over after the resources
    // are ignored.
    return ReadBindings(reader, out) && ReadParameterGroups(reader, out) && ReadResources(reader, out);
}
} // namespace

Corvan::ParserSubProgram* ReadBinarySubProgram(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr)
        return nullptr;
    RecordReader reader(bytes, length);
    auto* subProgram = MIREL_NEW(Corvan::ParserSubProgram, kMemShader);
    if (!ReadRecord(reader, *subProgram))
    {
        // A failure can come after keywords, code or buffers were already stored, so the whole
        // object is destroyed and the caller never sees a partial one.
        Corvan::DestroyParserSubProgram(subProgram);
        return nullptr;
    }
    return subProgram;
}
