#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using BinaryRecordWriting::Bytes;

struct SubProgramDeleter
{
    void operator()(Corvan::ParserSubProgram* p) const { Corvan::DestroyParserSubProgram(p); }
};
using SubProgramPtr = std::unique_ptr<Corvan::ParserSubProgram, SubProgramDeleter>;

SubProgramPtr Read(const std::vector<uint8_t>& bytes)
{
    return SubProgramPtr(ReadBinarySubProgram(bytes.data(), bytes.size()));
}

// One record with an item of every kind: a 3-character keyword (one pad byte), a code of 5 bytes,
// two bindings and an extra source bit, the global group and one constant buffer, and a resource of
// every kind (one unknown).
std::vector<uint8_t> FullRecord()
{
    Bytes b;
    b.Word(kBinarySubProgramMagic).Word(5).Word(1).Word(2).Word(3);
    b.Word(2).Text("FOO").Text("BAR_BAZ");
    b.Text("main(");
    b.Word(1u << 9);
    b.Word(2).Word(0).Word(0).Word(1).Word(2);
    b.Word(2);
    b.Text("$Globals").Word(999).Word(2);
    b.Parameter("_Color", 0, 1, 4, 0, 16);
    b.Parameter("_Matrix", 3, 3, 4, 1, 32);
    b.Text("Lights").Word(20).Word(1);
    b.Parameter("_LightColor", 1, 1, 3, 0, 0);
    b.Word(5);
    b.Text("_MainTex").Word(0).Word(1).Word(3 * 256 + 2);
    b.Text("_Cube").Word(0).Word(2).Word(0xFFFFFF04);
    b.Text("Lights").Word(1).Word(4).Word(0);
    b.Text("_Buffer").Word(2).Word(6).Word(0);
    b.Text("_Ignored").Word(7).Word(0).Word(0);
    return b.data;
}

class BinarySubProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBuiltinShaderKeywords();
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetCurrentShaderName("");
    }

private:
    GraphicsCapabilities m_SavedCaps;
};

TEST_F(BinarySubProgramTest, ReadsEveryItemOfARecord)
{
    const SubProgramPtr read = Read(FullRecord());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->gpuProgramType, 5);
    EXPECT_EQ(read->gpuProgramIndex, -1);
    EXPECT_EQ(read->keywords.Count(), 2);
    EXPECT_TRUE(read->keywords.IsEnabled(GetOrCreateShaderKeyword("FOO")));
    EXPECT_TRUE(read->keywords.IsEnabled(GetOrCreateShaderKeyword("BAR_BAZ")));
    EXPECT_EQ(std::string(read->code.begin(), read->code.end()), "main(");

    EXPECT_EQ(read->channels.source[0], 0);
    EXPECT_EQ(read->channels.source[2], 1);
    EXPECT_EQ(read->channels.source[1], -1);
    EXPECT_EQ(read->channels.targetMask, 0b101u);
    EXPECT_EQ(read->channels.sourceMask, 0b11u | (1u << 9));

    // The first group's name and size go; its parameters are the global ones.
    ASSERT_EQ(read->vectorParams.size(), 1u);
    EXPECT_EQ(read->vectorParams[0].name, "_Color");
    EXPECT_EQ(read->vectorParams[0].type, 0);
    EXPECT_EQ(read->vectorParams[0].index, 16);
    EXPECT_EQ(read->vectorParams[0].columns, 4);
    ASSERT_EQ(read->matrixParams.size(), 1u);
    EXPECT_EQ(read->matrixParams[0].name, "_Matrix");
    EXPECT_EQ(read->matrixParams[0].type, 3);
    EXPECT_EQ(read->matrixParams[0].index, 32);
    EXPECT_EQ(read->matrixParams[0].rows, 3);
    ASSERT_EQ(read->constantBuffers.size(), 1u);
    EXPECT_EQ(read->constantBuffers[0].name, "Lights");
    EXPECT_EQ(read->constantBuffers[0].size, 20);
    ASSERT_EQ(read->constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(read->constantBuffers[0].vectorParams[0].name, "_LightColor");
    EXPECT_EQ(read->constantBuffers[0].vectorParams[0].type, 1);
    EXPECT_EQ(read->constantBuffers[0].vectorParams[0].columns, 3);
    EXPECT_TRUE(read->constantBuffers[0].matrixParams.empty());

    ASSERT_EQ(read->textureParams.size(), 2u);
    EXPECT_EQ(read->textureParams[0].name, "_MainTex");
    EXPECT_EQ(read->textureParams[0].index, 1);
    EXPECT_EQ(read->textureParams[0].samplerIndex, 3);
    EXPECT_EQ(read->textureParams[0].dimension, 2);
    EXPECT_EQ(read->textureParams[1].samplerIndex, -1);
    EXPECT_EQ(read->textureParams[1].dimension, 4);
    ASSERT_EQ(read->constantBufferBindings.size(), 1u);
    EXPECT_EQ(read->constantBufferBindings[0].name, "Lights");
    EXPECT_EQ(read->constantBufferBindings[0].index, 4);
    ASSERT_EQ(read->bufferBindings.size(), 1u);
    EXPECT_EQ(read->bufferBindings[0].name, "_Buffer");
    EXPECT_EQ(read->bufferBindings[0].index, 6);
}

TEST_F(BinarySubProgramTest, OneParameterGroupGivesGlobalsAndNoConstantBuffer)
{
    Bytes b;
    b.Word(kBinarySubProgramMagic).Word(4).Word(0).Word(0).Word(0).Word(0).Text("").Word(0).Word(0);
    b.Word(1).Text("Named").Word(64).Word(1).Parameter("_Tint", 0, 1, 4, 0, 0);
    b.Word(0);
    const SubProgramPtr read = Read(b.data);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->vectorParams.size(), 1u);
    EXPECT_TRUE(read->constantBuffers.empty());
    EXPECT_TRUE(read->code.empty());
}

// Every shorter record lacks a field the format requires, so every prefix is refused; so are
// the records whose sizes or counts claim more than is there.
TEST_F(BinarySubProgramTest, RefusesTruncatedAndOverlongRecords)
{
    const std::vector<uint8_t> full = FullRecord();
    for (size_t length = 0; length < full.size(); ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(ReadBinarySubProgram(full.data(), length), nullptr);
    }
    // Bytes after the last item are not the record's business.
    std::vector<uint8_t> trailing = full;
    trailing.push_back(0x55);
    EXPECT_NE(Read(trailing), nullptr);

    const auto header = [] {
        Bytes b;
        b.Word(kBinarySubProgramMagic).Word(4).Word(0).Word(0).Word(0);
        return b;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> bytes = full;
        bytes[0] ^= 0x01;
        cases.push_back({"magic off by one", bytes});
    }
    cases.push_back({"keyword count past the end", header().Word(0xFFFFFFFF).data});
    cases.push_back({"code length past the end", header().Word(0).Word(100).Word(0).data});
    // Three bytes of code fit, their pad byte does not.
    {
        Bytes b = header();
        b.Word(0).Word(3);
        b.data.insert(b.data.end(), {'a', 'b', 'c'});
        cases.push_back({"pad byte missing", b.data});
    }
    cases.push_back({"binding count past the end", header().Word(0).Text("x").Word(0).Word(0x20000000).data});
    cases.push_back({"binding target past the channels",
                     header().Word(0).Text("x").Word(0).Word(1).Word(0).Word(28).Word(0).Word(0).data});
    cases.push_back({"binding source past the mask",
                     header().Word(0).Text("x").Word(0).Word(1).Word(32).Word(0).Word(0).Word(0).data});
    cases.push_back({"group count past the end", header().Word(0).Text("x").Word(0).Word(0).Word(0x7FFFFFFF).data});
    cases.push_back({"parameter count past the end",
                     header().Word(0).Text("x").Word(0).Word(0).Word(1).Text("g").Word(0).Word(0x10000000).data});
    cases.push_back(
        {"resource count past the end", header().Word(0).Text("x").Word(0).Word(0).Word(0).Word(0x40000000).data});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.bytes), nullptr);
    }
}

TEST_F(BinarySubProgramTest, PeeksTheProgramTypeOfARecordOnly)
{
    const std::vector<uint8_t> full = FullRecord();
    EXPECT_EQ(PeekBinaryProgramType(full.data(), full.size()), 5);
    EXPECT_EQ(PeekBinaryProgramType(full.data(), 8), 5);
    EXPECT_EQ(PeekBinaryProgramType(full.data(), 7), 0);
    std::vector<uint8_t> wrong = full;
    wrong[0] ^= 0x01;
    EXPECT_EQ(PeekBinaryProgramType(wrong.data(), wrong.size()), 0);
}

// The entry points the shader build reads a program's blob through, over a record's first and
// past-the-end bytes.
TEST_F(BinarySubProgramTest, ShaderBuildReadsTypesAndDescriptionsFromBlobBounds)
{
    Bytes b;
    b.Header(7);
    // "ABC" takes one pad byte: the code's length word starts 8 bytes after the keyword's.
    b.Word(1).Text("ABC");
    const size_t codeAt = b.data.size();
    b.Text("code!").Word(0).Word(0);
    b.Word(2).Text("$Globals").Word(16).Word(1).Parameter("_Global", 0, 1, 4, 0, 0);
    b.Text("PerDraw").Word(64).Word(1).Parameter("_World", 0, 4, 4, 1, 0);
    b.Word(2).Text("_NoSampler").Word(0).Word(0).Word(0xFFFFFF02).Text("_Sampled").Word(0).Word(1).Word(3 * 256 + 2);
    const std::vector<uint8_t>& record = b.data;
    EXPECT_EQ(codeAt, 5u * 4 + 4 + 8);

    EXPECT_EQ(ReadGpuProgramType(record.data(), record.data() + record.size()), 7);
    const SubProgramPtr read(ReadGpuProgramBlob(record.data(), record.data() + record.size()));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->keywords.IsEnabled(GetOrCreateShaderKeyword("ABC")));
    EXPECT_EQ(std::string(read->code.begin(), read->code.end()), "code!");
    ASSERT_EQ(read->vectorParams.size(), 1u);
    EXPECT_EQ(read->vectorParams[0].name, "_Global");
    EXPECT_TRUE(read->matrixParams.empty());
    ASSERT_EQ(read->constantBuffers.size(), 1u);
    EXPECT_EQ(read->constantBuffers[0].name, "PerDraw");
    EXPECT_EQ(read->constantBuffers[0].size, 64);
    ASSERT_EQ(read->constantBuffers[0].matrixParams.size(), 1u);
    EXPECT_EQ(read->constantBuffers[0].matrixParams[0].rows, 4);
    ASSERT_EQ(read->textureParams.size(), 2u);
    EXPECT_EQ(read->textureParams[0].dimension, 2);
    EXPECT_EQ(read->textureParams[0].samplerIndex, -1);
    EXPECT_EQ(read->textureParams[1].dimension, 2);
    EXPECT_EQ(read->textureParams[1].samplerIndex, 3);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t type;
    };
    const Case refused[] = {
        {"seven bytes", std::vector<uint8_t>(record.begin(), record.begin() + 7), 0},
        {"code length past the end", Bytes().Header(7).Word(0).Word(64).Word(0).data, 7},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadGpuProgramType(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.type);
        EXPECT_EQ(ReadGpuProgramBlob(c.bytes.data(), c.bytes.data() + c.bytes.size()), nullptr);
    }
    EXPECT_EQ(ReadGpuProgramBlob(nullptr, nullptr), nullptr);
}

// The blob index is stored bytes too: the table and each entry must lie inside the blob.
TEST_F(BinarySubProgramTest, FindsOnlyEntriesThatLieInTheBlob)
{
    Bytes blob;
    blob.Word(2).Word(20).Word(4).Word(24).Word(0).Word(0xAABBCCDD);
    const std::vector<uint8_t>& bytes = blob.data;
    const uint8_t* record = nullptr;
    size_t length = 0;
    ASSERT_TRUE(FindBinarySubProgram(bytes.data(), bytes.size(), 0, record, length));
    EXPECT_EQ(record, bytes.data() + 20);
    EXPECT_EQ(length, 4u);
    // An empty entry at the very end is still inside.
    ASSERT_TRUE(FindBinarySubProgram(bytes.data(), bytes.size(), 1, record, length));
    EXPECT_EQ(length, 0u);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> blob;
        int32_t index;
    };
    const Case cases[] = {
        {"index equal to the count", bytes, 2},
        {"negative index", bytes, -1},
        {"shorter than the count", {1, 0, 0}, 0},
        {"table past the end", Bytes().Word(3).Word(0).Word(0).data, 0},
        {"count wrapping 32 bits", Bytes().Word(0x20000000).Word(0).Word(0).data, 0},
        {"entry past the end", Bytes().Word(1).Word(12).Word(1).data, 0},
        {"offset wrapping 32 bits", Bytes().Word(1).Word(0xFFFFFFFF).Word(2).data, 0},
        {"length wrapping 32 bits", Bytes().Word(1).Word(4).Word(0xFFFFFFFC).data, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(FindBinarySubProgram(c.blob.data(), c.blob.size(), c.index, record, length));
    }
    EXPECT_FALSE(FindBinarySubProgram(nullptr, 0, 0, record, length));
}

TEST_F(BinarySubProgramTest, KeepsTheSubProgramsOfTheRenderersPlatform)
{
    GLESCapabilities& gles = GetGraphicsCaps().gles;
    gles.shaderApiTagCount = 1;
    gles.shaderApiTags[0] = "gles3 ";
    struct Case
    {
        int32_t renderer;
        const char* name;
        bool kept;
    };
    const Case cases[] = {
        {0, "opengl", true},   {0, "gles", false},     {1, "d3d9", true},
        {2, "d3d11", true},    {2, "d3d9", false},     {3, "ps3", true},
        {6, "xbox360", true},  {12, "psp2", true},     {13, "ps4", true},
        {14, "xboxone", true}, {14, "xbox360", false}, {11, "gles3", true},
        {11, "d3d11", false},  {11, "gles", false},    {8, "gles3 glcore", true},
        {17, "metal", false},  {16, "d3d11", true},    {4, "anything", true},
        {5, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << " " << c.name);
        EXPECT_EQ(SubProgramMatchesRenderer(c.renderer, c.name), c.kept);
    }
    // Without a detected tag the OpenGL ES levels keep nothing.
    gles.shaderApiTagCount = 0;
    EXPECT_FALSE(SubProgramMatchesRenderer(11, "gles3"));
}

TEST_F(BinarySubProgramTest, ReportsOnlyProgramTypesTheDeviceDoesNotKnow)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    GetGraphicsCaps().gles.apiLevel = 2;
    SetCurrentShaderName("Custom/Lit");
    ShaderTesting::ShaderObject shaderObject;
    Shader& shader = *shaderObject;
    struct Case
    {
        int32_t type;
        bool creatable;
        bool reported;
    };
    // 4 is GLSL for the level, 2 GLSL for a higher one, 9 another platform's, 23 Metal's; 0 and
    // 99 are no known type.
    const Case cases[] = {{4, true, false},   {2, false, false}, {9, false, false},
                          {23, false, false}, {0, false, true},  {99, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        LogCapture log;
        EXPECT_EQ(CheckProgramTypeCreatable(c.type, &shader), c.creatable);
        const bool reported =
            log.Text().find("Failed to create a shader variant in 'Custom/Lit'. You probably have "
                            "precompiled shader asset from an old Mirel version.") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << log.Text();
    }
    SetCurrentShaderName("");
    LogCapture log;
    EXPECT_FALSE(CheckProgramTypeCreatable(99, nullptr));
    EXPECT_NE(log.Text().find("in '<unknown shader>'"), std::string::npos) << log.Text();
}
} // namespace
