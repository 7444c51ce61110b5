/*
 * Checks that a mixer group keeps its name, mixer reference, GUID and empty child list through
 * serialization, and that setting it up after loading keeps or replaces the GUID depending on the
 * mode. Sample fills a group with known values. The first test sends that group through both
 * transfer paths and through a settings file in both byte orders, and one shared lambda compares
 * each copy with the source. The second test sets up one group twice, so the order of its calls
 * matters.
 */
#include "Runtime/Audio/AudioMixerGroup.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

AudioMixerGroup& Sample(AudioMixerGroup& group)
{
    // The first GUID word has four different bytes, so a read in the wrong byte order gives
    // another value. The words also differ from each other, so swapped words show as well.
    group.SetName("Effects");
    group.SetAudioMixer(PPtr<AudioMixer>(0));
    GUID id;
    id.data[0] = 0x11223344;
    id.data[1] = 5;
    id.data[2] = 0;
    id.data[3] = 0xFFFFFFFF;
    group.SetGroupID(id);
    return group;
}

TEST(AudioMixerGroup, StoredFieldsRoundTripInEveryReadKind)
{
    AudioMixerGroup group(kMemDefault);
    Sample(group);
    EXPECT_EQ(Dump(ObjectTransferTesting::BuildTree(group, sizeof(AudioMixerGroup))),
              "AudioMixerGroup Base\n"
              "  string m_Name\n"
              "    Array Array\n"
              "      int size\n"
              "      char data\n"
              "  PPtr<AudioMixer> m_AudioMixer\n"
              "    int m_FileID\n"
              "    SInt64 m_PathID\n"
              "  GUID m_GroupID\n"
              "    unsigned int data[0]\n"
              "    unsigned int data[1]\n"
              "    unsigned int data[2]\n"
              "    unsigned int data[3]\n"
              "  vector m_Children\n"
              "    Array Array\n"
              "      int size\n"
              "      PPtr<AudioMixerGroup> data\n"
              "        int m_FileID\n"
              "        SInt64 m_PathID\n");
    auto expect = [&](const AudioMixerGroup& copy) {
        EXPECT_STREQ(copy.GetName(), "Effects");
        EXPECT_EQ(copy.GetGroupID(), group.GetGroupID());
        EXPECT_TRUE(copy.GetAudioMixer().IsNull());
        EXPECT_TRUE(copy.GetChildren().empty());
    };
    for (bool converting : {false, true})
    {
        AudioMixerGroup copy(kMemDefault);
        ObjectTransferTesting::Read(copy, group, sizeof(AudioMixerGroup), converting);
        expect(copy);
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        AudioMixerGroup copy(kMemDefault);
        // Loading (mode 3) keeps the stored GUID.
        EXPECT_EQ(settings_test::ReadFile(settings_test::WriteFile(group, bigEndian), copy).result,
                  ReadObjectResult::kRead);
        expect(copy);
        // Writing the copy again must give the source's exact bytes, which also covers stored data
        // that the lambda does not look at.
        const dynamic_array<uint8_t> again = ObjectTransferTesting::Write(copy);
        const dynamic_array<uint8_t> original = ObjectTransferTesting::Write(group);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(original.begin(), original.end()));
    }
    const ClassRecord* record = FindClassRecord(273);
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "AudioMixerGroup");
    EXPECT_EQ(GetSuperClassId(273), 130);
    // No mixer class exists, so no group reaches one.
    EXPECT_EQ(FindClassRecord(241), nullptr);
    EXPECT_EQ(group.GetFMODChannelGroup(), nullptr);
}

TEST(AudioMixerGroup, SetUpAsANewCopyGetsAFreshGUID)
{
    AudioMixerGroup group(kMemDefault);
    Sample(group);
    // Taken by value before the set-up calls, so it still holds the old GUID once mode 4 has
    // replaced the group's.
    const GUID stored = group.GetGroupID();
    group.InitializeAfterLoad(3);
    EXPECT_EQ(group.GetGroupID(), stored);
    group.InitializeAfterLoad(4);
    EXPECT_FALSE(group.GetGroupID() == stored);
    EXPECT_TRUE(group.GetGroupID().IsValid());
}
} // namespace
