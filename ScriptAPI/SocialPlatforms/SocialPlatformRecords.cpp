/*
 * Builds the social records in a complete starting state and turns them into text for display.
 * Default constructors fill in placeholders and empty arrays, so a fresh record can be read or
 * printed before the platform has supplied data. The longer constructors store what they are
 * given. The ToString methods turn each value into text and pass the pieces to one of two helpers,
 * which either label them or separate them.
 */
#include "ScriptAPI/SocialPlatforms/SocialPlatformRecords.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

namespace MirelEngine::SocialPlatforms
{
namespace SR = Mirel::ScriptRuntime;
using System::String;
using Text = Ref<System::String>;

namespace
{
constexpr char kSeparator[] = " - ";

Text New(const char* text)
{
    return Text(String::New(text));
}

// The class library's default text of a value.
template <class T>
Text TextOf(const T& value)
{
    // Boxing gives the value a managed object whose own ToString is used, so a bool reads True or
    // False and an enum reads as its value name, such as AllTime.
    return SR::Box(value)->ToString();
}

// The texts joined, each label before its value.
Text Labelled(std::initializer_list<std::pair<const char*, Text>> parts)
{
    // Each part fills two places, label then value, so the five parts of a score need an array of
    // 10 and the ten parts of a query need 20.
    Ref<String::TextArray> texts = String::TextArray::New(static_cast<int32_t>(parts.size() * 2));
    int32_t i = 0;
    for (const auto& part : parts)
    {
        (*texts)[i++] = New(part.first);
        (*texts)[i++] = part.second;
    }
    return String::Concat(texts);
}

Text Separated(std::initializer_list<Text> values)
{
    Ref<String::TextArray> texts = String::TextArray::New(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const Text& value : values)
        (*texts)[i++] = value;
    // The separator goes only between entries, so five values give four separators; a null entry
    // adds no text but keeps its separators.
    return String::Join(New(kSeparator), texts);
}
} // namespace

// Each default profile creates its own texture, while the constructor below creates none. The
// friend flag and state come from the field initialisers.
UserProfileRecord::UserProfileRecord()
    : userName(New(kPlaceholderUserName))
    , id(New(kPlaceholderUserID))
    , image(SR::New<Texture2D>(32, 32))
{
}

UserProfileRecord::UserProfileRecord(Text name, Text userID, bool friendFlag, int32_t presence, Ref<Texture2D> photo)
    : userName(name)
    , id(userID)
    , isFriend(friendFlag)
    , state(presence)
    , image(photo)
{
}

// An empty array rather than null, so a script can read the friends' length before any have
// loaded.
LocalUserProfileRecord::LocalUserProfileRecord()
    : friends(UserArray::New(0))
{
}

AchievementRecord::AchievementRecord()
    : AchievementRecord(New(kPlaceholderAchievementID), 0.0)
{
}

// Zero ticks is 0001-01-01 00:00:00, which marks an achievement that was never reported.
AchievementRecord::AchievementRecord(Text achievementID, double percent)
    : lastReportedDate(System::DateTime(0, System::DateTimeKind::Unspecified))
    , id(achievementID)
    , percentCompleted(percent)
{
}

AchievementRecord::AchievementRecord(Text achievementID, double percent, bool completedFlag, bool hiddenFlag,
                                     System::DateTime reportedDate)
    : completed(completedFlag)
    , hidden(hiddenFlag)
    , lastReportedDate(reportedDate)
    , id(achievementID)
    , percentCompleted(percent)
{
}

Text AchievementRecord::ToString()
{
    // A default record starts as "unknown - 0 - False - False - ", followed by the text of the
    // minimum date.
    return Separated({id, TextOf(percentCompleted), TextOf(completed), TextOf(hidden), lastReportedDate.ToString()});
}

AchievementDescriptionRecord::AchievementDescriptionRecord(Text achievementID, Text titleText, Ref<Texture2D> picture,
                                                           Text achieved, Text unachieved, bool hiddenFlag,
                                                           int32_t pointCount)
    : title(titleText)
    , image(picture)
    , achievedDescription(achieved)
    , unachievedDescription(unachieved)
    , hidden(hiddenFlag)
    , points(pointCount)
    , id(achievementID)
{
}

Text AchievementDescriptionRecord::ToString()
{
    // Points come before the hidden flag here, the reverse of the constructor's argument order.
    return Separated({id, title, achievedDescription, unachievedDescription, TextOf(points), TextOf(hidden)});
}

// The date is read from the clock at construction, so two records made this way can differ even
// with equal arguments.
ScoreRecord::ScoreRecord(Text leaderboard, int64_t scoreValue)
    : ScoreRecord(leaderboard, scoreValue, New(kPlaceholderUserID), System::DateTime::get_Now(), String::Empty(), -1)
{
}

ScoreRecord::ScoreRecord(Text leaderboard, int64_t scoreValue, Text user, System::DateTime when, Text formatted,
                         int32_t position)
    : date(when)
    , formattedValue(formatted)
    , userID(user)
    , rank(position)
    , leaderboardID(leaderboard)
    , value(scoreValue)
{
}

Text ScoreRecord::ToString()
{
    // Uses the raw value, not formattedValue. The score inside a new query begins "Rank -1, value
    // 0, leaderboard unknown, player 0, date ".
    return Labelled({{"Rank ", TextOf(rank)},
                     {", value ", TextOf(value)},
                     {", leaderboard ", leaderboardID},
                     {", player ", userID},
                     {", date ", date.ToString()}});
}

LeaderboardQuery::LeaderboardQuery()
    : localUserScore(SR::New<ScoreRecord>(New(kPlaceholderLeaderboardID), int64_t(0)))
    , scores(ScoreArray::New(0))
    , title(New(kPlaceholderLeaderboardID))
    , userIDs(TextArray::New(0))
    , id(New(kPlaceholderLeaderboardID))
{
    // ScoreRange has no default values of its own, so the first ten ranks are set here.
    range.from = 1;
    range.count = 10;
}

Text LeaderboardQuery::ToString()
{
    // Reads the lengths of scores and userIDs, so neither may be null; the constructor's empty
    // arrays meet this until a setter replaces them.
    return Labelled({{"Id ", id},
                     {", title ", title},
                     {", loading ", TextOf(loading)},
                     {", range from ", TextOf(range.from)},
                     {", range count ", TextOf(range.count)},
                     {", entries ", TextOf(maxRange)},
                     {", scores ", TextOf(scores->GetLength())},
                     {", user scope ", TextOf(userScope)},
                     {", time scope ", TextOf(timeScope)},
                     {", user filter ", TextOf(userIDs->GetLength())}});
}

} // namespace MirelEngine::SocialPlatforms
