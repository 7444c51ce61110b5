/*
 * Checks how described shader programs become the binary blob the runtime loads. The path runs
 * from a JSON record through EncodeSubProgramRecord to bytes, through BuildSubProgramBlob to an
 * indexed blob, and through BakeSubPrograms to compressed data. Bytes are compared with ones
 * written out by hand and are also read back with the runtime's own functions, so both sides of
 * the format have to agree. Malformed records must end in a ContentError that names the record and
 * the key.
 */
#include "Tools/ContentBuilder/ShaderBaker.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{
using BinaryRecordWriting::Bytes;

// A minimal program that the type 5 check accepts: it has both a vertex and a fragment block.
constexpr const char* kGlsl = "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n";

ContentJson Json(const std::string& text)
{
    return ContentJson::parse(text);
}

// Encodes one record given as JSON text and returns the refusal's message, or "(accepted)" if
// there was none. The context passed in is the prefix the refusal test expects in front of each
// message.
std::string RefusalOf(const std::string& record)
{
    try
    {
        EncodeSubProgramRecord(Json(record), "shaders.json: object 'S': program 0");
    }
    catch (const ContentError& e)
    {
        return e.message;
    }
    return "(accepted)";
}

// The reader hands back a raw pointer that the caller owns. It has to go through
// DestroyParserSubProgram, so the unique_ptr gets this in place of a plain delete.
struct ParserSubProgramDeleter
{
    void operator()(Corvan::ParserSubProgram* p) const { Corvan::DestroyParserSubProgram(p); }
};
using ReadRecord = std::unique_ptr<Corvan::ParserSubProgram, ParserSubProgramDeleter>;

// Gives null when the reader refuses the bytes, so callers check the result before using it.
ReadRecord Read(const std::vector<uint8_t>& record)
{
    return ReadRecord(ReadBinarySubProgram(record.data(), record.size()));
}
} // namespace

// Every item of the record, checked twice: byte for byte against the format written out by hand,
// and through the shader builder's own reader.
TEST(ShaderBaker, EncodesEveryItemOfARecordAsTheReaderTakesIt)
{
    // Leaves out some optional keys on purpose, such as the size of "$Globals", the columns of
    // _Proj and the sampler of _Cube, so that the expected bytes below also pin their defaults.
    const ContentJson described = Json(R"({
        "type": 5, "keywords": ["FOG_LINEAR", "BAKE_K2"], "code": ["#ifdef VERTEX", "v", "#endif",
        "#ifdef FRAGMENT", "f", "#endif"], "sourceChannels": 64, "bindings": [[0, 0], [3, 27]],
        "parameterGroups": [
            {"name": "$Globals", "parameters": [
                {"name": "_Color", "type": "float", "columns": 4, "index": 16},
                {"name": "_Proj", "type": "half", "rows": 4, "matrix": true, "index": 32}]},
            {"name": "PerDraw", "size": 20, "parameters": [{"name": "_Fade", "type": "int", "columns": 1}]}],
        "resources": [
            {"name": "_MainTex", "kind": "texture", "index": 1, "dimension": 2, "sampler": 3},
            {"name": "_Cube", "kind": "texture", "index": 2, "dimension": 4},
            {"name": "PerDraw", "kind": "constantBuffer", "index": 5},
            {"name": "_Data", "kind": "buffer", "index": 7}]})");
    const std::vector<uint8_t> encoded = EncodeSubProgramRecord(described, "here");

    // An array of code lines is joined with a newline after each one, the last included.
    const std::string code = "#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n";
    Bytes expected;
    // Lists and groups are written as a count followed by their items: here 2 and the two
    // keywords, then the code as a single text.
    expected.Header(5).Word(2).Text("FOG_LINEAR").Text("BAKE_K2").Text(code);
    // The source channels 64, then two bindings as pairs of source and target: 0 to 0 and 3 to 27.
    expected.Word(64).Word(2).Word(0).Word(0).Word(3).Word(27);
    expected.Word(2).Text("$Globals").Word(0).Word(2);
    // After the name come the type, rows, columns, matrix flag, a zero and the index. Types are
    // numbered in the order float, int, bool, half, short, so float is 0; rows were not given and
    // default to 1.
    expected.Text("_Color").Word(0).Word(1).Word(4).Word(0).Word(0).Word(16);
    // half is type 3, and the columns that were not given default to 4.
    expected.Text("_Proj").Word(3).Word(4).Word(4).Word(1).Word(0).Word(32);
    expected.Text("PerDraw").Word(20).Word(1).Text("_Fade").Word(1).Word(1).Word(1).Word(0).Word(0).Word(0);
    // For a texture the last word packs two values: the dimension in the low byte and the sampler
    // above it. Dimension 2 with sampler 3 gives 2 + 3 * 256 = 770.
    expected.Word(4).Text("_MainTex").Word(0).Word(1).Word(2 | (3 << 8));
    // Without a sampler the value is -1, which sets all 24 upper bits; with dimension 4 the word
    // is 0xFFFFFF04.
    expected.Text("_Cube").Word(0).Word(2).Word(0xFFFFFF00u | 4);
    expected.Text("PerDraw").Word(1).Word(5).Word(0).Text("_Data").Word(2).Word(7).Word(0);
    EXPECT_EQ(encoded, expected.data);

    ReadRecord read = Read(encoded);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->gpuProgramType, 5);
    EXPECT_EQ(std::string(read->code.begin(), read->code.end()), code);
    EXPECT_TRUE(read->keywords.IsEnabled(GetOrCreateShaderKeyword("FOG_LINEAR")));
    EXPECT_TRUE(read->keywords.IsEnabled(GetOrCreateShaderKeyword("BAKE_K2")));
    EXPECT_EQ(read->channels.targetMask, (1u << 0) | (1u << 27));
    // The mask joins the channels used by bindings with those listed in sourceChannels: 1 + 8 + 64
    // = 73.
    EXPECT_EQ(read->channels.sourceMask, (1u << 0) | (1u << 3) | 64u);
    EXPECT_EQ(read->channels.source[27], 3);
    // Parameters of "$Globals" end up in the program's own lists, split into vectors and matrices.
    // Only the PerDraw group becomes a constant buffer, which is why there is one buffer for two
    // groups.
    ASSERT_EQ(read->vectorParams.size(), 1u);
    EXPECT_EQ(read->vectorParams[0].name, core::string("_Color"));
    EXPECT_EQ(read->vectorParams[0].index, 16);
    ASSERT_EQ(read->matrixParams.size(), 1u);
    EXPECT_EQ(read->matrixParams[0].type, 3);
    EXPECT_EQ(read->matrixParams[0].rows, 4);
    ASSERT_EQ(read->constantBuffers.size(), 1u);
    EXPECT_EQ(read->constantBuffers[0].size, 20);
    ASSERT_EQ(read->constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(read->constantBuffers[0].vectorParams[0].columns, 1);
    ASSERT_EQ(read->textureParams.size(), 2u);
    EXPECT_EQ(read->textureParams[0].samplerIndex, 3);
    // The 24 set bits come back as -1, not as a large sampler number.
    EXPECT_EQ(read->textureParams[1].samplerIndex, -1);
    EXPECT_EQ(read->textureParams[1].dimension, 4);
    ASSERT_EQ(read->constantBufferBindings.size(), 1u);
    EXPECT_EQ(read->constantBufferBindings[0].index, 5);
    ASSERT_EQ(read->bufferBindings.size(), 1u);
    EXPECT_EQ(read->bufferBindings[0].name, core::string("_Data"));
}

// Texts pad to a multiple of 4 whatever their length; an empty record is the header and five
// zero counts.
TEST(ShaderBaker, PadsTextsAndWritesEmptyItemsAsZeroCounts)
{
    // Lengths 0 to 4 cover each remainder of a division by 4, along with the empty text and an
    // exact fit. Type 9 is used because it is not held to the stage blocks that type 5 needs.
    for (const char* code : {"", "a", "ab", "abc", "abcd"})
    {
        ContentJson described = ContentJson::object();
        described["type"] = 9;
        described["code"] = code;
        const std::vector<uint8_t> encoded = EncodeSubProgramRecord(described, "here");
        Bytes expected;
        // The zeros are, in order, the keyword count, then after the code the source channels and
        // the counts of bindings, parameter groups and resources.
        expected.Header(9).Word(0).Text(code).Word(0).Word(0).Word(0).Word(0);
        EXPECT_EQ(encoded, expected.data) << code;
        EXPECT_EQ(encoded.size() % 4, 0u) << code;
        EXPECT_NE(Read(encoded), nullptr) << code;
    }
}

// Whatever the reader would refuse, or the device could never compile, the baker refuses first,
// naming the record and key.
TEST(ShaderBaker, RefusesRecordsNamingTheKeyAtFault)
{
    struct Case
    {
        std::string record;
        std::string message;
    };
    // dump() turns the program into a quoted JSON text with its newlines escaped, ready to be put
    // into a record by concatenation.
    const std::string glsl = ContentJson(kGlsl).dump();
    // Several cases sit just past a limit. 4294967296 is 2^32 and would become 0 if cut to 32
    // bits. Binding target 28 follows 27, which the encoding test uses. Dimension 256 does not fit
    // the low byte of the packed word, and sampler 16777215 is 24 set bits, the pattern that
    // already stands for -1.
    const Case cases[] = {
        {R"({"code": "x"})", "'type': is missing"},
        {R"({"type": 5, "code": "#ifdef VERTEX\nv\n#endif\n"})", "a GLSL program needs its '#ifdef FRAGMENT' block"},
        {R"({"type": 5})", "a GLSL program needs its '#ifdef VERTEX' block"},
        {R"({"type": 23, "code": "void main() {}"})", "a Metal program's source could not be read"},
        {R"({"type": 24, "code": "#pragma function xlatMtlMain vertex\nvoid main() {}\n"})",
         "a Metal program needs its 'xlatMtlMain' fragment section"},
        {R"({"type": 4294967296})", "'type': must be an integer from -2147483648 to 2147483647"},
        {R"({"type": 1, "colour": 1})", "unknown key 'colour'"},
        {R"({"type": 1, "code": [1]})", "'code': must be a text or an array of lines"},
        {R"({"type": 1, "keywords": [""]})", "'keywords[0]': must be a keyword name"},
        {R"({"type": 1, "keywords": "A"})", "'keywords': must be an array"},
        {R"({"type": 1, "bindings": [[0, 28]]})", "'bindings[0]': must be [source, target]"},
        {R"({"type": 1, "bindings": [[32, 0]]})", "'bindings[0]': must be [source, target]"},
        {R"({"type": 1, "bindings": [[-1, 0]]})", "'bindings[0]': must be [source, target]"},
        {R"({"type": 1, "sourceChannels": -1})", "'sourceChannels': must be an integer from 0 to 4294967295"},
        {R"({"type": 1, "parameterGroups": [{"size": -4}]})", "'parameterGroups[0].size': must be an integer"},
        {R"({"type": 1, "parameterGroups": [{"parameters": [{"name": "a", "type": "double"}]}]})",
         "'parameterGroups[0].parameters[0].type': 'double' is none of float, int, bool, half, short"},
        {R"({"type": 1, "parameterGroups": [{"parameters": [{"name": "a", "type": "float", "rows": 5}]}]})",
         "'parameterGroups[0].parameters[0].rows': must be an integer from 1 to 4"},
        {R"({"type": 1, "parameterGroups": [{"parameters": [{"type": "float"}]}]})",
         "'parameterGroups[0].parameters[0].name': is missing"},
        {R"({"type": 1, "parameterGroups": [{"parameters": [{"name": "a", "type": "int", "matrix": 1}]}]})",
         "'parameterGroups[0].parameters[0].matrix': must be true or false"},
        {R"({"type": 1, "resources": [{"name": "t", "kind": "sampler"}]})",
         "'resources[0].kind': 'sampler' is none of texture, constantBuffer, buffer"},
        {R"({"type": 1, "resources": [{"name": "t", "kind": "texture", "sampler": 16777215}]})",
         "'resources[0].sampler': must be an integer from -1 to 16777214"},
        {R"({"type": 1, "resources": [{"name": "t", "kind": "texture", "dimension": 256}]})",
         "'resources[0].dimension': must be an integer from 0 to 255"},
        {R"({"type": 1, "resources": [{"name": "b", "kind": "buffer", "dimension": 2}]})",
         "'resources[0]': only a texture has a 'dimension' and a 'sampler'"},
    };
    for (const Case& c : cases)
    {
        const std::string message = RefusalOf(c.record);
        // The message has to begin with the context, while the key and reason may stand anywhere
        // after it.
        EXPECT_EQ(message.rfind("shaders.json: object 'S': program 0: ", 0), 0u) << c.record << "\n" << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.record << "\n" << message;
    }
    // Counterparts to the refused type 5 and type 23 cases: with their required sections in place
    // the same types are accepted, so the refusals above are not caused by the type itself.
    EXPECT_EQ(RefusalOf(R"({"type": 5, "code": )" + glsl + "}"), "(accepted)");
    EXPECT_EQ(RefusalOf(R"({"type": 23, "code": "#pragma function xlatMtlMain vertex\nvoid main() {}\n"})"),
              "(accepted)");
}

// The index leads the blob; each entry finds its own record, and one past the count none.
TEST(ShaderBaker, IndexesTheRecordsInOrder)
{
    // Different types and lengths, so that an entry pointing at the wrong record, or giving the
    // wrong length, shows up.
    const std::vector<std::vector<uint8_t>> records = {
        EncodeSubProgramRecord(Json(R"({"type": 9, "code": "first"})"), "here"),
        EncodeSubProgramRecord(Json(R"({"type": 3, "code": "second, longer"})"), "here"),
    };
    const std::vector<uint8_t> blob = BuildSubProgramBlob(records, "here");
    // A count of 4 bytes, then 8 bytes of index for each of the two records, then the records
    // themselves without gaps.
    ASSERT_EQ(blob.size(), 4 + 16 + records[0].size() + records[1].size());
    for (int32_t i = 0; i < 2; ++i)
    {
        const uint8_t* record = nullptr;
        size_t length = 0;
        ASSERT_TRUE(FindBinarySubProgram(blob.data(), blob.size(), i, record, length)) << i;
        EXPECT_EQ(std::vector<uint8_t>(record, record + length), records[size_t(i)]) << i;
        EXPECT_EQ(PeekBinaryProgramType(record, length), i == 0 ? 9 : 3);
    }
    const uint8_t* record = nullptr;
    size_t length = 0;
    // With two records the valid indices are 0 and 1, so 2 is the first one that must fail.
    EXPECT_FALSE(FindBinarySubProgram(blob.data(), blob.size(), 2, record, length));

    const std::vector<uint8_t> none = BuildSubProgramBlob({}, "here");
    // With no records the blob is just its count, four zero bytes.
    EXPECT_EQ(none, std::vector<uint8_t>(4, 0));
}

// The stored bytes decompress, with the engine's LZ4 decoder of the shader blob's kind, to exactly
// decompressedSize bytes of the blob; no records store nothing.
TEST(ShaderBaker, CompressesTheBlobWithItsDecompressedSize)
{
    const BakedSubPrograms baked = BakeSubPrograms(
        Json(std::string(R"([{"type": 5, "code": )") + ContentJson(kGlsl).dump() + R"(}, {"type": 5, "code": )" +
             ContentJson(kGlsl).dump() + "}]"),
        "here");
    // Rebuilds the same two records without compression, as the reference for the size and the
    // decompressed content.
    const std::vector<uint8_t> blob = BuildSubProgramBlob(
        {EncodeSubProgramRecord(Json(std::string(R"({"type": 5, "code": )") + ContentJson(kGlsl).dump() + "}"),
                                "here"),
         EncodeSubProgramRecord(Json(std::string(R"({"type": 5, "code": )") + ContentJson(kGlsl).dump() + "}"),
                                "here")},
        "here");
    ASSERT_EQ(baked.decompressedSize, blob.size());
    // Two equal records: LZ4 finds the repeat.
    EXPECT_LT(baked.compressed.size(), blob.size());

    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemDefault);
    ASSERT_NE(decompressor, nullptr);
    // Has 16 bytes more room than needed, so a stream that unpacks to more than the blob shows up
    // in the produced size instead of being cut off at the buffer's end.
    std::vector<uint8_t> out(blob.size() + 16, 0xCD);
    // Both sizes go in as what is available and come out as what was used, so they are set before
    // the call and checked after it.
    uint64_t consumed = baked.compressed.size();
    uint64_t produced = out.size();
    EXPECT_TRUE(decompressor->Decompress(baked.compressed.data(), &consumed, out.data(), &produced));
    MIREL_DELETE(decompressor, kMemDefault);
    // The whole stored stream belongs to the blob; leftover bytes would mean that the stored size
    // is wrong.
    EXPECT_EQ(consumed, baked.compressed.size());
    ASSERT_EQ(produced, blob.size());
    // Drops the spare bytes, as comparing vectors also compares their lengths.
    out.resize(size_t(produced));
    EXPECT_EQ(out, blob);

    // Baking nothing skips even the four-byte count that BuildSubProgramBlob writes for an empty
    // list.
    const BakedSubPrograms empty = BakeSubPrograms(ContentJson::array(), "here");
    EXPECT_EQ(empty.decompressedSize, 0u);
    EXPECT_TRUE(empty.compressed.empty());
    // The programs have to come as an array; a single record object in its place raises
    // ContentError.
    EXPECT_THROW(BakeSubPrograms(Json(R"({"type": 5})"), "here"), ContentError);
}
