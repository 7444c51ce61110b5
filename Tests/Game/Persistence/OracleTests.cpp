/*
 * Checks the save format against the oracle's generated protobuf classes and writes seed files for
 * the fuzz targets from the same samples. ExpectAgreement takes one random model through both
 * serializers and through both parsers, and the three tests run it over fixed seed ranges, so a
 * failing seed can be run again. The disabled test frames messages as stored streams and writes
 * them under a folder named by an environment variable.
 */
#include "Tests/Game/Persistence/SaveModelSamples.h"
#include "Tests/Game/Persistence/SaveModelTestSupport.h"

namespace
{
using namespace save_model_test;
using namespace Game::Persistence;

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Our bytes equal the oracle's for the same model, the oracle parses them back to the same bytes,
// and our read of them writes them again unchanged.
template <class Record, class OracleMessage>
void ExpectAgreement(SaveModelTypeKey key, Record& record, uint32_t seed)
{
    const Bytes ours = WriteMessage(key, &record);
    const OracleMessage expected = ToOracle(record);
    // A failed ASSERT returns from this helper only, so the calling loop still goes on to the next
    // seed.
    ASSERT_EQ(Hex(ours), Hex(BytesOf(expected.SerializeAsString()))) << "seed " << seed;
    OracleMessage parsed;
    ASSERT_TRUE(parsed.ParseFromArray(ours.data(), static_cast<int>(ours.size())));
    EXPECT_EQ(BytesOf(parsed.SerializeAsString()), ours);
    Ref<Record> read = Read<Record>(key, ours);
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(Hex(WriteMessage(key, read.Get())), Hex(ours)) << "seed " << seed;
}

TEST(OracleRoundTripTest, RandomReplaysAgreeWithTheGeneratedClasses)
{
    // The Ref returned by RandomReplay is a temporary that lives until the call ends, which keeps
    // the record referenced while ExpectAgreement uses it.
    for (uint32_t seed = 1; seed <= 40; ++seed)
        ExpectAgreement<ReplayRecord, oracle::ReplayRecord>(SaveModelTypeKey::ReplayRecord, *RandomReplay(seed), seed);
}

TEST(OracleRoundTripTest, RandomProfilesAgreeWithTheGeneratedClasses)
{
    for (uint32_t seed = 1; seed <= 60; ++seed)
        ExpectAgreement<ProfileModel, oracle::ProfileModel>(SaveModelTypeKey::ProfileModel, *RandomProfile(seed), seed);
}

TEST(OracleRoundTripTest, RandomBridgesAgreeWithTheGeneratedClasses)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
        ExpectAgreement<BridgeRecord, oracle::BridgeRecord>(SaveModelTypeKey::BridgeRecord, *RandomBridge(seed), seed);
}
} // namespace

namespace
{
using namespace save_model_test;
using namespace Game::Persistence;

// A stored stream of two messages the oracle wrote.
Bytes Framed(const std::string& header, const std::string& root)
{
    Bytes bytes;
    for (const std::string* message : {&header, &root})
    {
        const uint32_t length = static_cast<uint32_t>(message->size());
        // The length goes out low byte first in four bytes: 300 is 0x12C and becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
        bytes.insert(bytes.end(), message->begin(), message->end());
    }
    return bytes;
}

void WriteSeed(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(folder);
    // Binary mode keeps 0x0A bytes from being expanded on Windows, and opening truncates, so a
    // rerun replaces a seed of the same name.
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the save-stream fuzz targets' seeds (run by hand with SAVE_MODEL_SEED_DIR set to
// Fuzz/Game/Persistence/Corpus): the golden streams and streams of the oracle's generated classes.
TEST(SaveModelSeeds, DISABLED_WriteTheFuzzSeeds)
{
    const char* root = std::getenv("SAVE_MODEL_SEED_DIR");
    // Stops before the std::string below is built, because constructing one from a null pointer is
    // undefined.
    ASSERT_NE(root, nullptr);
    const std::string corpus = root;
    Ref<BridgeRecord> golden = New<BridgeRecord>();
    golden->parts->Add(New<BridgePartRecord>(BridgePartKind::Kind1, BridgePartFlag::Cleared, 0.0f, 2.0f, 1.5f, 2.0f));
    WriteSeed(corpus + "/Bridge", "one-part", WriteStream(SaveModelTypeKey::BridgeFileHeader, New<BridgeFileHeader>(), SaveModelTypeKey::BridgeRecord, golden.Get()));
    // Eight zero bytes are two zero lengths, the same stream that Framed gives for an empty header
    // and an empty root.
    WriteSeed(corpus + "/Bridge", "empty", Bytes(8, 0));
    WriteSeed(corpus + "/Profile", "new", WriteStream(SaveModelTypeKey::ProfileFileHeader, New<ProfileFileHeader>(), SaveModelTypeKey::ProfileModel, New<ProfileModel>()));
    oracle::ReplayFileHeader replayHeader;
    replayHeader.set_version(1);
    oracle::ProfileFileHeader profileHeader;
    profileHeader.set_version(1);
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        const std::string name = "oracle-" + std::to_string(seed);
        // The bridge header is an empty message and frames as four zero bytes, while the other two
        // headers carry version 1.
        WriteSeed(corpus + "/Bridge", name, Framed("", ToOracle(*RandomBridge(seed)).SerializeAsString()));
        WriteSeed(corpus + "/Profile", name, Framed(profileHeader.SerializeAsString(), ToOracle(*RandomProfile(seed)).SerializeAsString()));
        WriteSeed(corpus + "/Replay", name,
                  Framed(replayHeader.SerializeAsString(), ToOracle(*RandomReplay(seed, {4, 3})).SerializeAsString()));
    }
}
} // namespace
