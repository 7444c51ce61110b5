/*
 * Checks a shader asset from its stored bytes to a tree that runs: reading and decompressing
 * programs, parsing the source, falling back to the error shader, and repairing or shutting down
 * shared trees. Tests build a stored shader by hand, read it in one of three ways, then run the
 * two load steps, after which the source has been parsed and the program blob freed. The fixture
 * installs an error shader whose tree is the default one, and several tests compare tree pointers
 * to see whether a shader shares it. The device, the graphics caps, the current shader name and
 * the manager slot are global, so tests put back what they change or leave it to TearDown. The
 * last group adds a name map and covers shaders that find other shaders by name.
 */
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace ShaderTreeTesting;
using namespace ShaderTesting;

// GLSL for the OpenGL ES 3.0 level the tests' device runs at.
constexpr int32_t kRunnableType = 4;

// Builds one program record of the runnable type. Its fields carry no names and are told apart by
// position, so adding or dropping a word shifts everything after it.
std::vector<uint8_t> PlainRecord()
{
    BinaryRecordWriting::Bytes record;
    record.Header(kRunnableType).Word(0).Text("code").Word(0).Word(0).Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

// Programs the blob's records 0 and 1 give; the shader runs on the tests' device.
const char kRunnableSource[] = "Shader \"Test/Runs\" { SubShader { Pass { "
                               "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                               "Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } } }";
// The use pass without a slash drops the only sub-shader.
const char kDroppedSource[] = "Shader \"Test/Dropped\" { SubShader { Pass { } UsePass \"NoSlashHere\" } }";

std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes)
{
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    // The output starts at the worst-case size for this input. The size variable passes that
    // capacity in and comes back as the number of bytes written, to which the vector is then cut.
    std::vector<uint8_t> out(compressor->GetMaxCompressedSize(uint32_t(bytes.size())));
    uint64_t size = out.size();
    EXPECT_TRUE(compressor->Compress(bytes.data(), bytes.size(), out.data(), &size, 1));
    MIREL_DELETE(compressor, kMemTempAlloc);
    out.resize(size);
    return out;
}

// The stored form of a shader, as a file of either byte order holds it.
struct StoredShader
{
    // Differs from "Test/Runs", the name the default script declares, so a test can tell the
    // stored name from the parsed one.
    std::string name = "Stored";
    std::string script = kRunnableSource;
    // Must equal the length of the blob once decompressed; the fixture's Stored() fills in both
    // together.
    uint32_t decompressedSize = 0;
    std::vector<uint8_t> blob;
    std::vector<int32_t> dependencies;
    bool baked = true;

    // Lays the fields out in stored order: three strings, the decompressed size, the counted blob,
    // the counted references and the baked flag. Sizes and counts are taken from the members as
    // they stand, so a test can make decompressedSize and blob disagree on purpose.
    dynamic_array<uint8_t> Bytes(bool bigEndian = false) const
    {
        StoredBytes bytes(bigEndian);
        bytes.String(name).String(script).String("Assets/stored.shader");
        bytes.Value(decompressedSize).I32(int32_t(blob.size()));
        for (uint8_t byte : blob)
            bytes.Value(byte);
        // The blob can have any length, and its node in the type tree carries the align flag, so
        // padding comes before the next count.
        bytes.Align().I32(int32_t(dependencies.size()));
        for (int32_t dependency : dependencies)
            bytes.Reference(dependency);
        bytes.Small(uint8_t(baked));
        return bytes.Bytes();
    }
};

// The three ways a test can read a stored shader. Just kSwapped uses big-endian bytes; the other
// two read the same bytes through different transfer classes.
enum ReadKind
{
    kNative,
    kSwapped,
    kConverting,
};

// Turns the stored form into bytes and reads them into the shader with the transfer that the kind
// selects. Each branch also expects that the transfer did not end up corrupted, so bad program
// data must be dealt with by the shader and not show up as a broken read.
void Read(Shader& shader, const StoredShader& stored, ReadKind kind)
{
    const dynamic_array<uint8_t> bytes = stored.Bytes(kind == kSwapped);
    MemoryCacheReader source(bytes);
    if (kind == kConverting)
    {
        // A separate shader supplies the type tree, which leaves the one being read untouched
        // until the transfer. The tree describes the current layout, so the converting path runs
        // on data that needs no change. It must outlive the read, whose iterator refers to it.
        ShaderObject layout;
        const TypeTree tree = ObjectTransferTesting::BuildTree(*layout, sizeof(Shader));
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, bytes.size(), TypeTreeIterator(&tree, 0));
        shader.TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    else if (kind == kSwapped)
    {
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, bytes.size());
        shader.TransferReadSwapped(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    else
    {
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, bytes.size());
        shader.TransferRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
}

// What a load does after reading: the loading thread's preparation, then the main thread's set-up.
void FinishLoad(Shader& shader)
{
    // The first step leaves the shader waiting for its parse and the second carries it out, so the
    // order cannot be turned round.
    shader.PrepareAfterLoadThreaded();
    shader.InitializeAfterLoad(0);
}

// The tests' device at OpenGL ES 3.0 with an error shader whose one-pass tree is the default tree.
class ShaderAssetTest : public ShaderTreeTest
{
protected:
    void SetUp() override
    {
        ShaderTreeTest::SetUp();
        GetGraphicsCaps().gles.apiLevel = 2;
        // A tree with one runnable pass stands for the error shader's. It is handed to
        // MakeErrorShader and not deleted here; from then on other shaders can share it as the
        // default tree.
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        tree->AddSubShader(MakeSubShader({{nullptr, true, "error"}}, 0, &propertyIds));
        tree->SelectActiveSubShader();
        m_Builtins = std::make_unique<BuiltinShaderPlaces>();
        m_ErrorShader = &m_Builtins->MakeErrorShader(tree);
        ASSERT_EQ(Shader::GetErrorShader(), m_ErrorShader);
        // Two records, so indices 0 and 1 exist, as kRunnableSource needs, and index 2 is the
        // first one out of range.
        programs = BinaryRecordWriting::Blob({PlainRecord(), PlainRecord()});
    }
    // The shared test shader may be on the error shader's tree, so it lets go of its tree before
    // the built-in places holding the error shader are released, and the base fixture goes last.
    void TearDown() override
    {
        shader.SetRuntimeShader(nullptr);
        m_Builtins.reset();
        ShaderTreeTest::TearDown();
    }

    // A consistent stored shader: the size is that of the plain programs and the blob is their
    // compressed form. Tests change single fields of the copy they get.
    StoredShader Stored() const
    {
        StoredShader stored;
        stored.decompressedSize = uint32_t(programs.size());
        stored.blob = Compress(programs);
        return stored;
    }

    // The uncompressed blob. Tests assign it to a shader afresh before each parse, because parsing
    // frees the shader's own copy.
    std::vector<uint8_t> programs;
    std::unique_ptr<BuiltinShaderPlaces> m_Builtins;
    // Borrowed from m_Builtins, so it is valid until that is reset.
    Shader* m_ErrorShader = nullptr;
};

TEST_F(ShaderAssetTest, StoredFormFollowsTheTextAssetWithItsFlags)
{
    const TypeTree tree = ObjectTransferTesting::BuildTree(shader, sizeof(Shader));
    const std::string dump = Dump(tree, "meta align");
    // The comparison starts at the first field of the shader itself; the text asset's fields
    // before it are not spelled out here.
    const size_t fields = dump.find("  unsigned int decompressedSize");
    ASSERT_NE(fields, std::string::npos) << dump;
    // Nodes marked align are those whose flags include 0x4000. The baked flag's 0x4001 joins that
    // bit with 1.
    EXPECT_EQ(dump.substr(fields), "  unsigned int decompressedSize 0x4\n"
                                   "  vector m_SubProgramBlob 0x4000 align\n"
                                   "    Array Array 0x0\n"
                                   "      int size 0x0\n"
                                   "      UInt8 data 0x1\n"
                                   "  vector m_Dependencies 0x0\n"
                                   "    Array Array 0x0\n"
                                   "      int size 0x0\n"
                                   "      PPtr<Shader> data 0x0\n"
                                   "        int m_FileID 0x0\n"
                                   "        SInt64 m_PathID 0x0\n"
                                   "  bool m_ShaderIsBaked 0x4001 align\n");
    EXPECT_EQ(dump.find("TextAsset Base"), std::string::npos);
    // Searching backwards from position 0 can match just at the start, so this checks the dump's
    // prefix.
    EXPECT_EQ(dump.rfind("Shader Base", 0), 0u);
}

TEST_F(ShaderAssetTest, ReadingDecompressesTheProgramsAndParsingFreesThem)
{
    for (const ReadKind kind : {kNative, kSwapped, kConverting})
    {
        SCOPED_TRACE(int(kind));
        ShaderObject read;
        StoredShader stored = Stored();
        // Plain ids with no shader behind them: reading keeps references as they are, without
        // resolving them.
        stored.dependencies = {3, 5};
        stored.baked = false;
        Read(*read, stored, kind);
        EXPECT_EQ(read->GetSubProgramBlob(), programs);
        EXPECT_EQ(read->GetDependencies(), (std::vector<int32_t>{3, 5}));
        EXPECT_FALSE(read->IsBaked());
        const uint8_t* entry = nullptr;
        uint32_t length = 0;
        // The blob holds two records, so entry 1 is the last one and entry 2 is refused.
        EXPECT_TRUE(read->GetSubProgramData(1, entry, length));
        EXPECT_FALSE(read->GetSubProgramData(2, entry, length));

        // Until here the shader holds decompressed programs and no parsed name. The parse uses the
        // programs, takes the name "Test/Runs" from the source and empties the blob, after which
        // even entry 0 is gone.
        FinishLoad(*read);
        EXPECT_TRUE(read->IsSupported());
        EXPECT_STREQ(read->GetName(), "Test/Runs");
        EXPECT_TRUE(read->GetSubProgramBlob().empty());
        EXPECT_FALSE(read->GetSubProgramData(0, entry, length));
    }
}

// A mismatch between size and stored bytes must be reported once, leave no programs and put the
// shader on the default tree. The source is parsed all the same, which is why the name is
// "Test/Runs" in each case, including the failed ones.
TEST_F(ShaderAssetTest, ProgramsThatDoNotDecompressLeaveNoneAndTheShaderOnTheErrorShader)
{
    struct Case
    {
        const char* what;
        int32_t sizeChange;  // on decompressedSize
        bool damage;         // the first stored byte
        bool reported;
    };
    // The stored bytes stay the same except in the last case; the others change what the size
    // claims. With 8 added the decode ends 8 bytes early, with 4 taken off it does not fit, and 1
    // << 20 adds 1048576 bytes, more than so few stored bytes can expand to.
    const Case cases[] = {
        {"the size the stored bytes give", 0, false, false},
        {"a size past what the stored bytes can hold", 1 << 20, false, true},
        {"a size the decode falls short of", 8, false, true},
        {"a size the decode runs past", -4, false, true},
        {"damaged stored bytes", 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderObject read;
        StoredShader stored = Stored();
        // The sum is done in signed arithmetic so that the change of -4 shrinks the size, then
        // turned back into the stored type.
        stored.decompressedSize = uint32_t(int32_t(stored.decompressedSize) + c.sizeChange);
        if (c.damage)
            stored.blob[0] = 0xFF;
        LogCapture log;
        Read(*read, stored, kNative);
        const std::string text = log.Text();
        // The message uses the stored name, since the source has not been parsed yet when
        // decompression fails.
        EXPECT_EQ(CountOf(text, "Shader 'Stored': its compiled programs could not be decompressed"), c.reported ? 1u : 0u)
            << text;
        EXPECT_EQ(read->GetSubProgramBlob().empty(), c.reported);

        FinishLoad(*read);
        EXPECT_EQ(read->IsSupported(), !c.reported);
        // Comparing tree pointers shows that the shader shares the error shader's tree and did not
        // merely fail to get one of its own.
        EXPECT_EQ(read->GetRuntimeShader() == Shader::GetDefaultRuntimeShader(), c.reported);
        EXPECT_STREQ(read->GetName(), "Test/Runs");
    }
}

// Size and blob count as programs when both are there. With either missing, the read leaves the
// shader's current programs alone and logs nothing, so this is not treated as a failed
// decompression.
TEST_F(ShaderAssetTest, ABlobWithoutItsSizeKeepsThePreviousPrograms)
{
    ShaderObject read;
    // Marker bytes that need not be real programs, as nothing in this test parses them.
    read->GetSubProgramBlob() = {1, 2, 3};
    for (const bool emptyBlob : {false, true})
    {
        StoredShader stored = Stored();
        // The first round has a blob and size 0; the second has the right size and an empty blob.
        stored.decompressedSize = emptyBlob ? stored.decompressedSize : 0;
        if (emptyBlob)
            stored.blob.clear();
        LogCapture log;
        Read(*read, stored, kNative);
        EXPECT_EQ(read->GetSubProgramBlob(), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(ShaderAssetTest, WritingStoresTheBakedFormWithoutPrograms)
{
    for (const bool baked : {false, true})
    {
        SCOPED_TRACE(baked);
        ShaderObject read;
        StoredShader stored = Stored();
        stored.dependencies = {3};
        stored.baked = baked;
        Read(*read, stored, kNative);
        // Whatever was read, the written form has size 0, an empty blob and the baked flag set. A
        // shader read as not baked is therefore written as baked.
        StoredShader expected = stored;
        expected.decompressedSize = 0;
        expected.blob.clear();
        expected.baked = true;
        EXPECT_EQ(Contents(ObjectTransferTesting::Write(*read)), Contents(expected.Bytes()));
        // Parsed, the stored name stays what was read (the declared one is the shader's own); a
        // shader that is not baked rebuilt its list from what its source names, here nothing.
        FinishLoad(*read);
        if (!baked)
            expected.dependencies.clear();
        // Writing again after the parse shows what parsing changes in the stored form: the baked
        // round still writes dependency 3, while the other round writes an empty list.
        EXPECT_EQ(Contents(ObjectTransferTesting::Write(*read)), Contents(expected.Bytes()));
    }
}

TEST_F(ShaderAssetTest, AShaderWhoseSubShadersAllDropIsSetToTheDefaultShader)
{
    LogCapture log;
    // The result is false although the source was read far enough to give the shader its declared
    // name: false means that no sub-shader of its own is left to run.
    EXPECT_FALSE(shader.SetScriptAndParse(kDroppedSource));
    const std::string text = log.Text();
    EXPECT_TRUE(Contains(text, "WARNING: Shader Unsupported: 'Test/Dropped' - Setting to default shader.\n")) << text;
    EXPECT_FALSE(shader.IsSupported());
    EXPECT_EQ(shader.GetRuntimeShader(), m_ErrorShader->GetRuntimeShader());
    EXPECT_STREQ(shader.GetName(), "Test/Dropped");
    EXPECT_EQ(shader.GetScriptClassName(), core::string("Test/Dropped"));

    // New text that runs takes the shader off the default tree, which stays the error shader's.
    shader.GetSubProgramBlob() = programs;
    EXPECT_TRUE(shader.SetScriptText(core::string(kRunnableSource)));
    EXPECT_TRUE(shader.IsSupported());
    EXPECT_NE(shader.GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_EQ(m_ErrorShader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_STREQ(shader.GetName(), "Test/Runs");
}

// A parse needs a device. Without one the shader gets no tree, not even the default one, and keeps
// both its pending state and its programs, since freeing them would leave the later parse without
// records to use.
TEST_F(ShaderAssetTest, WithoutADeviceTheParseWaitsForOne)
{
    shader.GetSubProgramBlob() = programs;
    SetGfxDevice(nullptr);
    shader.SetScriptAndParse(kRunnableSource);
    EXPECT_TRUE(shader.NeedsParse());
    EXPECT_EQ(shader.GetRuntimeShader(), nullptr);
    EXPECT_EQ(shader.GetSubProgramBlob(), programs);
    // Putting the device back does not parse by itself as far as this test relies on it;
    // ParseIfNeeded asks for it. It also restores the global device for TearDown.
    SetGfxDevice(&device);
    shader.ParseIfNeeded();
    EXPECT_TRUE(shader.IsSupported());
    EXPECT_FALSE(shader.NeedsParse());
    EXPECT_STREQ(shader.GetName(), "Test/Runs");
}

TEST_F(ShaderAssetTest, TheDefaultTreeGoesAtShutdownAndNoShaderKeepsIt)
{
    // A second user of the default tree. Shutdown must clear its pointer too, or it would keep
    // pointing at a destroyed tree.
    ShaderObject onDefault;
    ASSERT_EQ(onDefault->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    // Gives shutdown a name to clear, so the check for an empty one below means something.
    SetCurrentShaderName("Test/Last");
    Shader::ShutdownShaders();
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), nullptr);
    EXPECT_EQ(onDefault->GetRuntimeShader(), nullptr);
    EXPECT_EQ(m_ErrorShader->GetRuntimeShader(), nullptr);
    EXPECT_TRUE(GetCurrentShaderName().empty());
    // The error shader stays cached; its tree is gone with the default.
    EXPECT_EQ(Shader::GetErrorShader(), m_ErrorShader);
}

TEST_F(ShaderAssetTest, ScriptKeywordsChangeTheGlobalPassContext)
{
    ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;
    // keywords refers to the global set and sees each change, while saved is a copy of its state
    // beforehand. Writing the copy back at the end keeps the test keyword out of later tests.
    const ShaderKeywordSet saved = keywords;
    const int32_t index = GetOrCreateShaderKeyword("TEST_SCRIPT_KEYWORD");
    Shader::EnableGlobalKeyword("TEST_SCRIPT_KEYWORD");
    EXPECT_TRUE(keywords.IsEnabled(index));
    Shader::DisableGlobalKeyword("TEST_SCRIPT_KEYWORD");
    EXPECT_FALSE(keywords.IsEnabled(index));
    keywords = saved;
}

TEST_F(ShaderAssetTest, ConstructionLoadAndPreparationUseTheDefaultTreeUntilParsed)
{
    // A shader made on the main thread starts on the default tree.
    ShaderObject made;
    EXPECT_EQ(made->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    // Having a tree is not the same as being supported: the default tree draws, but it is not the
    // shader's own.
    EXPECT_FALSE(made->IsSupported());
    // The loading thread's preparation leaves it for the parse after loading.
    Shader* loaded = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectFromLoadingThread));
    ASSERT_NE(loaded, nullptr);
    Read(*loaded, Stored(), kNative);
    loaded->PrepareAfterLoadThreaded();
    EXPECT_EQ(loaded->GetRuntimeShader(), nullptr);
    EXPECT_TRUE(loaded->NeedsParse());
    loaded->InitializeAfterLoad(0);
    EXPECT_TRUE(loaded->IsSupported());
    EXPECT_FALSE(loaded->NeedsParse());
    DestroySingleObject(loaded);
}

// Follows both repair queues through ProcessPendingShaderChanges. A purge drops sub-shaders that
// cannot run and selects again; a shader with none left moves on to the error shader within the
// same call, which is why both queues are empty after it. Null and repeated entries are allowed.
TEST_F(ShaderAssetTest, RepairQueuesPurgeSelectAgainAndFallBackOnce)
{
    // Sub-shader 0 cannot run at all, 1 runs: a purge leaves 1, which becomes the active one.
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    tree->AddSubShader(MakeSubShader({{nullptr, false, "broken"}}, 0, &propertyIds));
    tree->AddSubShader(MakeSubShader({{nullptr, true, "base"}, {"SHADOWCASTER", true, "caster"}}, 0, &propertyIds));
    shader.SetRuntimeShader(tree);
    shader.SelectActiveSubShader();
    // The caster is pass 1 of sub-shader 1 at this point; the test goes on to check that it is
    // still found once that sub-shader has moved.
    ASSERT_EQ(shader.GetShadowCasterPassIndex(), 1);

    // Its one sub-shader cannot run, so the purge leaves it empty.
    ShaderObject doomed;
    auto* doomedTree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    doomedTree->AddSubShader(MakeSubShader({{nullptr, false, "broken"}}, 0, &propertyIds));
    doomed->SetRuntimeShader(doomedTree);
    doomed->SelectActiveSubShader();

    Shader::MarkNeedsVariantPurge(&shader);
    Shader::MarkNeedsVariantPurge(doomed.get());
    Shader::MarkNeedsVariantPurge(nullptr);
    Shader::ProcessPendingShaderChanges();
    // Dropping sub-shader 0 shifts the runnable one from index 1 to 0, so the active index has to
    // be worked out again and not kept.
    ASSERT_EQ(tree->GetSubShaderCount(), 1);
    EXPECT_EQ(tree->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(PassNames(tree->GetActiveSubShader()), (std::vector<std::string>{"base", "caster"}));
    // The cached caster pass must point into the sub-shader that survived.
    EXPECT_EQ(shader.GetShadowCasterPass(), tree->GetSubShader(0).GetPass(1));
    // Nothing was left of the other: it draws with the error shader.
    EXPECT_EQ(doomed->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_TRUE(Shader::GetNeedsVariantPurgeQueue().empty());
    EXPECT_TRUE(Shader::GetNeedsErrorShaderQueue().empty());

    // Queued twice and once more after destruction: the first repairs, the rest find nothing to do.
    {
        // Sits in both queues and is destroyed at the end of the block, before they are processed,
        // so the queues must cope with entries whose shader is gone.
        ShaderObject gone;
        Shader::MarkNeedsErrorShader(gone.get());
        Shader::MarkNeedsVariantPurge(gone.get());
    }
    Shader::MarkNeedsErrorShader(&shader);
    Shader::MarkNeedsErrorShader(&shader);
    Shader::MarkNeedsErrorShader(nullptr);
    Shader::ProcessPendingShaderChanges();
    // The shader has now left its own tree for the default one, so tree is not used after this.
    // The cached caster pass goes with the old tree and must be cleared.
    EXPECT_EQ(shader.GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_EQ(shader.GetShadowCasterPass(), nullptr);
    EXPECT_TRUE(Shader::GetNeedsErrorShaderQueue().empty());
    // The error shader's own tree is never destroyed by a repair.
    Shader::MarkNeedsErrorShader(m_ErrorShader);
    Shader::ProcessPendingShaderChanges();
    EXPECT_EQ(m_ErrorShader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
}

// A sub-shader without a caster borrows one from another sub-shader of the same tree, unless it is
// marked as casting no shadows. Here 0 answers with the caster of 1, while 2 answers with none.
TEST_F(ShaderAssetTest, ShadowCasterPassesOfTheShaderAndOfEachSubShader)
{
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    // 0: no caster of its own; 1: a caster at pass 1; 2: casts no shadows.
    tree->AddSubShader(MakeSubShader({{nullptr, true, "plain"}}, 0, &propertyIds));
    tree->AddSubShader(MakeSubShader({{nullptr, true, "base"}, {"ShadowCaster", true, "caster"}}, 0, &propertyIds));
    tree->AddSubShader(MakeSubShader({{nullptr, true, "quiet"}}, 0, &propertyIds));
    shader.SetRuntimeShader(tree);
    shader.SelectActiveSubShader();
    tree->GetSubShader(2).castsShadows = false;
    Corvan::Pass* caster = tree->GetSubShader(1).GetPass(1);
    EXPECT_EQ(shader.GetShadowCasterPass(), caster);
    EXPECT_EQ(shader.GetShadowCasterPassIndex(), 1);

    struct Case
    {
        int32_t subShader;
        Corvan::Pass* pass;
        int32_t index;
    };
    // Indices 3 and -1 lie just outside the three sub-shaders and give no pass. The index is 0
    // whenever no pass is found, and 0 is also a valid pass index, so callers have to go by the
    // pass pointer.
    const Case cases[] = {{0, caster, 1}, {1, caster, 1}, {2, nullptr, 0}, {3, nullptr, 0}, {-1, nullptr, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subShader);
        // Starts at a value that no result uses, which shows that the index is written on a miss
        // too.
        int32_t index = -7;
        EXPECT_EQ(shader.GetShadowCasterPassOfSubShader(c.subShader, index), c.pass);
        EXPECT_EQ(index, c.index);
    }
    int32_t index = -7;
    EXPECT_EQ(Shader::FindShadowCasterPass(nullptr, index), nullptr);
    EXPECT_EQ(index, 0);
}

TEST_F(ShaderAssetTest, BatchingTagsAndSubShaderTags)
{
    struct Case
    {
        const char* tags;
        // The value expected from GetBatchingMode. The two flags after it are the answers at fade
        // 0.0 and at fade 0.5: mode 0 leaves batching on at both, mode 1 turns it off at both, and
        // mode 2 turns it off just at 0.5.
        int32_t mode;
        bool atZero;
        bool whileFading;
    };
    const Case cases[] = {
        {"", 0, false, false},
        {"Tags { \"DisableBatching\"=\"True\" }", 1, true, true},
        {"Tags { \"DisableBatching\"=\"LODFading\" }", 2, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tags);
        // Filled again in each round, because the parse of the round before freed the programs.
        shader.GetSubProgramBlob() = programs;
        const std::string text = std::string("Shader \"Test/Batching\" { SubShader { ") + c.tags +
                                 " Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                                 "Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } } }";
        ASSERT_TRUE(shader.SetScriptAndParse(core::string(text.c_str())));
        EXPECT_EQ(shader.GetBatchingMode(), c.mode);
        EXPECT_EQ(shader.IsBatchingDisabled(0.0f), c.atZero);
        EXPECT_EQ(shader.IsBatchingDisabled(0.5f), c.whileFading);
        const int32_t batching = ShaderTagNameToID("DisableBatching");
        // The search compares the tag's value as well as its name, so "True" does not match
        // "LODFading". It answers with a sub-shader index, 0 for the one sub-shader, or -1.
        EXPECT_EQ(shader.FindSubShaderWithTag(batching, ShaderTagNameToID("LODFading")), c.mode == 2 ? 0 : -1);
    }
    // The shader's own LOD limit; its one sub-shader (LOD 0) stays active.
    shader.SetMaximumLOD(100);
    EXPECT_EQ(shader.GetMaximumLOD(), 100);
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 0);
}

// The error shader as the built-in resources load it, before any is installed.
using ErrorShaderLoadTest = ShaderTreeTest;

// An error shader that arrives before the device can be registered but not parsed, so there is no
// default tree yet and callers have to expect null for it. The tree appears once a device is there
// and the error shader is asked for.
TEST_F(ErrorShaderLoadTest, AnErrorShaderLoadedWithoutADeviceBecomesTheDefaultOnceParsed)
{
    GetGraphicsCaps().gles.apiLevel = 2;
    BuiltinShaderPlaces builtins;
    Shader& error = builtins.Make("Internal-ErrorShader.shader");
    error.SetScriptDontDirty(kRunnableSource);
    // Set before the preparation step, so the parse that is put off has its programs whenever it
    // comes.
    error.GetSubProgramBlob() = BinaryRecordWriting::Blob({PlainRecord(), PlainRecord()});
    error.PrepareAfterLoadThreaded();
    SetGfxDevice(nullptr);
    error.InitializeAfterLoad(0);
    EXPECT_EQ(Shader::GetErrorShader(), &error);
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), nullptr);

    SetGfxDevice(&device);
    // This call is more than a check: the test asks for no parse itself, and by the next line the
    // tree has to exist.
    EXPECT_EQ(Shader::GetErrorShader(), &error);
    ASSERT_NE(error.GetRuntimeShader(), nullptr);
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), error.GetRuntimeShader());
    // A shader made now starts on it.
    ShaderObject made;
    EXPECT_EQ(made->GetRuntimeShader(), error.GetRuntimeShader());
    EXPECT_EQ(GetInternalClearShader(), nullptr);
}

// --- Dependencies by name ---

class ShaderDependencyTest : public ShaderAssetTest
{
protected:
    // Name lookups made by a parse go through the global slot, so the mapper is installed there
    // before a test lists or parses shaders.
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        m_Mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
    }
    // The slot is emptied before the mapper it points to is destroyed. The listed shaders go
    // before the base fixture takes down the error shader, whose tree they could be sharing.
    void TearDown() override
    {
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        m_Shaders.clear();
        ShaderAssetTest::TearDown();
    }

    // A shader of that source, not yet parsed, that the name map lists under name.
    Shader& Listed(const char* name, const std::string& source)
    {
        m_Shaders.push_back(std::make_unique<ShaderObject>());
        Shader& listed = **m_Shaders.back();
        // Sets the source without parsing it; together with the preparation below, this leaves the
        // shader waiting for its parse, so tests can see which lookup sets it off.
        listed.SetScriptDontDirty(core::string(source.c_str()));
        // Each shader gets its own copy of the programs, since its parse frees them.
        listed.GetSubProgramBlob() = programs;
        listed.PrepareAfterLoadThreaded();
        m_Mapper->AddShader(listed, core::string(name));
        return listed;
    }
    static std::string Source(const char* name, const char* fallback)
    {
        return std::string("Shader \"") + name + "\" { SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
               "Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } } Fallback \"" + fallback + "\" }";
    }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<std::unique_ptr<ShaderObject>> m_Shaders;
};

// A baked shader searches the ids in its list and compares the names their sources declare. Both
// shaders are in the name map under unrelated names, so finding "Legacy Shaders/Diffuse" shows
// that the map was not what answered.
TEST_F(ShaderDependencyTest, BakedShadersLookInTheirListTranslatingOldNames)
{
    Shader& diffuse = Listed("unused", Source("Legacy Shaders/Diffuse", ""));
    Shader& other = Listed("unused too", Source("Other", ""));
    // The shader not asked for comes first, so the search has to pass it, and parse it to learn
    // its name, before it reaches the match.
    std::vector<int32_t> list = {other.GetInstanceID(), diffuse.GetInstanceID()};
    SetCurrentShaderName("Test/Asking");
    EXPECT_EQ(FindShaderForDependency("Diffuse", list, true), &diffuse);
    EXPECT_EQ(FindShaderForDependency("Legacy Shaders/Diffuse", list, true), &diffuse);
    // The walk parsed what it passed, and the asking parse's name is back.
    EXPECT_TRUE(other.IsSupported());
    EXPECT_EQ(GetCurrentShaderName(), core::string("Test/Asking"));
    EXPECT_EQ(FindShaderForDependency("Specular", list, true), nullptr);
    // With the baked flag set, lookups leave the list as it is, whether they find something or
    // not.
    EXPECT_EQ(list.size(), 2u);
}

// A shader that is not baked searches the name map and adds what it finds to the list. The old and
// the current name lead to the same shader, so two lookups leave one id.
TEST_F(ShaderDependencyTest, ShadersThatAreNotBakedFindByNameAndListEachOnce)
{
    Shader& found = Listed("Legacy Shaders/Specular", Source("Legacy Shaders/Specular", ""));
    std::vector<int32_t> list;
    EXPECT_EQ(FindShaderForDependency(" Glossy", list, false), &found);
    EXPECT_EQ(FindShaderForDependency("Legacy Shaders/Specular", list, false), &found);
    EXPECT_EQ(list, (std::vector<int32_t>{found.GetInstanceID()}));
    // The lookup also parsed the shader it found, so the caller gets one that is ready to use.
    EXPECT_TRUE(found.IsSupported());
    EXPECT_EQ(FindShaderForDependency("Glossy", list, false), nullptr);
}

TEST_F(ShaderDependencyTest, AFallbackCycleEndsAtTheShaderBeingParsed)
{
    Shader& a = Listed("Test/A", Source("Test/A", "Test/B"));
    Shader& b = Listed("Test/B", Source("Test/B", "Test/A"));
    LogCapture log;
    // Parsing A asks for B, which parses B, which asks for A while A is still in progress.
    // Refusing A there ends the recursion. B keeps its own sub-shader alone, and A ends with two,
    // its own and B's.
    a.ParseIfNeeded();
    const std::string text = log.Text();
    // B, parsed for A, does not find A (being parsed); A takes B's sub-shader after its own.
    EXPECT_EQ(CountOf(text, "Shader 'Test/B': fallback shader 'Test/A' not found"), 1u) << text;
    EXPECT_TRUE(a.IsSupported());
    EXPECT_TRUE(b.IsSupported());
    EXPECT_EQ(a.GetRuntimeShader()->GetSubShaderCount(), 2);
    EXPECT_EQ(b.GetRuntimeShader()->GetSubShaderCount(), 1);
    // Just fallbacks that were found are recorded: A lists B, while B's failed search for A adds
    // nothing. The names below show that B's parse, nested in A's, did not overwrite A's.
    EXPECT_EQ(a.GetDependencies(), (std::vector<int32_t>{b.GetInstanceID()}));
    EXPECT_TRUE(b.GetDependencies().empty());
    EXPECT_STREQ(a.GetName(), "Test/A");
    EXPECT_STREQ(b.GetName(), "Test/B");
}

TEST_F(ShaderDependencyTest, DependencyShadersAreFoundThroughTheSource)
{
    // Listed before the main source is parsed, so that the name in its Dependency line has a
    // shader to lead to.
    Shader& helper = Listed("Test/Helper", Source("Test/Helper", ""));
    shader.GetSubProgramBlob() = programs;
    ASSERT_TRUE(shader.SetScriptAndParse(
        "Shader \"Test/Main\" { Dependency \"Helper\" = \"Test/Helper\" Dependency \"Empty\" = \"\" SubShader { Pass { "
        "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } } }"));
    // The key is the name on the left of the declaration, not the shader's name: "Helper" leads to
    // "Test/Helper". A key that was not declared gives null.
    EXPECT_EQ(shader.FindDependencyShader("Helper"), &helper);
    EXPECT_EQ(shader.FindDependencyShader("Empty"), nullptr);
    EXPECT_EQ(shader.FindDependencyShader("Missing"), nullptr);
}
} // namespace
