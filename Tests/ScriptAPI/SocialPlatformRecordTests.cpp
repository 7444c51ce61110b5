/*
 * Checks the values that freshly made social platform records start with and the text they give
 * from ToString. The records are made with SR::New and read through their getters, and the query
 * and the local user also through the interfaces they implement. The tests share only two small
 * string helpers and no state, so they can run in any order.
 */
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/SocialPlatforms/SocialPlatformRecords.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace social_platform_record_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace SP = MirelEngine::SocialPlatforms;
using SR::Ref;
using Text = Ref<System::String>;

Text T(const char* text)
{
    return Text(System::String::New(text));
}

// Spells out a null string so that it cannot pass for an empty one: the formatted score value
// below must be "" and would fail as "<null>".
std::string Utf8(const Text& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

TEST(SocialPlatformRecords, ANewLeaderboardQueryAsksForTheFirstTenOfAllPlayersOverAllTime)
{
    Ref<SP::LeaderboardQuery> query = SR::New<SP::LeaderboardQuery>();
    EXPECT_EQ(query->get_range().from, 1);
    EXPECT_EQ(query->get_range().count, 10);
    EXPECT_EQ(query->get_userScope(), SP::ScoreUserScope::AllPlayers);
    EXPECT_EQ(query->get_timeScope(), SP::ScoreTimeScope::AllTime);
    EXPECT_FALSE(query->get_loading());
    EXPECT_EQ(query->get_maxRange(), 0u);
    // Both lists have to exist from the start: they are empty arrays rather than null, so callers
    // can take the length without checking.
    EXPECT_EQ(query->get_scores()->GetLength(), 0);
    EXPECT_EQ(query->GetUserFilter()->GetLength(), 0);
    EXPECT_EQ(Utf8(query->get_id()), SP::kPlaceholderLeaderboardID);
    EXPECT_EQ(Utf8(query->get_title()), SP::kPlaceholderLeaderboardID);
    EXPECT_EQ(Utf8(query->get_localUserScore()->get_leaderboardID()), SP::kPlaceholderLeaderboardID);
    EXPECT_EQ(query->get_localUserScore()->get_value(), 0);

    // The platform reads the query through its interface.
    SP::ILeaderboardQuery& asked = *query;
    // The interface reference was taken before these changes, so reading them back through it
    // shows that it views the same object.
    query->set_id(T("best.times"));
    query->set_userScope(SP::ScoreUserScope::FriendsOnly);
    query->set_timeScope(SP::ScoreTimeScope::Week);
    EXPECT_EQ(Utf8(asked.get_id()), "best.times");
    EXPECT_EQ(asked.get_userScope(), SP::ScoreUserScope::FriendsOnly);
    EXPECT_EQ(asked.get_timeScope(), SP::ScoreTimeScope::Week);
    const std::string line = Utf8(query->ToString());
    // Only the parts are searched for, so the order and the separators of the text are left open.
    // The scopes appear by name and a flag as "False".
    for (const char* part : {"best.times", "FriendsOnly", "Week", "False"})
        EXPECT_NE(line.find(part), std::string::npos) << line;
}

TEST(SocialPlatformRecords, AnAchievementOfAnIdCarriesTheMinimumDateAndAScoreTheCurrentTime)
{
    Ref<SP::AchievementRecord> achievement = SR::New<SP::AchievementRecord>(T("first.bridge"), 50.0);
    // This constructor does not read the clock: the date stays at zero ticks until something sets
    // it.
    EXPECT_EQ(achievement->get_lastReportedDate().get_Ticks(), 0);
    EXPECT_FALSE(achievement->get_completed());
    EXPECT_FALSE(achievement->get_hidden());
    EXPECT_EQ(Utf8(SR::New<SP::AchievementRecord>()->get_id()), SP::kPlaceholderAchievementID);
    // Finding the text at position 0 means the line starts with it. The date that follows is not
    // compared.
    EXPECT_EQ(Utf8(achievement->ToString()).find("first.bridge - 50 - False - False - "), 0u)
        << Utf8(achievement->ToString());

    // The score takes its date from the clock, so the exact value is unknown. It is bracketed by
    // two readings, with equality allowed because the clock may not advance between them.
    const int64_t before = System::DateTime::get_Now().get_Ticks();
    Ref<SP::ScoreRecord> score = SR::New<SP::ScoreRecord>(T("best.times"), int64_t(1234));
    const int64_t after = System::DateTime::get_Now().get_Ticks();
    EXPECT_GE(score->get_date().get_Ticks(), before);
    EXPECT_LE(score->get_date().get_Ticks(), after);
    EXPECT_EQ(score->get_date().get_Kind(), System::DateTimeKind::Local);
    EXPECT_EQ(score->get_rank(), -1);
    EXPECT_EQ(Utf8(score->get_userID()), SP::kPlaceholderUserID);
    EXPECT_EQ(Utf8(score->get_formattedValue()), "");
    const std::string line = Utf8(score->ToString());
    EXPECT_NE(line.find("1234"), std::string::npos) << line;
    EXPECT_NE(line.find("best.times"), std::string::npos) << line;
}

TEST(SocialPlatformRecords, ProfilesStartAsOfflinePlaceholdersWithAPicture)
{
    Ref<SP::LocalUserProfileRecord> local = SR::New<SP::LocalUserProfileRecord>();
    EXPECT_EQ(Utf8(local->get_userName()), SP::kPlaceholderUserName);
    EXPECT_EQ(Utf8(local->get_id()), SP::kPlaceholderUserID);
    EXPECT_EQ(local->get_state(), 3);
    EXPECT_FALSE(local->get_isFriend());
    // The test stops here without a picture, because the lines below call into it.
    ASSERT_FALSE(local->get_image().IsNull());
    EXPECT_EQ(local->get_image()->get_width(), 32);
    EXPECT_EQ(local->get_image()->get_height(), 32);
    EXPECT_EQ(local->get_friends()->GetLength(), 0);
    SP::ILocalPlayer& player = *local;
    EXPECT_FALSE(player.get_authenticated());
    // Set on the record and seen through the interface reference taken earlier, which started out
    // as not authenticated.
    local->SetAuthenticated(true);
    EXPECT_TRUE(player.get_authenticated());
    // The picture lives until it is destroyed.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(local->get_image().Get()), false);

    // The picture may be null, as the text does not include it. The constructor takes the flag
    // before the number, whereas ToString writes the number first: true, 10 becomes "10 - True".
    Ref<SP::AchievementDescriptionRecord> description = SR::New<SP::AchievementDescriptionRecord>(
        T("a"), T("Title"), Ref<MirelEngine::Texture2D>(), T("Done"), T("Not yet"), true, 10);
    EXPECT_EQ(Utf8(description->ToString()), "a - Title - Done - Not yet - 10 - True");
}
} // namespace
} // namespace social_platform_record_tests
