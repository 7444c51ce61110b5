// The player's options and environment variables as the README's table names them, each run on the
// built player headless and seen to take effect, so that an option renamed in the player (which
// the engine's command line would then pass over in silence) or added to the table without a run
// here fails. The table is read from the README itself: the first cell of each row of its section
// "The player's options" names the options of the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// The names in the first cell of each row of the README's options table: the words of its code
// spans that start with '-' (options) or "MIREL_" (environment variables, up to a '=').
std::set<std::string> TableNames(const std::string& readme)
{
    std::set<std::string> names;
    std::istringstream lines(readme);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line))
    {
        if (line.rfind("## ", 0) == 0)
        {
            inSection = line == "## The player's options";
            continue;
        }
        if (!inSection || line.rfind("| `", 0) != 0)
            continue;
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        std::istringstream words(cell);
        std::string word;
        while (words >> word)
        {
            std::string name;
            for (char c : word)
                if (c != '`')
                    name += c;
            if (const size_t equals = name.find('='); equals != std::string::npos)
                name.resize(equals);
            if (name.rfind("-", 0) == 0 || name.rfind("MIREL_", 0) == 0)
                names.insert(name);
        }
    }
    return names;
}

struct PlayerRun
{
    int status = -1;
    std::string log;
};

// One option's run: the environment and the player's options it adds, and what shows the option
// took effect, given the run's folder.
struct OptionCase
{
    std::vector<std::string> names;
    std::string environment;
    std::string options;
    // Called with the run and its folder; returns an empty string when the effect is there.
    std::string (*check)(const PlayerRun&, const fs::path&);
};

std::string Expect(bool holds, const std::string& what)
{
    return holds ? std::string() : what;
}

// Every run but the host script's ends by its own frame limit; each writes in a folder of its own.
const OptionCase kCases[] = {
    // A display named that is not there: without the option the player would take the window path.
    {{"-batchmode"}, "DISPLAY=:77", "-batchmode -frameLimit 5",
     [](const PlayerRun& run, const fs::path&) {
         return Expect(run.log.find("Mirel player: headless") != std::string::npos, "the player did not run headless");
     }},
    {{"-frameLimit"}, "", "-batchmode -frameLimit 7",
     [](const PlayerRun& run, const fs::path&) {
         return Expect(run.log.find("Mirel player: 7 frames run") != std::string::npos, "the run did not stop at 7 frames");
     }},
    // No frame limit: only the script's quit ends the run before the time limit.
    {{"-hostScript"}, "", "-batchmode -hostScript quit.txt",
     [](const PlayerRun& run, const fs::path&) {
         return Expect(run.log.find("applicationWillTerminate") != std::string::npos, "the script's quit did not reach the player");
     }},
    {{"-captureFrame", "-captureFile"}, "", "-batchmode -frameLimit 4 -captureFrame 3 -captureFile frame.png",
     [](const PlayerRun&, const fs::path& folder) {
         return Expect(FileText(folder / "frame.png").rfind("\x89PNG\r\n\x1a\n", 0) == 0, "no PNG file was written");
     }},
    {{"-audioOut"}, "", "-batchmode -frameLimit 30 -audioOut sound.wav",
     [](const PlayerRun&, const fs::path& folder) {
         const std::string wav = FileText(folder / "sound.wav");
         return Expect(wav.size() > 44 && wav.rfind("RIFF", 0) == 0 && wav.compare(8, 4, "WAVE") == 0,
                       "no WAV file with sound was written");
     }},
    {{"-firstScene"}, "", "-batchmode -frameLimit 60 -firstScene TestFlat",
     [](const PlayerRun& run, const fs::path&) {
         return Expect(run.log.find("GameStartup: loading the scene TestFlat") != std::string::npos,
                       "the start-up did not hand over to TestFlat");
     }},
    {{"MIREL_SERVICE_JOURNAL"}, "MIREL_SERVICE_JOURNAL=journal.txt", "-batchmode -frameLimit 30",
     [](const PlayerRun&, const fs::path& folder) {
         return Expect(!FileText(folder / "journal.txt").empty(), "no journal of the online stand-ins was written");
     }},
};

// The case run in a fresh folder of its own (its relative file names resolve there), removed after.
std::string RunCase(const OptionCase& c)
{
    std::string folder = (fs::temp_directory_path() / "PlayerOptionsXXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return "no run folder";
    const fs::path root = folder;
    std::ofstream(root / "quit.txt") << "screen 320 200 1\n5 quit\n";
    const std::string command = "cd " + Quoted(root) + " && env XDG_DATA_HOME=" + Quoted(root / "UserData") + " " +
                                c.environment + " timeout -k 5 60 " + Quoted(MIREL_PLAYER) + " " + c.options +
                                " > player.txt 2>&1";
    const int status = std::system(command.c_str());
    PlayerRun run;
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.log = FileText(root / "player.txt");
    std::string failure;
    if (run.status != 0)
        failure = "exit status " + std::to_string(run.status);
    else
        failure = c.check(run, root);
    if (!failure.empty())
        failure = c.options + ": " + failure + "\n" + run.log;
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failure;
}

TEST(PlayerOptions, EveryOptionOfTheReadmeTableIsRunHere)
{
    const std::string readme = FileText(fs::path(MIREL_SOURCE_DIR) / "README.md");
    ASSERT_FALSE(readme.empty()) << "README.md is not there";
    const std::set<std::string> named = TableNames(readme);
    ASSERT_FALSE(named.empty()) << "the README has no table in its section \"The player's options\"";
    std::set<std::string> covered;
    for (const OptionCase& c : kCases)
        covered.insert(c.names.begin(), c.names.end());
    EXPECT_EQ(named, covered) << "the README's table and the runs here name different options";
}

TEST(PlayerOptions, EachOptionTakesEffect)
{
    std::vector<std::future<std::string>> runs;
    for (const OptionCase& c : kCases)
        runs.push_back(std::async(std::launch::async, [&c] { return RunCase(c); }));
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const std::string failure = runs[i].get();
        if (failure.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        EXPECT_EQ(failure, "") << kCases[i].names.front();
    }
}

// A scene the build does not list is refused at the start, so the option's value is read and not
// passed over.
TEST(PlayerOptions, AFirstSceneTheBuildDoesNotListFailsTheStart)
{
    const OptionCase unknown{{"-firstScene"}, "", "-batchmode -frameLimit 60 -firstScene NoSuchScene",
                             [](const PlayerRun&, const fs::path&) { return std::string(); }};
    const std::string failure = RunCase(unknown);
    if (failure.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    EXPECT_NE(failure.find("exit status 1"), std::string::npos) << failure;
    EXPECT_NE(failure.find("the scene 'NoSuchScene' could not be loaded"), std::string::npos) << failure;
}

TEST(PlayerOptions, TheTableReaderFindsEachRowsNames)
{
    const std::string readme = "## Other\n| `-notThis` | x | y |\n## The player's options\n\n| Option | What | Example |\n"
                               "|---|---|---|\n| `-a <n>` | x | `-a 1` |\n| `-b <n> -c <file>` | y | z |\n"
                               "| `MIREL_D=<file>` | w | v |\n## Next\n| `-notThat` | x | y |\n";
    EXPECT_EQ(TableNames(readme), (std::set<std::string>{"-a", "-b", "-c", "MIREL_D"}));
}
} // namespace
