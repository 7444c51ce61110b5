/*
 * Plays the system framework in memory: requests are journalled and answered from the script or
 * the state built on it, and their completions are posted to one detached thread that runs them
 * after the scripted delay. State changes happen at the call, ahead of the completion, and loads
 * answer from a copy taken at the call. One mutex guards the state and another the task queue;
 * they are not held together, and completions run with neither held, so they may call back in
 * here. The record file, by contrast, is written within the state lock.
 */
#include "Platform/Services/GameKitStandIn.h"

#include "Platform/Services/ServiceJournal.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Mirel::Services
{
namespace
{
constexpr std::string_view kService = "GameKit";
constexpr int kPhotoSize = 76;

using Clock = std::chrono::steady_clock;

// Completions wait here until they are due and run one after another on one thread, in due
// order (equal times in request order).
struct Worker
{
    std::mutex mutex;
    std::condition_variable changed;
    std::multimap<Clock::time_point, std::function<void()>> tasks;
    // Tasks taken off the queue but not finished, 0 or 1 with one worker thread. It is raised in
    // the same hold of the lock that empties the queue, so a waiter cannot mistake a running last
    // completion for idleness.
    int running = 0;
    bool started = false;
};

struct StandIn
{
    std::mutex mutex;
    GameKitScript script;
    bool authenticated = false;
    GameKitAuthenticateHandler handler;
    Worker worker;
    // The system view's page while it is up, -1 while it is not.
    int32_t presentedView = -1;
    // The ids of the achievements completed with the banner asked for, not yet shown.
    std::vector<std::string> banners;
    // The file the player's states are kept in, empty while they are not.
    std::string recordPath;
    std::function<void(const std::string&)> recordWriteFailed;
};

// The first entry of an achievement or description list with the id, or null.
template <class List>
auto FindById(List& list, const std::string& id) -> decltype(&*list.begin())
{
    // The pointer leads into the list itself, so it holds only until the list grows or is cleared.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.id == id; });
    return found == list.end() ? nullptr : &*found;
}

// The title the platform shows for an achievement without a described title: its id made
// readable, as a page of raw ids ("result_value_seven") tells the player nothing. A reverse-domain
// prefix ("com.studio.") goes; underscores and hyphens become spaces, runs of them one; the first
// letter is capitalised.
std::string ReadableTitle(const std::string& id)
{
    const size_t dot = id.find_last_of('.');
    // An id ending in a dot has nothing after it and is kept whole, so "com.studio." does not give
    // an empty tail. "com.studio.result__value-seven" leaves "result__value-seven", which ends as
    // "Result value seven".
    const std::string tail = dot != std::string::npos && dot + 1 < id.size() ? id.substr(dot + 1) : id;
    std::string title;
    for (const char c : tail)
    {
        const bool gap = c == '_' || c == '-' || c == ' ';
        if (!gap)
            title.push_back(c);
        else if (!title.empty() && title.back() != ' ')
            title.push_back(' ');
    }
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    // An id of separators alone, such as "___", leaves nothing to show, so the raw id is used.
    if (title.empty())
        return id;
    if (title[0] >= 'a' && title[0] <= 'z')
        title[0] = char(title[0] - 'a' + 'A');
    return title;
}

// Whether a language code ("de", "de-DE", "DE_at") is of the language of another ("de"): their
// first two letters, case aside.
bool SameLanguage(std::string_view code, std::string_view language)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The sizes are tested first because the letters are then indexed. After the code's two
    // letters must come nothing, a hyphen or an underscore, so "deu" is not taken for "de"; the
    // language's own tail is not looked at, and an empty language matches nothing.
    return code.size() >= 2 && language.size() >= 2 && lower(code[0]) == lower(language[0]) &&
           lower(code[1]) == lower(language[1]) && (code.size() == 2 || code[2] == '-' || code[2] == '_');
}

// The title of the achievement with the id in the language: its description's title in that
// language, else its description's title, else the id made readable.
std::string TitleOf(const StandIn& standIn, const std::string& id, std::string_view language)
{
    for (const GameKitDescription& description : standIn.script.descriptions)
    {
        if (description.id != id)
            continue;
        // The first non-empty match wins, so the order of localizedTitles decides between "de-DE"
        // and "de-AT". A description without a usable title does not end the search: a later one
        // with the same id may still give one.
        for (const auto& [code, title] : description.localizedTitles)
            if (!title.empty() && SameLanguage(code, language))
                return title;
        if (description.title.has_value() && !description.title->empty())
            return *description.title;
    }
    return ReadableTitle(id);
}

// Writes the player's states to the record, within the lock, while one is kept.
void SaveRecord(const StandIn& standIn)
{
    if (standIn.recordPath.empty())
        return;
    // The file is written whole and within the lock, so writes land in the order of the changes.
    // After a failure the states stay raised in memory, and the next write carries them along.
    std::vector<GameCenterRecordAchievement> record;
    record.reserve(standIn.script.achievements.size());
    for (const GameKitAchievement& achievement : standIn.script.achievements)
        record.push_back({achievement.id, achievement.percent, achievement.completed, achievement.lastReportedSeconds});
    std::string error;
    if (!WriteGameCenterRecordFile(standIn.recordPath, record, error) && standIn.recordWriteFailed)
        standIn.recordWriteFailed(error);
}

// Raises the achievement's state to the percent (at most 100), within the lock; when that
// completes it and a banner is asked for, the banner waits for the view to show it.
void RaiseAchievement(StandIn& standIn, const std::string& id, double percent, bool banner)
{
    GameKitAchievement* found = FindById(standIn.script.achievements, id);
    const bool added = found == nullptr;
    if (added)
        found = &standIn.script.achievements.emplace_back(GameKitAchievement{id});
    // The old values are taken before the raise, as they decide both the write and the banner.
    // From 40, a report of 60 is written; 50 after it changes nothing and writes nothing; 120 is
    // cut to 100, written, and queues a banner if asked for; a second 100 does neither.
    const bool wasCompleted = found->completed;
    const double wasPercent = found->percent;
    found->percent = std::max(found->percent, std::min(percent, 100.0));
    found->completed = found->percent >= 100.0;
    if (added || found->percent != wasPercent)
        SaveRecord(standIn);
    if (!banner || wasCompleted || !found->completed)
        return;
    standIn.banners.push_back(id);
}

StandIn& GetStandIn()
{
    // Not freed, because the detached worker thread keeps using the worker inside it until the
    // process ends.
    static StandIn* standIn = new StandIn;
    return *standIn;
}

// Runs for the life of the process. A task must not throw: an exception leaving this thread's
// function would end the program.
void RunWorker(Worker& worker)
{
    std::unique_lock<std::mutex> lock(worker.mutex);
    for (;;)
    {
        if (worker.tasks.empty())
        {
            // Both waits go back to the top of the loop, since a wake may be spurious or come from
            // a new task due before the one waited for.
            worker.changed.wait(lock);
            continue;
        }
        auto first = worker.tasks.begin();
        if (first->first > Clock::now())
        {
            // The key passed by reference stays valid while the lock is released, because only
            // this thread erases tasks and inserting into a multimap moves none.
            worker.changed.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        worker.tasks.erase(first);
        ++worker.running;
        // The lock is let go for the task so that a completion can post another request without
        // deadlocking.
        lock.unlock();
        task();
        lock.lock();
        --worker.running;
        worker.changed.notify_all();
    }
}

void Post(int delayMilliseconds, std::function<void()> task)
{
    Worker& worker = GetStandIn().worker;
    std::lock_guard<std::mutex> lock(worker.mutex);
    if (!worker.started)
    {
        worker.started = true;
        std::thread(RunWorker, std::ref(worker)).detach();
    }
    worker.tasks.emplace(Clock::now() + std::chrono::milliseconds(std::max(0, delayMilliseconds)), std::move(task));
    // The worker and the threads in WaitForGameKitCompletions share this condition variable, so
    // notifying just one could wake a waiter and leave the worker asleep.
    worker.changed.notify_all();
}

// A whole copy, so that a completion reads the script as it was at its request, even if a test
// sets another before it is due.
GameKitScript CopyScript()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.script;
}

std::string NumberText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

const GameKitPlayer* FindPlayer(const GameKitScript& script, std::string_view id)
{
    // Friends are searched before the other players, so an id in both lists gives the friend's
    // entry, with its photo settings. The pointer leads into the script passed in and lasts no
    // longer than it.
    for (const std::vector<GameKitPlayer>* list : {&script.friends, &script.players})
        for (const GameKitPlayer& player : *list)
            if (player.playerId == id)
                return &player;
    return nullptr;
}

// Builds one PNG chunk: length, type, data and checksum, numbers high byte first. The length
// counts the data alone while the CRC covers type and data, which is why start is taken after the
// length. An empty chunk such as IEND is still 12 bytes: 4 of length, 4 of type, 4 of CRC.
void AppendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(length >> shift));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start)));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(crc >> shift));
}

void PushBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}
} // namespace

std::vector<uint8_t> MakeGameKitPng(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PushBigEndian(header, static_cast<uint32_t>(width));
    PushBigEndian(header, static_cast<uint32_t>(height));
    // 8 bits, RGBA, deflate, no filter method beyond the standard, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    AppendChunk(png, "IHDR", header);
    std::vector<uint8_t> rows;
    // A row is one filter byte and 4 bytes a pixel: at 76 by 76 that is 305 bytes a row and 23180
    // in all.
    rows.reserve(static_cast<size_t>(height) * (1 + 4 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y)
    {
        rows.push_back(0);
        for (int x = 0; x < width; ++x)
            rows.insert(rows.end(), {0x40, 0x80, 0xc0, 0xff});
    }
    // compressBound gives room for the worst case. compress2 takes packedSize as the capacity and
    // puts the used length there, so the buffer is cut to it before it becomes the chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_SPEED);
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

void SetGameKitScript(GameKitScript script)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    standIn.script = std::move(script);
    standIn.authenticated = false;
    standIn.handler = nullptr;
    standIn.presentedView = -1;
    standIn.banners.clear();
    // Keeping the record ends with the old script, so states made by a test do not reach the
    // player's file. To keep states, open the record after the script is set.
    standIn.recordPath.clear();
    standIn.recordWriteFailed = nullptr;
}

void ResetGameKitStandIn()
{
    WaitForGameKitCompletions();
    SetGameKitScript(GameKitScript{});
}

void WaitForGameKitCompletions()
{
    Worker& worker = GetStandIn().worker;
    std::unique_lock<std::mutex> lock(worker.mutex);
    // Waits out tasks that are not yet due and any that completions post meanwhile. A completion
    // must not call this: it counts as running and would wait for itself.
    worker.changed.wait(lock, [&] { return worker.tasks.empty() && worker.running == 0; });
}

bool GameKitHasClass(std::string_view className)
{
    const GameKitScript script = CopyScript();
    JournalCall(kService, "HasClass", {{"class", className}});
    return script.frameworkPresent;
}

bool GameKitRespondsTo(std::string_view className, std::string_view message)
{
    const GameKitScript script = CopyScript();
    JournalCall(kService, "RespondsTo", {{"class", className}, {"message", message}});
    if (!script.frameworkPresent)
        return false;
    // The script names a missing message as class, dot, message: asking "Player" for "alias" looks
    // up "Player.alias". One not listed counts as present.
    const std::string pair = std::string(className) + "." + std::string(message);
    return std::find(script.missingMessages.begin(), script.missingMessages.end(), pair) ==
           script.missingMessages.end();
}

bool GameKitIsAuthenticated()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.authenticated;
}

std::optional<std::string> GameKitPlayerAlias()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.authenticated ? standIn.script.alias : std::nullopt;
}

std::optional<std::string> GameKitPlayerId()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.authenticated ? std::optional<std::string>(standIn.script.playerId) : std::nullopt;
}

bool GameKitIsUnderage()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.authenticated && standIn.script.underage;
}

void GameKitSetAuthenticateHandler(GameKitAuthenticateHandler handler)
{
    JournalCall(kService, "SetAuthenticateHandler", {});
    StandIn& standIn = GetStandIn();
    bool showView = false;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(standIn.mutex);
        standIn.handler = handler;
        showView = standIn.script.signInView;
        delay = standIn.script.delayMilliseconds;
        // With a sign-in view the state stays as it was until FinishGameKitSignInView settles it.
        // Without one it is set before the handler is posted, so the handler can already ask for
        // the player.
        if (!showView)
            standIn.authenticated = standIn.script.authenticates;
    }
    Post(delay, [handler, showView] { handler(showView); });
}

void GameKitAuthenticateWithCompletion(std::function<void()> completion)
{
    JournalCall(kService, "AuthenticateWithCompletion", {});
    StandIn& standIn = GetStandIn();
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(standIn.mutex);
        standIn.authenticated = standIn.script.authenticates;
        delay = standIn.script.delayMilliseconds;
    }
    Post(delay, std::move(completion));
}

void FinishGameKitSignInView()
{
    JournalCall(kService, "FinishSignInView", {});
    StandIn& standIn = GetStandIn();
    GameKitAuthenticateHandler handler;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(standIn.mutex);
        standIn.authenticated = standIn.script.authenticates;
        // Copied under the lock and called later without it. It is empty when no handler was set
        // since the last script, and then nothing is posted.
        handler = standIn.handler;
        delay = standIn.script.delayMilliseconds;
    }
    if (handler)
        Post(delay, [handler] { handler(false); });
}

void GameKitLoadFriendPlayers(GameKitPlayersCompletion completion)
{
    JournalCall(kService, "LoadFriendPlayers", {});
    const GameKitScript script = CopyScript();
    // The completion gets a pointer into this closure's copy of the script, good only during the
    // call; a caller that needs the list later must copy it. A null pointer stands for failure and
    // comes with the error text.
    Post(script.delayMilliseconds, [script, completion = std::move(completion)] {
        if (script.loadsFail)
            completion(nullptr, "The friends could not be loaded.");
        else
            completion(&script.friends, std::string());
    });
}

void GameKitLoadFriendIds(std::function<void(const std::vector<std::string>*, const std::string&)> completion)
{
    JournalCall(kService, "LoadFriendIds", {});
    const GameKitScript script = CopyScript();
    Post(script.delayMilliseconds, [script, completion = std::move(completion)] {
        if (script.loadsFail)
            return completion(nullptr, "The friends could not be loaded.");
        std::vector<std::string> ids;
        for (const GameKitPlayer& player : script.friends)
            ids.push_back(player.playerId);
        completion(&ids, std::string());
    });
}

void GameKitLoadPlayers(std::vector<std::string> ids, GameKitPlayersCompletion completion)
{
    JournalCall(kService, "LoadPlayers", {{"count", std::to_string(ids.size())}});
    const GameKitScript script = CopyScript();
    Post(script.delayMilliseconds, [script, ids = std::move(ids), completion = std::move(completion)] {
        if (script.loadsFail)
            return completion(nullptr, "The players could not be loaded.");
        std::vector<GameKitPlayer> found;
        // The answer follows the order of the ids asked for. Unknown ids are skipped and repeated
        // ones repeated, so the answer can be shorter than the request and places need not match.
        for (const std::string& id : ids)
            if (const GameKitPlayer* player = FindPlayer(script, id))
                found.push_back(*player);
        completion(&found, std::string());
    });
}

void GameKitLoadPhoto(const std::string& playerId, GameKitPhotoCompletion completion)
{
    JournalCall(kService, "LoadPhoto", {{"player", playerId, true}});
    const GameKitScript script = CopyScript();
    const GameKitPlayer* player = FindPlayer(script, playerId);
    // The local player's photo is always there.
    const bool local = playerId == script.playerId;
    // A scripted load failure fails the local player's photo as well; otherwise only another
    // player's can fail, by being unknown or by photoFails. The closure takes the verdict and not
    // the player pointer, which ends with this function's script copy.
    const bool fails = script.loadsFail || (!local && (player == nullptr || player->photoFails));
    const int delay = player != nullptr ? player->photoDelayMilliseconds : script.delayMilliseconds;
    Post(delay, [fails, completion = std::move(completion)] {
        if (fails)
            return completion(nullptr, 0.0, 0.0, "The photo could not be loaded.");
        const std::vector<uint8_t> png = MakeGameKitPng(kPhotoSize, kPhotoSize);
        completion(&png, kPhotoSize, kPhotoSize, std::string());
    });
}

void GameKitLoadAchievements(std::function<void(const std::vector<GameKitAchievement>*, const std::string&)> completion)
{
    JournalCall(kService, "LoadAchievements", {});
    const GameKitScript script = CopyScript();
    Post(script.delayMilliseconds, [script, completion = std::move(completion)] {
        if (script.loadsFail)
            completion(nullptr, "The achievements could not be loaded.");
        else
            completion(&script.achievements, std::string());
    });
}

void GameKitLoadAchievementDescriptions(
    std::function<void(const std::vector<GameKitDescription>*, const std::string&)> completion)
{
    JournalCall(kService, "LoadAchievementDescriptions", {});
    const GameKitScript script = CopyScript();
    Post(script.delayMilliseconds, [script, completion = std::move(completion)] {
        if (script.loadsFail)
            completion(nullptr, "The achievement descriptions could not be loaded.");
        else
            completion(&script.descriptions, std::string());
    });
}

void GameKitLoadDescriptionImage(const std::string& id, GameKitPhotoCompletion completion)
{
    JournalCall(kService, "LoadDescriptionImage", {{"id", id}});
    const GameKitScript script = CopyScript();
    const GameKitDescription* found = FindById(script.descriptions, id);
    const bool fails = script.loadsFail || found == nullptr || found->imageFails;
    const int delay = found != nullptr ? found->imageDelayMilliseconds : script.delayMilliseconds;
    Post(delay, [fails, completion = std::move(completion)] {
        if (fails)
            return completion(nullptr, 0.0, 0.0, "The image could not be loaded.");
        const std::vector<uint8_t> png = MakeGameKitPng(kPhotoSize, kPhotoSize);
        completion(&png, kPhotoSize, kPhotoSize, std::string());
    });
}

void GameKitReportAchievement(const std::string& id, double percent, bool showsCompletionBanner,
                              std::function<void(const std::string&)> completion)
{
    JournalCall(kService, "ReportAchievement",
                {{"id", id}, {"percent", NumberText(percent)}, {"banner", showsCompletionBanner ? "1" : "0"}});
    StandIn& standIn = GetStandIn();
    bool fails = false;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(standIn.mutex);
        // Thrown before any state is touched or task posted, so the completion is not called in
        // this case.
        if (standIn.script.reportsThrow)
            throw GameKitException("The achievement could not be prepared.");
        fails = standIn.script.reportsFail;
        delay = standIn.script.delayMilliseconds;
        if (!fails)
            RaiseAchievement(standIn, id, percent, showsCompletionBanner);
    }
    Post(delay, [fails, completion = std::move(completion)] {
        completion(fails ? "The achievement could not be reported." : std::string());
    });
}

void GameKitResetAchievements(std::function<void(const std::string&)> completion)
{
    JournalCall(kService, "ResetAchievements", {});
    StandIn& standIn = GetStandIn();
    bool fails = false;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(standIn.mutex);
        fails = standIn.script.reportsFail;
        delay = standIn.script.delayMilliseconds;
        if (!fails)
        {
            // Emptied and written in one hold of the lock. Banners already waiting stay queued.
            standIn.script.achievements.clear();
            SaveRecord(standIn);
        }
    }
    Post(delay, [fails, completion = std::move(completion)] {
        completion(fails ? "The achievements could not be reset." : std::string());
    });
}

void GameKitReportScore(int64_t value, const std::string& board, std::function<void(const std::string&)> completion)
{
    JournalCall(kService, "ReportScore", {{"board", board}, {"value", std::to_string(value)}});
    const GameKitScript script = CopyScript();
    if (script.reportsThrow)
        throw GameKitException("The score could not be prepared.");
    // The score is journalled but not added to script.scores, so a later GameKitLoadScores does
    // not return it.
    Post(script.delayMilliseconds, [fails = script.reportsFail, completion = std::move(completion)] {
        completion(fails ? "The score could not be reported." : std::string());
    });
}

void GameKitLoadScores(const GameKitLeaderboardQuery& query,
                       std::function<void(const GameKitLeaderboardAnswer*, const std::string&)> completion)
{
    JournalCall(kService, "LoadScores",
                {{"board", query.board},
                 {"timeScope", std::to_string(query.timeScope)},
                 {"playerScope", std::to_string(query.playerScope)},
                 {"from", std::to_string(query.from)},
                 {"count", std::to_string(query.count)},
                 {"players", std::to_string(query.playerIds.size())}});
    const GameKitScript script = CopyScript();
    GameKitLeaderboardAnswer answer;
    answer.title = script.leaderboardTitle;
    int64_t rank = 0;
    // The script's scores count as already ranked: the board's first gets rank 1. maxRange grows
    // with each score of the board, and the local player's is noted even when it falls outside the
    // range asked for.
    for (const GameKitScore& score : script.scores)
    {
        if (score.board != query.board)
            continue;
        ++answer.maxRange;
        if (score.playerId == script.playerId)
            answer.localPlayerScore = score;
        // A query that names players gets theirs in script order, and from and count are ignored.
        if (!query.playerIds.empty())
        {
            if (std::find(query.playerIds.begin(), query.playerIds.end(), score.playerId) != query.playerIds.end())
                answer.scores.push_back(score);
            continue;
        }
        ++rank;
        // Ranks start at 1 and the end is excluded: from 3 with count 2 gives ranks 3 and 4. The
        // sum is made in 64 bits so that a large from does not overflow.
        if (rank >= query.from && rank < int64_t(query.from) + query.count)
            answer.scores.push_back(score);
    }
    Post(script.delayMilliseconds, [script, answer = std::move(answer), completion = std::move(completion)] {
        if (script.loadsFail)
            completion(nullptr, "The scores could not be loaded.");
        else
            completion(&answer, std::string());
    });
}

std::vector<GameKitAchievement> GetGameKitAchievements()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.script.achievements;
}

void GameKitPresentGameCenterView(int32_t viewState)
{
    JournalCall(kService, "PresentGameCenterView", {{"viewState", std::to_string(viewState)}});
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    // Any state but 1 is kept as page 0, so a caller cannot pass in -1, the mark for no view.
    standIn.presentedView = viewState == 1 ? 1 : 0;
}

void GameKitDismissGameCenterView()
{
    JournalCall(kService, "DismissGameCenterView", {});
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    standIn.presentedView = -1;
}

int32_t GameKitPresentedView()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.presentedView;
}

std::vector<GameKitViewRow> GameKitAchievementsPage(std::string_view language)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    std::vector<GameKitViewRow> rows;
    // Described achievements come first, in script order, and those known only by a state after
    // them. A described one without a state shows 0 percent and not completed.
    for (const GameKitDescription& description : standIn.script.descriptions)
    {
        const GameKitAchievement* state = FindById(standIn.script.achievements, description.id);
        // A hidden achievement shows once it has progress, as the phone's page has it.
        if (description.hidden && state == nullptr)
            continue;
        rows.push_back({TitleOf(standIn, description.id, language), state != nullptr ? state->percent : 0.0,
                        state != nullptr && state->completed});
    }
    for (const GameKitAchievement& achievement : standIn.script.achievements)
        if (FindById(standIn.script.descriptions, achievement.id) == nullptr)
            rows.push_back({ReadableTitle(achievement.id), achievement.percent, achievement.completed});
    return rows;
}

// The binding's path: it journals its own call and scripts its own failures, so this adds no
// journal line and no completion.
void GameKitRecordAchievementProgress(const std::string& id, double percent, bool showsCompletionBanner)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    RaiseAchievement(standIn, id, percent, showsCompletionBanner);
}

void GameKitRecordReset()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    standIn.script.achievements.clear();
    // While a record is kept, an empty one is written rather than the file removed, so the next
    // start reads no states.
    SaveRecord(standIn);
}

std::vector<std::string> TakeGameKitCompletionBanners(std::string_view language)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    std::vector<std::string> titles;
    // The exchange empties the queue, so a banner is handed out once. Titles are looked up now and
    // not when the achievement completed, so they follow the language asked for here.
    for (const std::string& id : std::exchange(standIn.banners, {}))
        titles.push_back(TitleOf(standIn, id, language));
    return titles;
}

GameCenterRecordRead OpenGameKitRecord(const std::string& path, std::string& message,
                                       std::function<void(const std::string&)> writeFailed)
{
    std::vector<GameCenterRecordAchievement> record;
    // The file is read before the lock is taken, so slow disk access does not hold up other calls.
    // An empty path reads nothing and leaves the keeping of a record off.
    const GameCenterRecordRead read =
        path.empty() ? GameCenterRecordRead::Missing : ReadGameCenterRecordFile(path, record, message);
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    // The recorded states replace the script's, even when there are none. Loading writes nothing
    // and queues no banner.
    standIn.script.achievements.clear();
    for (GameCenterRecordAchievement& achievement : record)
        standIn.script.achievements.push_back({std::move(achievement.id), achievement.percent, achievement.completed,
                                               false, achievement.lastReportedSeconds});
    // An unread file is the player's too: writing this session's states would replace it.
    standIn.recordPath = read == GameCenterRecordRead::Unreadable ? std::string() : path;
    standIn.recordWriteFailed = std::move(writeFailed);
    return read;
}
} // namespace Mirel::Services
