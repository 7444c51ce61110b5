/*
 * Holds everything the player's profile file stores as plain records, with one root that the
 * serializer writes behind a header. The root's constructor makes each of its lists, checked
 * integers and nested records, so code can fill a new profile at once; ids, names and a level's
 * current bridge stay null until set. Level, slot and entry ids also feed ProfileStore's file
 * paths, which ties these records to files outside the profile.
 */
#pragma once

#include "Game/Persistence/SaveModel.h"

// The profile file's messages: the root ProfileModel, its header, and the records of level groups,
// levels, saved bridges and entries, named flags and statistics.
namespace Game::Persistence
{
// A span of time in 100-nanosecond ticks; the statistics' accumulated time.
struct DurationValue
{
    MIREL_VALUE_TYPE(DurationValue, "Game.Persistence", "DurationValue")
    static constexpr int64_t kTicksPerMillisecond = 10000;
    static constexpr int64_t kTicksPerSecond = kTicksPerMillisecond * 1000;
    static constexpr int64_t kTicksPerMinute = kTicksPerSecond * 60;
    // 36,000,000,000, which no longer fits 32 bits; the int64_t constants keep the product wide.
    static constexpr int64_t kTicksPerHour = kTicksPerMinute * 60;
    static constexpr int64_t kTicksPerDay = kTicksPerHour * 24;
    MIREL_FIELD(int64_t, ticks);

    // The cast drops the fraction of a tick towards zero: 1.5 seconds gives 15,000,000 ticks. The
    // product has to be finite and fit int64_t, as the cast is undefined otherwise.
    static DurationValue FromSeconds(double seconds) { return DurationValue{static_cast<int64_t>(seconds * kTicksPerSecond)}; }
};

// The version has to reach the file even when it equals the default, since the reader takes a
// header without it as no profile.
class ProfileFileHeader final : public System::Object
{
    MIREL_CLASS(ProfileFileHeader, System::Object, "Game.Persistence", "ProfileFileHeader")
    MIREL_FIELD(ProfileFormatVersion, version) = ProfileFormatVersion::Version1;
};

// The map's entry.
struct CheckedIntMapEntry
{
    // Key and value have the types of a ProfileModel::DeviceTotals pair, so the two change
    // together.
    MIREL_VALUE_TYPE(CheckedIntMapEntry, "Game.Persistence", "CheckedIntMapEntry")
    MIREL_FIELD(Ref<String>, key);
    MIREL_FIELD(Ref<CheckedIntValue>, value);
};

class LevelGroupRecord final : public System::Object
{
    MIREL_CLASS(LevelGroupRecord, System::Object, "Game.Persistence", "LevelGroupRecord")
    MIREL_FIELD(Ref<String>, id);
    MIREL_FIELD(bool, flag) = false;
};

class BridgeSlotRecord final : public System::Object
{
    MIREL_CLASS(BridgeSlotRecord, System::Object, "Game.Persistence", "BridgeSlotRecord")
    MIREL_FIELD(Ref<String>, id);
    MIREL_FIELD(Ref<String>, name);
    // UTC ticks since 0001-01-01.
    MIREL_FIELD(int64_t, modifiedTicks) = 0;
};

class LevelEntryRecord final : public System::Object
{
    MIREL_CLASS(LevelEntryRecord, System::Object, "Game.Persistence", "LevelEntryRecord")
    MIREL_FIELD(Ref<String>, id);
    MIREL_FIELD(Ref<String>, name);
    MIREL_FIELD(int64_t, savedTicks) = 0;
    MIREL_FIELD(LevelEntryKind, kind) = LevelEntryKind::Kind0;
    MIREL_FIELD(int32_t, score) = 0;
    MIREL_FIELD(Ref<Vector3Record>, firstPoint);
    MIREL_FIELD(Ref<Vector3Record>, secondPoint);
};

class LevelRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelRecord, System::Object, "Game.Persistence", "LevelRecord")
    LevelRecord();
    using Bridges = RefList<BridgeSlotRecord>;
    using Entries = RefList<LevelEntryRecord>;
    // Joined to the group's id in file paths: group "g1" and level "l2" give "g1_l2", and a slot
    // "s3" makes it "g1_l2_s3". An id that is no plain name part raises there.
    MIREL_FIELD(Ref<String>, id);
    MIREL_FIELD(Ref<String>, secondaryId);
    MIREL_FIELD(int32_t, stars) = 0;
    MIREL_FIELD(int32_t, completions) = 0;
    MIREL_FIELD(bool, flag) = false;
    // Not made by the constructor, unlike the two lists, so test it for null.
    MIREL_FIELD(Ref<BridgeSlotRecord>, currentBridge);
    MIREL_FIELD(Ref<Bridges>, bridges);
    MIREL_FIELD(Ref<Entries>, entries);
};

class StatisticsRecord final : public System::Object
{
    MIREL_CLASS(StatisticsRecord, System::Object, "Game.Persistence", "StatisticsRecord")
    MIREL_FIELD(int32_t, counter1) = 0;
    MIREL_FIELD(int32_t, counter2) = 0;
    MIREL_FIELD(int32_t, counter3) = 0;
    MIREL_FIELD(int32_t, counter4) = 0;
    MIREL_FIELD(int32_t, counter5) = 0;
    // DurationValue gives ticks no initial value; the empty braces are what start the total at
    // zero.
    MIREL_FIELD(DurationValue, totalTime) = {};
};

// Kept in a list, so nothing in the model itself stops a key from appearing twice.
class NamedFlagRecord final : public System::Object
{
    MIREL_CLASS(NamedFlagRecord, System::Object, "Game.Persistence", "NamedFlagRecord")
    MIREL_FIELD(Ref<String>, key);
    MIREL_FIELD(bool, value) = false;
};

class ProfileModel final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProfileModel, System::Object, "Game.Persistence", "ProfileModel")
    ProfileModel();
    using LevelGroups = RefList<LevelGroupRecord>;
    using Levels = RefList<LevelRecord>;
    using NamedFlags = RefList<NamedFlagRecord>;
    using DeviceTotals = System::Collections::Generic::Dictionary<Ref<String>, Ref<CheckedIntValue>>;

    MIREL_FIELD(Ref<LevelGroups>, levelGroups);
    MIREL_FIELD(Ref<Levels>, levels);
    // Read checked integers through TryGet: false means the words disagree, which is not the same
    // as a stored zero.
    MIREL_FIELD(Ref<CheckedIntValue>, currency);
    MIREL_FIELD(Ref<CheckedIntValue>, purchaseCount);
    MIREL_FIELD(Ref<CheckedIntValue>, purchasedCurrency);
    MIREL_FIELD(Ref<CheckedIntValue>, startupMarker);
    MIREL_FIELD(Ref<StatisticsRecord>, statistics);
    MIREL_FIELD(Ref<NamedFlags>, namedFlags);
    MIREL_FIELD(Ref<CheckedIntValue>, rewardGrantCount);
    MIREL_FIELD(Ref<DeviceTotals>, deviceRewardTotals);
    MIREL_FIELD(Ref<CheckedIntValue>, ratingDialogDone);

    // One line per level record with its index, for logs.
    Ref<String> DescribeLevels();
    MIREL_METHOD(DescribeLevels)
};
} // namespace Game::Persistence
