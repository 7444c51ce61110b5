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
