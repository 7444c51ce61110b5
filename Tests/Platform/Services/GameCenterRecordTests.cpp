#include "Platform/Services/AppAchievements.h"
#include "Platform/Services/GameCenterRecord.h"
#include "Platform/Services/GameCenterStandIn.h"
#include "Platform/Services/GameKitStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Mirel::Services;

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> s_Answers;

bool KeepAnswer(const char*, const char* method, const char* text)
{
    s_Answers.push_back(std::string(method) + ":" + text);
    return true;
}

// The stand-ins as a new start of the player has them: the game's table, then the record.
GameCenterRecordRead StartPlayer(const std::string& path, std::string& message)
{
    GameCenterScript binding;
    binding.descriptions = AppGameCenterDescriptions();
    SetGameCenterScript(binding);
    GameKitScript platform;
    platform.descriptions = AppAchievementDescriptions();
    SetGameKitScript(platform);
    const GameCenterRecordRead read = OpenGameCenterRecord(path, message);
    GameCenterAuthenticate(true);
    return read;
}

class GameCenterRecordFile : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/GameCenterRecordXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = (folder / "GameCenter.dat").string();
        TakeJournal();
        DiscardWaitingAnswers();
    }
    void TearDown() override
    {
        TakeJournal();
        DiscardWaitingAnswers();
        ResetGameCenterStandIn();
        ResetGameKitStandIn();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::string path;
};

std::string PageText(std::string_view language = {})
{
    std::string page;
    for (const GameKitViewRow& row : GameKitAchievementsPage(language))
        page += row.title + " " + std::to_string(int(row.percent)) + (row.completed ? " done\n" : "\n");
    return page;
}
} // namespace

// A written record reads back to the same states, and no byte string that is not one whole record
// is taken: every cut of a good record, each broken field, a wrong count or checksum, what lies past
// the bounds.
TEST(GameCenterRecord, ReadsBackWhatItWroteAndTakesNothingElse)
{
    const std::vector<GameCenterRecordAchievement> states = {
        {"result_value_seven", 100.0, true, 1790000000}, {"stunts_250", 12.345678901234567, false, 0},
        {"\xC3\xBC" "ber", 0.0, false, -5}};
    const std::string good = FormatGameCenterRecord(states);
    std::vector<GameCenterRecordAchievement> read;
    std::string error;
    ASSERT_TRUE(ParseGameCenterRecord(good, read, error)) << error;
    ASSERT_EQ(read.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i)
    {
        EXPECT_EQ(read[i].id, states[i].id);
        EXPECT_EQ(read[i].percent, states[i].percent);
        EXPECT_EQ(read[i].completed, states[i].completed);
        EXPECT_EQ(read[i].lastReportedSeconds, states[i].lastReportedSeconds);
    }
    EXPECT_EQ(FormatGameCenterRecord(read), good);
    ASSERT_TRUE(ParseGameCenterRecord(FormatGameCenterRecord({}), read, error)) << error;
    EXPECT_TRUE(read.empty());

    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(ParseGameCenterRecord(good.substr(0, cut), read, error)) << "cut at " << cut;
    // A record of the lines, its end counting them; its checksum does not matter, the lines being
    // refused before the end is read.
    const auto record = [](const std::string& lines) {
        const size_t count = size_t(std::count(lines.begin(), lines.end(), '\n'));
        return "MirelGameCenter 1\n" + lines + "end\t" + std::to_string(count) + "\t00000000\n";
    };
    const std::string overlong(kGameCenterRecordMaxIdBytes + 1, 'x');
    const struct
    {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"another header", "MirelGameCenter 2\nend\t0\t00000000\n"},
        {"a percent above 100", record("a\tx\t100.5\t1\t0\n")},
        {"a negative percent", record("a\tx\t-1\t0\t0\n")},
        {"a percent that is no number", record("a\tx\tnan\t0\t0\n")},
        {"an infinite percent", record("a\tx\t1e999\t0\t0\n")},
        {"a completed flag of 2", record("a\tx\t1\t2\t0\n")},
        {"a date past 64 bits", record("a\tx\t1\t0\t99999999999999999999\n")},
        {"a missing field", record("a\tx\t1\t0\n")},
        {"an extra field", record("a\tx\t1\t0\t0\t0\n")},
        {"an empty id", record("a\t\t1\t0\t0\n")},
        {"an overlong id", record("a\t" + overlong + "\t1\t0\t0\n")},
        {"a control character in an id", record("a\tx\x01y\t1\t0\t0\n")},
        {"a repeated id", record("a\tx\t1\t0\t0\na\tx\t2\t0\t0\n")},
        {"an unknown line", record("s\tboard\t5\t0\n")},
        {"a wrong count", good.substr(0, good.find("end\t")) + "end\t2" + good.substr(good.find("end\t") + 5)},
        {"a changed byte", std::string(good).replace(good.find("stunts"), 1, "S")},
        {"bytes past the end", good + "a\tx\t1\t0\t0\n"},
        {"no line end after the end", good.substr(0, good.size() - 1)},
        {"more than a record may be", std::string(kGameCenterRecordMaxBytes + 1, '\n')},
    };
    for (const auto& c : damaged)
    {
        read = {{"kept"}};
        EXPECT_FALSE(ParseGameCenterRecord(c.bytes, read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(read.size(), 1u) << c.what << ": a refused record changed the states";
    }
    // The most achievements a record holds, each with the longest id, read back; what it cannot
    // hold is not written, so the record never reads as damaged.
    std::vector<GameCenterRecordAchievement> many(kGameCenterRecordMaxAchievements);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {std::to_string(i) + std::string(kGameCenterRecordMaxIdBytes - std::to_string(i).size(), 'x'), 100.0,
                   true, -1234567890123};
    ASSERT_TRUE(ParseGameCenterRecord(FormatGameCenterRecord(many), read, error)) << error;
    EXPECT_EQ(read.size(), many.size());
    std::string tooMany = FormatGameCenterRecord(many);
    tooMany.insert(tooMany.find("end\t"), "a\textra\t1\t0\t0\n");
    EXPECT_FALSE(ParseGameCenterRecord(tooMany, read, error)) << "more achievements than a record holds";
    const std::vector<GameCenterRecordAchievement> unholdable = {
        {"kept", 50.0}, {"", 1.0}, {overlong, 1.0}, {"tab\tin", 1.0}, {"kept", 60.0}, {"high", 100.5}};
    many.push_back({"one more", 1.0});
    const std::vector<GameCenterRecordAchievement>* const lists[] = {&unholdable, &many};
    for (const auto* states : lists)
    {
        ASSERT_TRUE(ParseGameCenterRecord(FormatGameCenterRecord(*states), read, error)) << error;
        EXPECT_EQ(read.size(), states == &many ? kGameCenterRecordMaxAchievements : 1u);
        EXPECT_EQ(read[0].id, (*states)[0].id);
    }
}

// Earned, then a new start on the same folder: the platform's page and the binding's states have
// the achievement, the next completion of it shows no banner again, progress goes on from where it
// was, and a reset stays a reset at the start after.
TEST_F(GameCenterRecordFile, TheStatesComeBackAtTheNextStartOnTheSameFolder)
{
    std::string message;
    ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Missing);
    GameCenterReportAchievement("result_value_seven", 100.0f);
    GameCenterReportAchievement("stunts_250", 40.0f);
    EXPECT_EQ(TakeGameKitCompletionBanners(), std::vector<std::string>{"First crossing"});

    // A crash in the middle of a later write leaves its new file half written beside the record.
    WriteBytes(folder / "GameCenter.dat.tmp.Ab12Cd", "MirelGameCenter 1\na\tflips_5");
    ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Read) << message;
    EXPECT_EQ(PageText(), "First crossing 100 done\n250 stunts 40\n");
    EXPECT_EQ(PageText("de"), "Erste \xC3\x9C" "berquerung 100 done\n250 Stunts 40\n");
    DiscardWaitingAnswers();
    s_Answers.clear();
    GameCenterLoadAchievements();
    AdvanceServiceFrame(&KeepAnswer);
    EXPECT_EQ(s_Answers, std::vector<std::string>{std::string(kGameCenterAchievementsLoaded) +
                                                  ":result_value_seven\t1\t100\nstunts_250\t0\t40\n"});
    GameCenterReportAchievement("result_value_seven", 100.0f);
    GameCenterReportAchievement("stunts_250", 100.0f);
    EXPECT_EQ(TakeGameKitCompletionBanners(std::string_view("de")), std::vector<std::string>{"250 Stunts"});

    GameCenterResetAchievements();
    ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Read) << message;
    EXPECT_EQ(PageText(), "");
    EXPECT_TRUE(GetGameCenterAchievements().empty());
}

// A damaged record (cut off, or not a record at all) is set aside, never replaced, and the page
// starts empty; the next report writes a whole new record. A record that cannot be read is left
// alone: nothing this session earns is written over it.
TEST_F(GameCenterRecordFile, ADamagedRecordIsKeptAsideAndAnUnreadableOneIsNotWrittenOver)
{
    std::string message;
    ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Missing);
    GameCenterReportAchievement("flips_500", 100.0f);
    const std::string whole = ReadBytes(path);
    for (const std::string& bytes : {whole.substr(0, whole.size() / 2), std::string("\x89PNG\r\n\x1a\n", 8)})
    {
        SCOPED_TRACE(bytes.size());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        WriteBytes(path, bytes);
        ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Damaged);
        EXPECT_NE(message.find("GameCenter.dat.damaged"), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(path + ".damaged"), bytes);
        EXPECT_EQ(PageText(), "");
        // A second damaged file goes beside the first.
        WriteBytes(path, bytes);
        ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Damaged);
        EXPECT_EQ(ReadBytes(path + ".damaged.1"), bytes);
        GameCenterReportAchievement("barrels_250", 100.0f);
        ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Read) << message;
        EXPECT_EQ(PageText(), "250 barrels 100 done\n");
    }

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    ASSERT_EQ(StartPlayer(path, message), GameCenterRecordRead::Unreadable);
    EXPECT_FALSE(message.empty());
    GameCenterReportAchievement("flips_500", 100.0f);
    EXPECT_EQ(PageText(), "500 flips 100 done\n");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator()), 0);
}

// Every achievement of the game is titled in English and in German, on the page and in its banner,
// by what was done: no title is its id or the id made readable, and no two are alike.
TEST_F(GameCenterRecordFile, EveryAchievementOfTheGameIsTitledInEachLanguage)
{
    std::string message;
    StartPlayer(path, message);
    std::set<std::string> english, german;
    for (const GameKitDescription& description : AppAchievementDescriptions())
    {
        SCOPED_TRACE(description.id);
        GameCenterReportAchievement(description.id, 100.0f);
        const std::vector<std::string> banner = TakeGameKitCompletionBanners("en");
        ASSERT_EQ(banner.size(), 1u);
        EXPECT_EQ(banner[0], description.title.value_or(""));
        EXPECT_TRUE(english.insert(banner[0]).second) << "two achievements share " << banner[0];
        EXPECT_NE(banner[0], description.id);
        std::string readable = description.id;
        for (char& c : readable)
            c = c == '_' ? ' ' : c;
        EXPECT_NE(std::string(1, char(std::toupper(readable[0]))) + readable.substr(1), banner[0]);
        std::string inGerman;
        for (const GameKitViewRow& row : GameKitAchievementsPage("de-DE"))
            if (row.completed && german.count(row.title) == 0 && english.count(row.title) == 0)
                inGerman = row.title;
        EXPECT_FALSE(inGerman.empty()) << "no German title of its own";
        german.insert(inGerman);
        EXPECT_FALSE(description.achievedDescription.value_or("").empty());
        EXPECT_FALSE(description.unachievedDescription.value_or("").empty());
    }
    EXPECT_EQ(german.size(), english.size());
    EXPECT_EQ(AppGameCenterDescriptions().size(), english.size());
}
