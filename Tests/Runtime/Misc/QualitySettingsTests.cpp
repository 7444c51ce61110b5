/*
 * Checks how quality levels are built in, read from stored settings, repaired, selected and passed
 * on to the display, textures and level of detail. The small manager classes write the current
 * layout and two older ones, so a test can fill them by hand and let QualitySettings read them
 * back. The fixture puts a preference store and a screen manager behind the global accessors and
 * takes them away afterwards. A display change is seen as a request left with the screen, which
 * Reapplied consumes, so the order of those calls matters.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Platform/Host/Device/DefaultsStore.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using ObjectTransferTesting::BuildTree;
using ObjectTransferTesting::FindNode;
using ObjectTransferTesting::Read;

namespace
{
// Preferences in memory and a screen whose requests show the display re-applies, for the life of
// each test.
class QualitySettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The store is installed by address, so it has to stay alive until TearDown puts the null
        // pointer back.
        PlayerPrefs::SetStoreForTesting(&m_Store);
        CreateScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        PlayerPrefs::SetStoreForTesting(nullptr);
        // Runs after tests that created no such manager too; one test creates it and relies on
        // this line to remove it.
        DestroyLODGroupManager();
    }

    // Whether the screen was asked for its mode again since the last look; the look applies it.
    static bool Reapplied()
    {
        ScreenManager& screen = *GetScreenManager();
        // A requested width of -1 means that no request is waiting. Applying the request brings
        // the width back to -1, so a second look without a new change gives false.
        const bool pending = screen.GetRequestedWidth() != -1;
        screen.ApplyPendingResolution();
        return pending;
    }

    Mirel::Host::DefaultsStore m_Store{""};
};

// Older layouts, filled by hand.
struct QualitySettingVersion1
{
    // Carries the type name of the current record, so the old and new forms differ in layout and
    // version but not in name.
    static const char* GetTypeString() { return "QualitySetting"; }
    core::string name;
    // On by default, so a test has to clear it just for the records that should convert to a count
    // of 0.
    bool syncToVBL = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads after the single bool, so that what follows starts on a four-byte boundary.
        transfer.Align();
    }
};

// The current layout with any levels a file may hold.
class StoredQualitySettings : public GlobalGameManager
{
    // Shares id 47 with QualitySettings, as do the two older layouts below, so the data passes for
    // the same class.
    MIREL_DECLARE_OBJECT_CLASS(StoredQualitySettings, GlobalGameManager, 47)

public:
    explicit StoredQualitySettings(MemoryLabel label) : GlobalGameManager(label) {}
    // Written as it stands, without a check against the number of levels; tests use this to store
    // indices such as 1000.
    int32_t current = 0;
    std::vector<QualitySetting> levels;
    int32_t stripped = 0;
};

// Layout 4 holds a list of old records and a default index for mobile, but no current index. The
// reader has to take its index from the mobile value.
class QualitySettingsVersion4 : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(QualitySettingsVersion4, GlobalGameManager, 47)

public:
    explicit QualitySettingsVersion4(MemoryLabel label) : GlobalGameManager(label) {}
    std::vector<QualitySettingVersion1> levels;
    int32_t mobile = 1;
};

// Layout 2 has no list: a level is a field of its own, stored under the level's name.
class QualitySettingsVersion2 : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(QualitySettingsVersion2, GlobalGameManager, 47)

public:
    explicit QualitySettingsVersion2(MemoryLabel label) : GlobalGameManager(label) {}
    // Ends up at index 3, the place of Good among the built-in levels.
    QualitySettingVersion1 good;
};
} // namespace

// Field order, names and flags have to follow the stored form of QualitySettings. A read that does
// not convert takes the bytes by position, so swapping two lines here would put values into the
// wrong fields.
template <class TransferFunction>
void StoredQualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The same version that the current manager puts on its root node, so no upgrade step applies
    // to this data.
    transfer.SetVersion(5);
    transfer.Transfer(current, "m_CurrentQuality", 0x800);
    transfer.Transfer(levels, "m_QualitySettings", 0x800);
    transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(StoredQualitySettings)

template <class TransferFunction>
void QualitySettingsVersion4::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The lower number marks the data as old; it has to be read with conversion, because the
    // fields no longer line up with the current ones.
    transfer.SetVersion(4);
    transfer.Transfer(levels, "m_QualitySettings");
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(QualitySettingsVersion4)

template <class TransferFunction>
void QualitySettingsVersion2::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(good, "Good");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(QualitySettingsVersion2)

namespace
{
TEST_F(QualitySettingsTest, IsAProducibleGlobalManagerInSlotEleven)
{
    // Looks the class up by number, as a reader of stored data would, rather than through the C++
    // type.
    const ClassRecord* record = FindClassRecord(47);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "QualitySettings");
    EXPECT_EQ(GetSuperClassId(47), 6);
    Object* object = ProduceObject(47, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    // Producing the object does not install it. The slot stays empty until SetGlobalManager fills
    // it.
    EXPECT_EQ(GetQualitySettingsIfLoaded(), nullptr);
    SetGlobalManager(kManagerQualitySettings, object);
    EXPECT_EQ(&GetQualitySettings(), object);
    // Destroying the installed object also empties its slot, so the accessor gives null afterwards
    // and not a dangling pointer.
    DestroySingleObject(object);
    EXPECT_EQ(GetQualitySettingsIfLoaded(), nullptr);
}

TEST_F(QualitySettingsTest, BuiltInLevelsRunFromFastestToFantastic)
{
    QualitySettings settings(kMemDefault);
    settings.ResetToDefaults();
    // A reset selects the last built-in level as well as filling the list.
    EXPECT_EQ(settings.GetCurrentIndex(), QualitySettings::kFantastic);
    const std::vector<core::string> names = settings.GetQualitySettingsNames();
    const std::vector<core::string> expected = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    EXPECT_EQ(names, expected);

    const std::vector<QualitySetting>& levels = settings.GetLevels();
    struct Row
    {
        // The columns follow the order of these declarations, and the rows follow the order of the
        // names above. Row 3, for example, is Good: 2 pixel lights, 2 cascades, a raycast budget
        // of 256 and a shadow distance of 40.
        int pixelLights, shadows, cascades, blendWeights, textureQuality, antiAliasing, vSync, budget;
        float distance, lodBias;
        bool softParticles, softVegetation;
    };
    const Row rows[] = {
        {0, 0, 1, 1, 1, 0, 0, 4, 15, 0.3f, false, false},   {0, 0, 1, 2, 0, 0, 0, 16, 20, 0.4f, false, false},
        {1, 1, 1, 2, 0, 0, 0, 64, 20, 0.7f, false, false},  {2, 2, 2, 2, 0, 0, 1, 256, 40, 1.0f, false, true},
        {3, 2, 2, 4, 0, 2, 1, 1024, 70, 1.5f, true, true}, {4, 2, 4, 4, 0, 2, 1, 4096, 150, 2.0f, true, true},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        // Adds the level index to a failure message, since the checks below are the same for the
        // six rows.
        SCOPED_TRACE(i);
        const QualitySetting& level = levels[i];
        const Row& row = rows[i];
        EXPECT_EQ(level.pixelLightCount, row.pixelLights);
        EXPECT_EQ(level.shadows, row.shadows);
        EXPECT_EQ(level.shadowCascades, row.cascades);
        EXPECT_EQ(level.blendWeights, row.blendWeights);
        EXPECT_EQ(level.textureQuality, row.textureQuality);
        EXPECT_EQ(level.antiAliasing, row.antiAliasing);
        EXPECT_EQ(level.vSyncCount, row.vSync);
        EXPECT_EQ(level.particleRaycastBudget, row.budget);
        EXPECT_EQ(level.shadowDistance, row.distance);
        EXPECT_EQ(level.lodBias, row.lodBias);
        EXPECT_EQ(level.softParticles, row.softParticles);
        EXPECT_EQ(level.softVegetation, row.softVegetation);
        // From here on the values are common to the six levels, so they are not columns of the
        // table. The floats are compared exactly, which works because the literals have full float
        // precision.
        EXPECT_EQ(level.shadowProjection, 1);
        EXPECT_EQ(level.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(level.shadowCascade4Split.x, 0.06666667f);
        EXPECT_EQ(level.shadowCascade4Split.z, 0.46666667f);
    }
}

// Loads stored settings as the manager loader does: read, repair, then the after-load step.
void Load(QualitySettings& settings, StoredQualitySettings& stored, bool converting = false)
{
    // Starts from the built-in levels, so the stored data has to replace six existing entries and
    // not just fill an empty list. The repair comes before the last step, so that step finds a
    // list with at least one level and values in range.
    settings.ResetToDefaults();
    // The size belongs to the stored object, which is the source of the bytes, and not to the
    // settings being filled.
    Read(settings, stored, sizeof(StoredQualitySettings), converting);
    settings.CheckConsistency();
    settings.InitializeAfterLoad(0);
}

TEST_F(QualitySettingsTest, AnEmptyStoredListGivesOneGoodLevel)
{
    StoredQualitySettings stored(kMemDefault);
    // Index 4 would fit the six built-in levels but not an empty list, so the result 0 shows that
    // the index is checked against the repaired list.
    stored.current = 4;
    for (bool converting : {false, true})
    {
        // A fresh object for each way of reading keeps the first result from hiding a failure in
        // the second.
        QualitySettings settings(kMemDefault);
        Load(settings, stored, converting);
        ASSERT_EQ(settings.GetLevels().size(), 1u);
        EXPECT_EQ(settings.GetLevels()[0].name, "Good");
        // A budget of 256 is that of the built-in Good level, so the replacement has that level's
        // values and not just its name.
        EXPECT_EQ(settings.GetLevels()[0].particleRaycastBudget, 256);
        EXPECT_EQ(settings.GetCurrentIndex(), 0);
    }
}

TEST_F(QualitySettingsTest, LoadedFieldsAreClampedIntoTheirRanges)
{
    struct Case
    {
        // One input goes into many fields of a level; the other columns say what each of those
        // fields must hold after the repair.
        int32_t in, cascades, blendWeights, antiAliasing, shadows, textureQuality, vSync, maximumLOD, pixelLights;
    };
    // Some fields accept only certain steps and round down: input 3 gives 2 cascades, 2 blend
    // weights and multisampling 2, while 5 gives 4 for each of them. Others are cut at their ends:
    // 16 gives texture quality 10 and maximum LOD level 7. The pixel light count has a lower bound
    // of 0 here but keeps 16 as it is.
    const Case cases[] = {
        {-5, 1, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 1, 1, 1, 1},
        {2, 2, 2, 2, 2, 2, 2, 2, 2},  {3, 2, 2, 2, 2, 3, 2, 3, 3}, {5, 4, 4, 4, 2, 5, 2, 5, 5},
        {8, 4, 4, 8, 2, 8, 2, 7, 8},  {16, 4, 4, 8, 2, 10, 2, 7, 16},
    };
    StoredQualitySettings stored(kMemDefault);
    for (const Case& c : cases)
    {
        QualitySetting level;
        level.shadowCascades = level.blendWeights = level.antiAliasing = level.shadows = c.in;
        level.textureQuality = level.vSyncCount = level.maximumLODLevel = level.pixelLightCount = c.in;
        // These three have plain ranges without gaps, so their expected values are computed with
        // std::clamp below and need no column.
        level.shadowResolution = level.shadowProjection = level.anisotropicTextures = c.in;
        stored.levels.push_back(level);
    }
    QualitySetting negative;
    negative.shadowDistance = -1.0f;
    negative.shadowNearPlaneOffset = -2.0f;
    negative.lodBias = -1.0f;
    stored.levels.push_back(negative);
    // A comparison with NaN is false, so a plain test for less than zero would let it through.
    // This record checks that it becomes 0 all the same.
    QualitySetting notANumber;
    notANumber.lodBias = std::numeric_limits<float>::quiet_NaN();
    notANumber.shadowDistance = std::numeric_limits<float>::quiet_NaN();
    stored.levels.push_back(notANumber);
    // Far past the ten levels stored here, so the repaired index has to be 9.
    stored.current = 1000;

    QualitySettings settings(kMemDefault);
    Load(settings, stored);
    const std::vector<QualitySetting>& levels = settings.GetLevels();
    ASSERT_EQ(levels.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.in);
        EXPECT_EQ(levels[i].shadowCascades, c.cascades);
        EXPECT_EQ(levels[i].blendWeights, c.blendWeights);
        EXPECT_EQ(levels[i].antiAliasing, c.antiAliasing);
        EXPECT_EQ(levels[i].shadows, c.shadows);
        EXPECT_EQ(levels[i].textureQuality, c.textureQuality);
        EXPECT_EQ(levels[i].vSyncCount, c.vSync);
        EXPECT_EQ(levels[i].maximumLODLevel, c.maximumLOD);
        EXPECT_EQ(levels[i].pixelLightCount, c.pixelLights);
        EXPECT_EQ(levels[i].shadowResolution, std::clamp(c.in, 0, 3));
        EXPECT_EQ(levels[i].shadowProjection, std::clamp(c.in, 0, 1));
        EXPECT_EQ(levels[i].anisotropicTextures, std::clamp(c.in, 0, 2));
    }
    // The negative record sits right after the eight cases, at index 8, and the NaN record is the
    // last one, at index 9.
    const QualitySetting& repaired = levels[std::size(cases)];
    EXPECT_EQ(repaired.shadowDistance, 0.0f);
    EXPECT_EQ(repaired.shadowNearPlaneOffset, 0.0f);
    EXPECT_EQ(repaired.lodBias, 0.0f);
    EXPECT_EQ(levels.back().lodBias, 0.0f);
    EXPECT_EQ(levels.back().shadowDistance, 0.0f);
    // The index lands on the last level.
    EXPECT_EQ(settings.GetCurrentIndex(), int32_t(levels.size()) - 1);
}

TEST_F(QualitySettingsTest, TheRememberedLevelIsClampedAndOnlyAnIntegerCounts)
{
    StoredQualitySettings stored(kMemDefault);
    stored.levels = QualitySettings::InitializeDefaultLevels();
    // The level to expect whenever the preferences give no usable number.
    stored.current = 3;
    struct Case
    {
        int kind; // 0: none, 1: integer, 2: text
        int32_t value;
        int32_t expected;
    };
    // A remembered integer wins over the stored index 3 and is clamped to the six levels: 9
    // becomes 5 and -3 becomes 0. The text "1" is not read as a number, so 3 stays.
    for (const Case& c : {Case{0, 0, 3}, Case{1, 9, 5}, Case{1, -3, 0}, Case{1, 1, 1}, Case{2, 0, 3}})
    {
        // Removes the value left by the previous case, and with it the one that the loop began
        // with.
        PlayerPrefs::DeleteAll();
        if (c.kind == 1)
            PlayerPrefs::SetInt("MirelGraphicsQuality", c.value);
        else if (c.kind == 2)
            PlayerPrefs::SetString("MirelGraphicsQuality", "1");
        QualitySettings settings(kMemDefault);
        Load(settings, stored);
        EXPECT_EQ(settings.GetCurrentIndex(), c.expected) << c.kind << " " << c.value;
    }
}

TEST_F(QualitySettingsTest, ChangingTheLevelRemembersItAndReappliesTheDisplayOnlyWhenAsked)
{
    QualitySettings settings(kMemDefault);
    settings.ResetToDefaults();
    // Fantastic (multisampling 2, vertical sync 1) to Simple (0, 0).
    settings.SetCurrentIndex(2, true);
    // The look also consumes the request, so the next check cannot mistake it for a new one.
    EXPECT_TRUE(Reapplied());
    EXPECT_EQ(PlayerPrefs::GetInt("MirelGraphicsQuality", -1), 2);

    // Multisampling and vertical sync differ again between these two levels, so it is the false
    // argument alone that holds the display back.
    settings.SetCurrentIndex(5, false);
    EXPECT_FALSE(Reapplied());
    EXPECT_EQ(PlayerPrefs::GetInt("MirelGraphicsQuality", -1), 5);

    // The same level again is still remembered; nothing expensive differs.
    PlayerPrefs::DeleteAll();
    // The key was just deleted, so finding 5 below proves that this call wrote it, although the
    // level did not change.
    settings.SetCurrentIndex(5, true);
    EXPECT_FALSE(Reapplied());
    EXPECT_EQ(PlayerPrefs::GetInt("MirelGraphicsQuality", -1), 5);

    // An index out of range is clamped and not refused: 99 gives the last level, 5, and -4 gives
    // 0.
    settings.SetCurrentIndex(99, false);
    EXPECT_EQ(settings.GetCurrentIndex(), 5);
    settings.SetCurrentIndex(-4, false);
    EXPECT_EQ(settings.GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, TheCurrentLevelReachesTexturesAndLevelOfDetail)
{
    // Has to exist before Load, which passes the level of detail values on to it. TearDown
    // destroys it.
    CreateLODGroupManager();
    StoredQualitySettings stored(kMemDefault);
    stored.levels = QualitySettings::InitializeDefaultLevels();
    stored.current = 4;
    // Higher than the maximum LOD level of the chosen quality level, so the two can be told apart
    // in the result.
    stored.stripped = 2;
    QualitySettings settings(kMemDefault);
    Load(settings, stored);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    int minimum = 0, maximum = 0;
    Texture::GetGlobalAnisotropicLimits(minimum, maximum);
    // Mode 2 raises the lower limit to the forced minimum and opens the upper one fully; mode 0,
    // checked further down, brings the upper limit to 1.
    EXPECT_EQ(minimum, Texture::kForcedMinimumAnisotropy);
    EXPECT_EQ(maximum, Texture::kMaximumAnisotropy);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0);
    EXPECT_EQ(GetLODGroupManagerPtr()->GetLODBias(), 1.5f);
    // Play mode is on in the player, so the stripped level raises the level's own 0.
    EXPECT_EQ(GetLODGroupManagerPtr()->GetMaximumLOD(), 2);

    // Textures and level of detail follow at once even though the argument is false; that argument
    // holds back just the display.
    settings.SetCurrentIndex(0, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    Texture::GetGlobalAnisotropicLimits(minimum, maximum);
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_EQ(GetLODGroupManagerPtr()->GetLODBias(), 0.3f);

    // The setters change the current level, clamp the value as loading does (7 becomes 2) and
    // apply it straight away.
    settings.SetAnisotropicTextures(7);
    EXPECT_EQ(settings.GetCurrent().anisotropicTextures, 2);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    // Called for its side effect: it clears a request that may still be waiting, so the next check
    // sees what SetVSyncCount alone causes.
    Reapplied();
    settings.SetVSyncCount(3);
    EXPECT_EQ(settings.GetCurrent().vSyncCount, 2);
    EXPECT_TRUE(Reapplied());
    // The count is already 2 after clamping, so nothing changes and the display is left alone.
    settings.SetVSyncCount(2);
    EXPECT_FALSE(Reapplied());
    settings.SetShadowDistance(-4.0f);
    EXPECT_EQ(settings.GetShadowDistance(), 0.0f);
}

TEST_F(QualitySettingsTest, StoredFormMatchesTheFileLayout)
{
    QualitySettings settings(kMemDefault);
    settings.ResetToDefaults();
    const TypeTree tree = BuildTree(settings, sizeof(QualitySettings));
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).GetType(), "QualitySettings");
    EXPECT_EQ(TypeTreeIterator(&tree, 0).GetNode().m_Version, 5);
    const int level = FindNode(tree, "data");
    // A missing node is reported as a negative index, which has to be caught before the cast to
    // size_t turns it into a huge position.
    ASSERT_GE(level, 0);
    EXPECT_STREQ(TypeTreeIterator(&tree, size_t(level)).GetType(), "QualitySetting");
    EXPECT_EQ(TypeTreeIterator(&tree, size_t(level)).GetNode().m_Version, 2);
    const std::pair<const char*, uint32_t> flags[] = {
        {"m_CurrentQuality", 0x800},  {"m_QualitySettings", 0x800}, {"m_StrippedMaximumLODLevel", 0},
        {"softVegetation", 0x801},    {"softParticles", 0x800},     {"vSyncCount", 0x800},
    };
    for (const auto& [name, flag] : flags)
    {
        const int node = FindNode(tree, name);
        ASSERT_GE(node, 0) << name;
        // The mask keeps the low 14 bits, so higher flags such as the one tested below do not
        // disturb the comparison.
        EXPECT_EQ(TypeTreeIterator(&tree, size_t(node)).GetNode().m_MetaFlag & 0x3FFF, flag) << name;
    }
    const int split = FindNode(tree, "shadowCascade4Split");
    ASSERT_GE(split, 0);
    EXPECT_STREQ(TypeTreeIterator(&tree, size_t(split)).GetType(), "Vector3f");
    EXPECT_EQ(TypeTreeIterator(&tree, size_t(split)).GetNode().m_MetaFlag & 0x200000u, 0x200000u);
    // Nodes are stored with the parent before its children, so the next index is the first
    // component. The flag belongs to the vector as a whole and must not be repeated there.
    EXPECT_EQ(TypeTreeIterator(&tree, size_t(split) + 1).GetNode().m_MetaFlag & 0x200000u, 0u);
    // vSyncCount follows the four bools.
    EXPECT_EQ(FindNode(tree, "vSyncCount"), FindNode(tree, "billboardsFaceCameraPosition") + 1);

    // Index, count, six records of 88 bytes plus their names (72 bytes with counts and padding),
    // stripped level.
    const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(settings);
    // A name takes a four-byte count and its characters padded to a multiple of four: Fastest 12,
    // Fast 8, Simple 12, Good 8, Beautiful 16 and Fantastic 16, which makes 72. The whole comes to
    // 612 bytes.
    EXPECT_EQ(data.size(), 4u + 4u + 6u * 88u + 72u + 4u);

    settings.SetCurrentIndex(2, false);
    // Not reset before the read, so the levels and names compared below come from the data and not
    // from the built-in list.
    QualitySettings copy(kMemDefault);
    Read(copy, settings, sizeof(QualitySettings), false);
    EXPECT_EQ(copy.GetCurrentIndex(), 2);
    EXPECT_EQ(copy.GetQualitySettingsNames(), settings.GetQualitySettingsNames());
    EXPECT_EQ(copy.GetLevels()[4].lodBias, 1.5f);
}

TEST_F(QualitySettingsTest, OlderLayoutsTakeTheBuiltInNamesAndTheMobileDefault)
{
    QualitySettingsVersion4 version4(kMemDefault);
    version4.levels.resize(6);
    // A name that no built-in level has, so that it would show up below if the conversion kept it.
    for (QualitySettingVersion1& level : version4.levels)
        level.name = "unnamed";
    version4.levels[3].syncToVBL = false;
    version4.mobile = 1;
    QualitySettings settings(kMemDefault);
    settings.ResetToDefaults();
    Read(settings, version4, sizeof(QualitySettingsVersion4), true);
    // Layout 4 stores no current index, so the mobile value 1 takes its place.
    EXPECT_EQ(settings.GetCurrentIndex(), 1);
    EXPECT_EQ(settings.GetLevels()[0].name, "Fastest");
    EXPECT_EQ(settings.GetLevels()[5].name, "Fantastic");
    // The first record layout's bool becomes the count.
    EXPECT_EQ(settings.GetLevels()[0].vSyncCount, 1);
    EXPECT_EQ(settings.GetLevels()[3].vSyncCount, 0);

    QualitySettingsVersion2 version2(kMemDefault);
    version2.good.name = "Stored Good";
    // Brings the built-in levels back, because the data to come holds one level and the other five
    // have to come from here.
    settings.ResetToDefaults();
    Read(settings, version2, sizeof(QualitySettingsVersion2), true);
    ASSERT_EQ(settings.GetLevels().size(), 6u);
    // Unlike the list of layout 4, a level stored under its own field keeps the name from the
    // data.
    EXPECT_EQ(settings.GetLevels()[3].name, "Stored Good");
    EXPECT_EQ(settings.GetLevels()[3].vSyncCount, 1);
    EXPECT_EQ(settings.GetLevels()[4].name, "Beautiful");
    // Absent: the mobile default.
    EXPECT_EQ(settings.GetCurrentIndex(), 2);
    // The built-in levels have projection 1 after a reset. Reading this old layout sets it to 0 in
    // the six levels, including the five that the data does not mention.
    for (const QualitySetting& level : settings.GetLevels())
        EXPECT_EQ(level.shadowProjection, 0);
}
} // namespace
