/*
 * Turns script requests about the local player, friends, achievements, scores and leaderboards
 * into GameKit calls and brings the answers back to one installed script receiver. Answers take
 * two routes: data records are handed to the receiver directly on the completion's thread, while
 * most closing signals go into a queue that the main thread empties one entry per call. One
 * recursive lock covers the queue, the receiver and the calls made on it. GetGameCenterBridge has
 * to run first on the main thread, since its first call records that thread. After shut-down
 * neither route reaches a script.
 */
#include "Runtime/Network/GameCenterBridge.h"

#include "Platform/Services/GameKitStandIn.h"
#include "Platform/Services/ServiceJournal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
namespace Kit = Mirel::Services;

// The order matters: HasClass and kLocalPlayerClass address these names by position, so inserting
// or moving a name means changing the indices too.
constexpr const char* kClassNames[] = {
    "GKLeaderboardViewController",
    "GKScore",
    "GKAchievement",
    "GKAchievementDescription",
    "GKLeaderboard",
    "GKPlayer",
    "GKAchievementViewController",
    "GKGameCenterViewController",
    "GKLocalPlayer",
};
constexpr int kClassCount = sizeof(kClassNames) / sizeof(kClassNames[0]);
// Position of "GKLocalPlayer" in kClassNames; the bridge counts as available when this class
// exists.
constexpr int kLocalPlayerClass = 8;

struct CallbackEntry
{
    // Held as a bare pointer, so a queued name must outlive its entry. The callers here pass
    // string literals, which do.
    const char* name = nullptr;
    // The default marks a call without an argument, so that one number can't be delivered as a
    // real value.
    int32_t value = kNoCallbackArgument;
};

// The highest percent known for one achievement, taken from GameKit's list or from a report; later
// reports are measured against it.
struct CachedAchievement
{
    double percent = 0.0;
};

// Everything completions share with the main thread. The queue's recursive lock guards the queue,
// the receiver, the shut-down flag, the local player image and the achievement cache; the counters
// and flags are atomics.
struct BridgeState
{
    // Recursive because the receiver is called with this lock held, and a script may come straight
    // back in on the same thread, for instance to queue another callback.
    std::recursive_mutex lock;
    std::deque<CallbackEntry> queue;
    GameCenterScriptReceiver* receiver = nullptr;
    bool shutDown = false;
    std::optional<GameCenterImage> localPlayerImage;
    // Null means not loaded yet, which is different from an empty map: while it is null,
    // ReportProgress loads the achievements before it reports.
    std::unique_ptr<std::map<std::string, CachedAchievement>> achievementCache;
    // Set while the sign-in view is up, so that HandleAuthentication knows whether it has focus to
    // give back.
    std::atomic<bool> signInViewShown{false};
    std::atomic<bool> showCompletionBanner{false};
    // Photos answered so far for the list being processed; the answer that reaches the list's
    // total sets it back to 0.
    std::atomic<int32_t> photoCounter{0};
    std::atomic<int32_t> imageCounter{0};
    // Held while the class flags are filled and while HasClass reads one. It isn't recursive.
    std::mutex classesMutex;
    bool classes[kClassCount] = {};
    bool classesLoaded = false;
    std::thread::id mainThread;
    GameCenterBridge bridge;
    std::unique_ptr<AchievementWrapper> achievementsView;
    std::unique_ptr<LeaderboardWrapper> leaderboardView;
};

BridgeState& State()
{
    // Allocated on first use and not deleted, so a completion that arrives while the process is
    // ending still finds the lock and the shut-down flag.
    static BridgeState* state = new BridgeState;
    return *state;
}

bool HasClass(int index)
{
    // Has to come before the guard below: the load takes the same non-recursive mutex and would
    // deadlock under it.
    LoadGameKitClasses();
    BridgeState& state = State();
    std::lock_guard<std::mutex> guard(state.classesMutex);
    return state.classes[index];
}

// Runs call on the receiver under the queue lock, the thread attached when it is not the main one;
// nothing when none is installed or after shut-down.
template <typename Call>
void WithReceiver(Call&& call)
{
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.shutDown || state.receiver == nullptr)
        return;
    const bool attach = std::this_thread::get_id() != state.mainThread;
    if (attach)
        state.receiver->AttachThread();
    // The lock stays held for the whole call, so a shut-down or a change of receiver on another
    // thread waits until the script has returned.
    call(*state.receiver);
    if (attach)
        state.receiver->DetachThread();
}

// Goes through the receiver, so text logged before one is installed or after shut-down is dropped.
void Log(const std::string& text)
{
    WithReceiver([&](GameCenterScriptReceiver& receiver) { receiver.Log(text); });
}

int32_t Seconds(int64_t seconds)
{
    return static_cast<int32_t>(seconds);
}

PlayerWrapper::Player ToPlayer(const Kit::GameKitPlayer& player)
{
    return {player.playerId, player.alias, player.isFriend};
}

std::vector<PlayerWrapper::Player> ToPlayers(const std::vector<Kit::GameKitPlayer>& players)
{
    std::vector<PlayerWrapper::Player> converted;
    converted.reserve(players.size());
    for (const Kit::GameKitPlayer& player : players)
        converted.push_back(ToPlayer(player));
    return converted;
}

// Friend test for lists that GameKit itself returned as friends; the player's own flag is not
// consulted.
bool AlwaysFriend(const PlayerWrapper::Player&, const void*)
{
    return true;
}

// Friend test for users when GameKit has no friend-player request to compare them with.
bool OwnFriendFlag(const PlayerWrapper::Player& player, const void*)
{
    return player.isFriend;
}

// The context must point to a sorted vector of ids, because binary_search relies on that order. A
// player without an id counts as no friend.
bool InSortedIds(const PlayerWrapper::Player& player, const void* context)
{
    const auto& ids = *static_cast<const std::vector<std::string>*>(context);
    return !player.playerId.empty() && std::binary_search(ids.begin(), ids.end(), player.playerId);
}

bool LocalPlayerRespondsTo(const char* message)
{
    return Kit::GameKitRespondsTo("GKLocalPlayer", message);
}

void PresentGameCenterView(int32_t viewState)
{
    // Index 7 is "GKGameCenterViewController". Without that class nothing is presented and the
    // focus is left alone, so no later finish is needed to restore it.
    if (!HasClass(7))
        return;
    Kit::GameKitPresentGameCenterView(viewState);
    WithReceiver([](GameCenterScriptReceiver& receiver) { receiver.SetApplicationFocus(false); });
}

// Counterpart of PresentGameCenterView: the view is dismissed first, then the application gets its
// focus back.
void FinishGameCenterView()
{
    Kit::GameKitDismissGameCenterView();
    WithReceiver([](GameCenterScriptReceiver& receiver) { receiver.SetApplicationFocus(true); });
}
} // namespace

GameCenterBridge& GetGameCenterBridge()
{
    BridgeState& state = State();
    static std::once_flag created;
    // Whichever thread makes the first call is taken as the main thread from then on, and
    // WithReceiver attaches the others. A first call from a worker would turn the two round.
    std::call_once(created, [&] {
        state.mainThread = std::this_thread::get_id();
        LoadGameKitClasses();
        state.bridge.available = state.classes[kLocalPlayerClass];
    });
    return state.bridge;
}

// Asks GameKit for the classes once and keeps the answers; later calls return at the flag. The
// test reset clears that flag to have them asked again.
void LoadGameKitClasses()
{
    BridgeState& state = State();
    std::lock_guard<std::mutex> guard(state.classesMutex);
    if (state.classesLoaded)
        return;
    for (int i = 0; i < kClassCount; ++i)
        state.classes[i] = Kit::GameKitHasClass(kClassNames[i]);
    state.classesLoaded = true;
}

void SetGameCenterScriptReceiver(GameCenterScriptReceiver* receiver)
{
    // Comes before the receiver is stored, so the main thread's id is known by the time
    // WithReceiver compares against it.
    GetGameCenterBridge();
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // Null uninstalls the receiver. Queued entries are then still taken off one by one, but reach
    // no script.
    state.receiver = receiver;
}

// Taking the lock waits for a receiver call in progress on another thread. Completions that arrive
// later still run; they find the flag set and neither call nor queue anything.
void ShutDownGameCenterBridge()
{
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.shutDown = true;
    state.queue.clear();
    state.receiver = nullptr;
}

void ResetGameCenterBridgeForTests()
{
    GetGameCenterBridge();
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.shutDown = false;
    state.queue.clear();
    state.receiver = nullptr;
    state.localPlayerImage.reset();
    state.achievementCache.reset();
    state.signInViewShown = false;
    state.showCompletionBanner = false;
    state.photoCounter = 0;
    state.imageCounter = 0;
    state.achievementsView.reset();
    state.leaderboardView.reset();
    {
        // The inner block releases the mutex before LoadGameKitClasses takes it again.
        std::lock_guard<std::mutex> classesGuard(state.classesMutex);
        state.classesLoaded = false;
    }
    LoadGameKitClasses();
    state.bridge.available = state.classes[kLocalPlayerClass];
}

// Calls the script at once on the current thread. Use QueueScriptCallback where the script should
// hear of it from the main thread's delivery instead.
void InvokeScriptCallback(const char* name)
{
    WithReceiver([&](GameCenterScriptReceiver& receiver) { receiver.Call(name); });
}

void InvokeScriptCallback(const char* name, int32_t value)
{
    WithReceiver([&](GameCenterScriptReceiver& receiver) { receiver.Call(name, value); });
}

// May be called from a completion's thread. Entries are accepted even with no receiver installed,
// and refused after shut-down.
void QueueScriptCallback(const char* name, int32_t value)
{
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.shutDown)
        return;
    state.queue.push_back({name, value});
}

void QueueScriptCallback(const char* name)
{
    QueueScriptCallback(name, kNoCallbackArgument);
}

// Delivers at most one entry per call, so three queued callbacks need three calls. The order is
// first in, first out.
void DeliverQueuedScriptCallback()
{
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // Runs even when the queue is empty. It comes before the empty test, so a callback queued from
    // here can be delivered in this same call.
    if (!state.shutDown && state.receiver != nullptr)
        state.receiver->OnMainThreadFrame();
    if (state.queue.empty())
        return;
    // Taken off before the script runs, so that what the script queues waits behind it.
    const CallbackEntry entry = state.queue.front();
    state.queue.pop_front();
    if (entry.name == nullptr)
        return;
    if (entry.value == kNoCallbackArgument)
        InvokeScriptCallback(entry.name);
    else
        InvokeScriptCallback(entry.name, entry.value);
}

// Two cases are answered at once: 0 when the local player class is missing, 1 when the player is
// already signed in. Otherwise the answer comes later through HandleAuthentication.
void Authenticate()
{
    if (!GetGameCenterBridge().available)
        return InvokeScriptCallback("AuthenticateCallbackWrapper", 0);
    if (Kit::GameKitIsAuthenticated())
        return InvokeScriptCallback("AuthenticateCallbackWrapper", 1);
    // GameKit may run an installed handler more than once, first with a view to present and later
    // with the outcome. The older request has no view to hand over, so it passes false.
    if (LocalPlayerRespondsTo("setAuthenticateHandler:"))
        Kit::GameKitSetAuthenticateHandler([](bool viewController) { HandleAuthentication(viewController); });
    else
        Kit::GameKitAuthenticateWithCompletion([] { HandleAuthentication(false); });
}

// Works in up to two rounds. With a view it presents it, takes the focus and returns without an
// answer; the later call without a view gives the focus back and answers.
void HandleAuthentication(bool viewController)
{
    BridgeState& state = State();
    if (viewController)
    {
        Kit::JournalCall("GameKit", "PresentSignInView", {});
        state.signInViewShown = true;
        WithReceiver([](GameCenterScriptReceiver& receiver) { receiver.SetApplicationFocus(false); });
        return;
    }
    // exchange reads and clears the flag in one step, so the focus is returned once for a shown
    // view and not at all when none was shown.
    if (state.signInViewShown.exchange(false))
        WithReceiver([](GameCenterScriptReceiver& receiver) { receiver.SetApplicationFocus(true); });
    const std::optional<std::string> id = Kit::GameKitPlayerId();
    // A signed-in player without an id is answered as a failure too, since the photo request below
    // needs the id.
    if (!Kit::GameKitIsAuthenticated() || !id)
        return QueueScriptCallback("AuthenticateCallbackWrapper", 0);
    // Success is announced after the photo request has ended, even if it brought no photo.
    Kit::GameKitLoadPhoto(*id,
                          [](const std::vector<uint8_t>* png, double width, double height, const std::string& error) {
                              GameCenterImage image = PhotoToTexture(png, width, height, error);
                              {
                                  BridgeState& shared = State();
                                  std::lock_guard<std::recursive_mutex> guard(shared.lock);
                                  // Stored before the callback is queued, so a script that asks
                                  // for the user image in its callback finds it there.
                                  shared.localPlayerImage = std::move(image);
                              }
                              QueueScriptCallback("AuthenticateCallbackWrapper", 1);
                          });
}

// An error without bytes gives a default image. Bytes are copied when both sizes are positive
// after truncation: 64.9 by 64.0 becomes 64 by 64 with data, while 0.5 by 64.0 becomes 0 by 64
// without.
GameCenterImage PhotoToTexture(const std::vector<uint8_t>* png, double width, double height, const std::string& error)
{
    GameCenterImage image;
    if (!error.empty() && png == nullptr)
        return image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    if (png != nullptr && image.width > 0 && image.height > 0)
        image.png = *png;
    return image;
}

// Ends a load of friends or users. Failed and empty loads come here as well, so a script waiting
// for the signal is released in those cases too.
void TriggerPlayersCallback(bool friends)
{
    if (friends)
        QueueScriptCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueScriptCallback("TriggerUsersCallbackWrapper");
}

void PlayerWrapper::LoadFriends()
{
    // Where GameKit can return friends as players, one request is enough. Otherwise it returns
    // ids, which LoadUserIds turns into players with a second request.
    if (LocalPlayerRespondsTo("loadFriendPlayersWithCompletionHandler:"))
    {
        Kit::GameKitLoadFriendPlayers([](const std::vector<Kit::GameKitPlayer>* players, const std::string& error) {
            if (players == nullptr || !error.empty())
                return TriggerPlayersCallback(true);
            ProcessUsers(ToPlayers(*players), true, &AlwaysFriend, nullptr);
        });
        return;
    }
    Kit::GameKitLoadFriendIds([](const std::vector<std::string>* ids, const std::string& error) {
        // A failure becomes an empty list, which LoadUserIds answers with the closing signal
        // alone.
        LoadUserIds(ids != nullptr && error.empty() ? *ids : std::vector<std::string>(), true);
    });
}

// Fetches the players behind the ids, then picks how friendship is decided: taken as given for a
// friends load, compared with the friend list where GameKit offers it, or read from the player's
// own flag.
void PlayerWrapper::LoadUserIds(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
        return TriggerPlayersCallback(friends);
    Kit::GameKitLoadPlayers(ids, [friends](const std::vector<Kit::GameKitPlayer>* loaded, const std::string& error) {
        if (loaded == nullptr || !error.empty())
            return TriggerPlayersCallback(friends);
        const std::vector<Player> players = ToPlayers(*loaded);
        if (friends)
            return ProcessUsers(players, true, &AlwaysFriend, nullptr);
        if (LocalPlayerRespondsTo("loadFriendPlayersWithCompletionHandler:"))
        {
            // The players are captured by copy, because this second completion may run after the
            // first one has returned and its list is gone.
            Kit::GameKitLoadFriendPlayers([players](const std::vector<Kit::GameKitPlayer>* friendList,
                                                    const std::string&) {
                // A missing friend list is treated as empty: the users are still delivered, with
                // none marked as a friend.
                ProcessNonFriendUsersUsingNewAPI(players, friendList ? ToPlayers(*friendList) : std::vector<Player>());
            });
            return;
        }
        ProcessUsers(players, false, &OwnFriendFlag, nullptr);
    });
}

void PlayerWrapper::ProcessNonFriendUsersUsingNewAPI(const std::vector<Player>& users,
                                                     const std::vector<Player>& friends)
{
    std::vector<std::string> ids;
    for (const Player& player : friends)
        if (!player.playerId.empty())
            ids.push_back(player.playerId);
    // Sorting serves both steps that follow: unique removes equal neighbours, and the friend test
    // searches by halves. Ids "b", "a", "b" end up as "a", "b".
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Passing the address of a local is fine because ProcessUsers runs the test before it returns;
    // the photo completions don't keep the context.
    ProcessUsers(users, false, &InSortedIds, &ids);
}

// Sends the count first, then for each player the record followed by the photo request, so the
// script has entry i before an image for i can arrive. The friend test is called here, not later.
void PlayerWrapper::ProcessUsers(const std::vector<Player>& players, bool friends,
                                 bool (*friendTest)(const Player&, const void*), const void* context)
{
    const int32_t count = static_cast<int32_t>(players.size());
    InvokeScriptCallback(friends ? "ClearFriends" : "ClearUsers", count);
    for (int32_t i = 0; i < count; ++i)
    {
        GcUserProfileData record;
        record.userName = players[i].alias;
        // A player without an id leaves the record's userID at its default.
        if (!players[i].playerId.empty())
            record.userID = players[i].playerId;
        record.isFriend = friendTest(players[i], context) ? 1 : 0;
        WithReceiver(
            [&](GameCenterScriptReceiver& receiver) { receiver.Call(friends ? "SetFriends" : "SetUser", record, i); });
        LoadUserPhotoAsync(players[i], friends, i, count);
    }
    // An empty list has no photo completion to send the closing signal, so it is sent here.
    if (count == 0)
        TriggerPlayersCallback(friends);
}

void PlayerWrapper::LoadUserPhotoAsync(const Player& player, bool friends, int32_t index, int32_t total)
{
    Kit::GameKitLoadPhoto(player.playerId, [friends, index, total](const std::vector<uint8_t>* png, double width,
                                                                   double height, const std::string& error) {
        const GameCenterImage image = PhotoToTexture(png, width, height, error);
        WithReceiver([&](GameCenterScriptReceiver& receiver) {
            // Sent even if the photo failed; the image is then whatever PhotoToTexture made of the
            // answer.
            receiver.Call(friends ? "SetFriendImage" : "SetUserImage", image, index);
        });
        std::atomic<int32_t>& counter = State().photoCounter;
        // Counts failed photos as well, otherwise the total would not be reached. With a total of
        // 3 the answers see 1, 2 and 3; the third finds a match, swaps the counter from 3 to 0 and
        // sends the signal.
        int32_t arrived = counter.fetch_add(1) + 1;
        if (arrived == total && counter.compare_exchange_strong(arrived, 0))
            TriggerPlayersCallback(friends);
    });
}

void AchievementWrapper::LoadAchievementDescriptions()
{
    Kit::GameKitLoadAchievementDescriptions([](const std::vector<Kit::GameKitDescription>* descriptions,
                                               const std::string& error) {
        if (descriptions == nullptr || !error.empty())
        {
            Log("Failed to load achievement descriptions " + error + "\n");
            // Both are queued, so they arrive in this order in separate deliveries: the script's
            // list is emptied first, then the load is declared over.
            QueueScriptCallback("ClearAchievementDescriptions", 0);
            QueueScriptCallback("TriggerAchievementDescriptionCallback");
            return;
        }
        const int32_t count = static_cast<int32_t>(descriptions->size());
        // Called directly, not queued, because the records below are also sent directly and have
        // to find the list already made for them.
        InvokeScriptCallback("ClearAchievementDescriptions", count);
        for (int32_t i = 0; i < count; ++i)
        {
            const Kit::GameKitDescription& description = (*descriptions)[i];
            GcAchievementDescriptionData record;
            record.identifier = description.id;
            record.title = description.title;
            record.achievedDescription = description.achievedDescription;
            record.unachievedDescription = description.unachievedDescription;
            record.hidden = description.hidden ? 1 : 0;
            record.maximumPoints = description.maximumPoints;
            WithReceiver(
                [&](GameCenterScriptReceiver& receiver) { receiver.Call("SetAchievementDescription", record, i); });
            Kit::GameKitLoadDescriptionImage(description.id, [i, count](const std::vector<uint8_t>* png, double width,
                                                                        double height, const std::string& failure) {
                // Counted before the error test, so a failed image still moves the load towards
                // its end. Unlike a user photo, a failed image is not passed to the script.
                std::atomic<int32_t>& counter = State().imageCounter;
                int32_t arrived = counter.fetch_add(1) + 1;
                if (failure.empty())
                {
                    const GameCenterImage image = PhotoToTexture(png, width, height, failure);
                    WithReceiver([&](GameCenterScriptReceiver& receiver) {
                        receiver.Call("SetAchievementDescriptionImage", image, i);
                    });
                }
                // The answer that brings the counter to the number of descriptions resets it and
                // queues the one closing signal.
                if (arrived == count && counter.compare_exchange_strong(arrived, 0))
                    QueueScriptCallback("TriggerAchievementDescriptionCallback");
            });
        }
        // Without descriptions there are no image answers to count, so the signal is queued here.
        if (count == 0)
            QueueScriptCallback("TriggerAchievementDescriptionCallback");
    });
}

void AchievementWrapper::LoadAchievements()
{
    Kit::GameKitLoadAchievements([](const std::vector<Kit::GameKitAchievement>* achievements,
                                    const std::string& error) {
        // Stays empty when the load fails and is delivered all the same, so the script gets its
        // callback either way.
        std::vector<GcAchievementData> records;
        if (achievements == nullptr || !error.empty())
        {
            Log("Failed to load achievements " + error + "\n");
        }
        else
        {
            // Built aside and moved in whole under the lock, so a report running meanwhile sees
            // the earlier cache or the complete new one, not a half-filled map.
            auto cache = std::make_unique<std::map<std::string, CachedAchievement>>();
            // snprintf cuts longer text at 511 characters; the full id still goes into the record.
            char line[512];
            for (size_t i = 0; i < achievements->size(); ++i)
            {
                const Kit::GameKitAchievement& achievement = (*achievements)[i];
                std::snprintf(line, sizeof line, "Nr %d: %s - %d - %lld\n", static_cast<int>(i), achievement.id.c_str(),
                              achievement.completed ? 1 : 0, static_cast<long long>(achievement.lastReportedSeconds));
                Log(line);
                (*cache)[achievement.id] = {achievement.percent};
                records.push_back({achievement.id, achievement.percent, achievement.completed ? 1 : 0,
                                   achievement.hidden ? 1 : 0, Seconds(achievement.lastReportedSeconds)});
            }
            BridgeState& state = State();
            std::lock_guard<std::recursive_mutex> guard(state.lock);
            state.achievementCache = std::move(cache);
        }
        WithReceiver([&](GameCenterScriptReceiver& receiver) { receiver.Call("AchievementCallbackWrapper", records); });
    });
}

// Needs the cache to tell progress from repetition. If it is missing, the achievements are loaded
// first and the report continues in that completion; otherwise it continues at once.
void AchievementWrapper::ReportProgress(double percent, const std::string& identifier)
{
    {
        BridgeState& state = State();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (state.achievementCache == nullptr)
        {
            Kit::GameKitLoadAchievements([percent, identifier](const std::vector<Kit::GameKitAchievement>* achievements,
                                                               const std::string& error) {
                if (achievements == nullptr || !error.empty())
                    return;
                {
                    BridgeState& shared = State();
                    std::lock_guard<std::recursive_mutex> inner(shared.lock);
                    // Another load or report may have made the cache while this request was under
                    // way. Its percentages may already be raised, so they are kept, not
                    // overwritten.
                    if (shared.achievementCache == nullptr)
                    {
                        shared.achievementCache = std::make_unique<std::map<std::string, CachedAchievement>>();
                        for (const Kit::GameKitAchievement& achievement : *achievements)
                            (*shared.achievementCache)[achievement.id] = {achievement.percent};
                    }
                }
                ReportProgressWithCache(percent, identifier);
            });
            return;
        }
    }
    ReportProgressWithCache(percent, identifier);
}

// Sends a report for an id not seen before, or when the percent rises and the known value is below
// 100. With 40 known, 60 is cached and sent, while 40 or 30 is answered with 0. Once 100 is known,
// nothing more is sent for that id.
void AchievementWrapper::ReportProgressWithCache(double percent, const std::string& identifier)
{
    BridgeState& state = State();
    bool report = false;
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (state.achievementCache == nullptr)
            state.achievementCache = std::make_unique<std::map<std::string, CachedAchievement>>();
        auto found = state.achievementCache->find(identifier);
        if (found == state.achievementCache->end())
        {
            (*state.achievementCache)[identifier] = {percent};
            report = true;
        }
        else if (found->second.percent < 100.0 && percent > found->second.percent)
        {
            found->second.percent = percent;
            report = true;
        }
    }
    if (!report)
        return QueueScriptCallback("ProgressCallbackWrapper", 0);
    // The decision was made under the lock, but GameKit is called after its release, so the
    // request doesn't hold up other threads.
    try
    {
        // The banner setting is read for this report; a later change affects later reports. An
        // empty error text means success.
        Kit::GameKitReportAchievement(identifier, percent, state.showCompletionBanner, [](const std::string& error) {
            QueueScriptCallback("ProgressCallbackWrapper", error.empty() ? 1 : 0);
        });
    }
    catch (const std::exception& exception)
    {
        // The report was never sent: a failure, not a success.
        Log(std::string("Failed to report achievement ") + exception.what() + "\n");
        QueueScriptCallback("ProgressCallbackWrapper", 0);
    }
}

void AchievementWrapper::ShowAchievementsUI()
{
    PresentGameCenterView(1);
}

void AchievementWrapper::GameCenterViewControllerDidFinish()
{
    {
        BridgeState& state = State();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        // This destroys the object the method was called on when the call came through the shared
        // state, so nothing below may touch a member. The free function that follows doesn't.
        state.achievementsView.reset();
    }
    FinishGameCenterView();
}

void LeaderboardWrapper::ShowLeaderboardUI(const std::optional<std::string>&, int32_t)
{
    PresentGameCenterView(0);
}

void LeaderboardWrapper::GameCenterViewControllerDidFinish()
{
    {
        BridgeState& state = State();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        // As with the achievements view, the wrapper may be gone after this line; the code after
        // it must not use the object.
        state.leaderboardView.reset();
    }
    FinishGameCenterView();
}

// Cuts a 64-bit score into two 32-bit halves: 4294967301 gives high 1 and low 5, and -1 gives -1
// for both. The low half can come out negative, as for 2147483648, so rebuilding the score means
// reading it as unsigned.
void SplitScoreValue(int64_t value, int32_t& low, int32_t& high)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    low = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xffffffffu));
    high = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

// A refused report reaches the script the same way whether GameKit answers with an error or
// throws: ScoreCallbackWrapper with 0.
void ReportScore(int64_t value, const std::string& leaderboardId)
{
    try
    {
        Kit::GameKitReportScore(value, leaderboardId, [](const std::string& error) {
            QueueScriptCallback("ScoreCallbackWrapper", error.empty() ? 1 : 0);
        });
    }
    catch (const std::exception& exception)
    {
        Log(std::string("Failed to report score ") + exception.what() + "\n");
        QueueScriptCallback("ScoreCallbackWrapper", 0);
    }
}

// The handle a script leaderboard keeps for its load. It holds no scores; those go to the script
// object named in the link.
struct GameCenterLeaderboardRecord
{
    // Shared with the load's completion, which may outlive the record.
    struct Link
    {
        // Under the queue lock; 0 once the record is disposed.
        uintptr_t scriptObject = 0;
        // Atomic because GameCenterLeaderboardLoading reads it without the queue lock while a
        // completion may be clearing it.
        std::atomic<bool> loading{false};
    };
    std::shared_ptr<Link> link = std::make_shared<Link>();
};

// The caller owns the record and gives it back through DisposeGameCenterLeaderboardRecord. No lock
// is needed here, since nobody else has the record yet.
GameCenterLeaderboardRecord* NewGameCenterLeaderboardRecord(uintptr_t scriptObject)
{
    auto* record = new GameCenterLeaderboardRecord;
    record->link->scriptObject = scriptObject;
    return record;
}

uintptr_t GetGameCenterLeaderboardScriptObject(const GameCenterLeaderboardRecord* record)
{
    if (record == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    return record->link->scriptObject;
}

bool GameCenterLeaderboardLoading(const GameCenterLeaderboardRecord* record)
{
    return record != nullptr && record->link->loading;
}

void DisposeGameCenterLeaderboardRecord(GameCenterLeaderboardRecord* record)
{
    if (record == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(State().lock);
        // Answers are delivered under this same lock, so the dispose waits for one in progress,
        // and later ones see 0 and leave the script object alone.
        record->link->scriptObject = 0;
    }
    // Drops the record's share of the link; a completion still under way keeps the link alive
    // through its own.
    delete record;
}

void LoadScores(const std::string& leaderboardId)
{
    GameCenterLeaderboardQuery query;
    query.identifier = leaderboardId;
    query.from = 1;
    query.count = 1;
    query.timeScope = 2;
    // The null record sends the answer to ScoreLoaderCallbackWrapper instead of to a script
    // leaderboard object.
    LoadLeaderboardScores(query, nullptr);
}

namespace
{
GcScoreData ToScoreData(const Kit::GameKitScore& score)
{
    GcScoreData record;
    record.category = score.board;
    SplitScoreValue(score.value, record.valueLow, record.valueHigh);
    record.date = Seconds(score.dateSeconds);
    record.formattedValue = score.formattedValue;
    record.playerID = score.playerId;
    record.rank = score.rank;
    return record;
}

using LeaderboardLink = std::shared_ptr<GameCenterLeaderboardRecord::Link>;

// The script leaderboard's answer, under the queue lock so that a dispose cannot cut the link
// half-way; nothing once it is cut or without a receiver.
void AnswerScriptLeaderboard(const LeaderboardLink& link, const Kit::GameKitLeaderboardAnswer* answer,
                             const std::vector<GcScoreData>& records)
{
    bool answered = false;
    WithReceiver([&](GameCenterScriptReceiver& receiver) {
        const uintptr_t object = link->scriptObject;
        if (object == 0)
            return;
        // Marks that the script object was still linked. A disposed record leaves this false, so
        // no closing signal is queued for it.
        answered = true;
        // A null answer stands for a failed load: no data is sent, but the signal with 0 still
        // follows.
        if (answer == nullptr)
            return;
        receiver.CallLeaderboard(object, "SetScores", records);
        if (answer->localPlayerScore)
            receiver.CallLeaderboard(object, "SetLocalScore", ToScoreData(*answer->localPlayerScore));
        receiver.CallLeaderboard(object, "SetMaxRange", answer->maxRange);
        receiver.CallLeaderboard(object, "SetTitle", answer->title);
    });
    // Queued after the direct calls above, so the leaderboard already has its scores, range and
    // title when the script hears that the load is over.
    if (answered)
        QueueScriptCallback("LeaderboardCallbackWrapper", answer != nullptr ? 1 : 0);
}
} // namespace

void LoadLeaderboardScores(const GameCenterLeaderboardQuery& query, GameCenterLeaderboardRecord* record)
{
    Kit::GameKitLeaderboardQuery request;
    request.board = query.identifier;
    request.timeScope = query.timeScope;
    request.playerScope = query.playerScope;
    request.from = query.from;
    request.count = query.count;
    request.playerIds = query.playerIds;
    // Takes a share of the link and not the record pointer, so the completion can run after the
    // record has been disposed.
    LeaderboardLink link = record != nullptr ? record->link : nullptr;
    if (link)
        link->loading = true;
    Kit::GameKitLoadScores(request, [link](const Kit::GameKitLeaderboardAnswer* answer, const std::string& error) {
        std::vector<GcScoreData> records;
        if (answer == nullptr || !error.empty())
        {
            // An answer that comes with an error is dropped as well, so the null alone tells
            // AnswerScriptLeaderboard that the load failed.
            answer = nullptr;
            Log("Failed to load scores " + error + "\n");
        }
        else
        {
            char line[512];
            for (size_t i = 0; i < answer->scores.size(); ++i)
            {
                const Kit::GameKitScore& score = answer->scores[i];
                // The player's id goes to the script in the record but is kept out of the log
                // line.
                std::snprintf(line, sizeof line, "Nr %d: %s - %s - %lld\n", static_cast<int>(i), Kit::kRedactedText,
                              score.formattedValue.c_str(), static_cast<long long>(score.dateSeconds));
                Log(line);
                records.push_back(ToScoreData(score));
            }
        }
        if (link)
        {
            // Cleared before the answer is passed on, so a script that asks during its callback is
            // told the load has ended.
            link->loading = false;
            return AnswerScriptLeaderboard(link, answer, records);
        }
        WithReceiver([&](GameCenterScriptReceiver& receiver) { receiver.Call("ScoreLoaderCallbackWrapper", records); });
    });
}

namespace GameCenterCalls
{
void Internal_Authenticate()
{
    Authenticate();
}

bool Internal_Authenticated()
{
    // The class test comes first, so GameKit is not asked about a player when the class is
    // missing.
    return GetGameCenterBridge().available && Kit::GameKitIsAuthenticated();
}

std::string Internal_UserName()
{
    if (!GetGameCenterBridge().available)
        return std::string();
    return Kit::GameKitPlayerAlias().value_or(std::string());
}

std::string Internal_UserID()
{
    if (!GetGameCenterBridge().available)
        return std::string();
    return Kit::GameKitPlayerId().value_or(std::string());
}

bool Internal_Underage()
{
    return GetGameCenterBridge().available && Kit::GameKitIsUnderage();
}

GameCenterImage Internal_UserImage()
{
    BridgeState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // When nobody is signed in, the stored image is replaced by an empty one below, so an earlier
    // player's photo isn't handed out again.
    if (Internal_Authenticated() && state.localPlayerImage)
        return *state.localPlayerImage;
    state.localPlayerImage = GameCenterImage{};
    return *state.localPlayerImage;
}

void Internal_LoadFriends()
{
    // Answered at once and directly with 0, without a request to GameKit.
    if (!Internal_Authenticated())
        return InvokeScriptCallback("TriggerFriendsCallbackWrapper", 0);
    PlayerWrapper::LoadFriends();
}

void Internal_LoadUsers(const std::vector<std::string>& ids)
{
    PlayerWrapper::LoadUserIds(ids, false);
}

void Internal_LoadAchievementDescriptions()
{
    AchievementWrapper::LoadAchievementDescriptions();
}

void Internal_LoadAchievements()
{
    AchievementWrapper::LoadAchievements();
}

void Internal_ReportProgress(const std::string& identifier, double percent)
{
    AchievementWrapper::ReportProgress(percent, identifier);
}

void Internal_ResetAllAchievements()
{
    Kit::GameKitResetAchievements([](const std::string& error) {
        QueueScriptCallback("TriggerResetAchievementCallback", error.empty() ? 1 : 0);
    });
}

void Internal_ShowDefaultAchievementBanner(bool show)
{
    State().showCompletionBanner = show;
}

void Internal_ShowAchievementsUI()
{
    BridgeState& state = State();
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        // The wrapper is made on the first showing and kept until the view finishes; its presence
        // is how GameCenterViewFinished tells which view to end.
        if (state.achievementsView == nullptr)
            state.achievementsView = std::make_unique<AchievementWrapper>();
    }
    state.achievementsView->ShowAchievementsUI();
}

void Internal_ReportScore(int64_t value, const std::string& leaderboardId)
{
    ReportScore(value, leaderboardId);
}

void Internal_LoadScores(const std::string& leaderboardId)
{
    LoadScores(leaderboardId);
}

void Internal_ShowLeaderboardUI()
{
    BridgeState& state = State();
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (state.leaderboardView == nullptr)
            state.leaderboardView = std::make_unique<LeaderboardWrapper>();
    }
    state.leaderboardView->ShowLeaderboardUI(std::nullopt, 2);
}

void Internal_ShowSpecificLeaderboardUI(const std::string& identifier, int32_t timeScope)
{
    BridgeState& state = State();
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (state.leaderboardView == nullptr)
            state.leaderboardView = std::make_unique<LeaderboardWrapper>();
    }
    state.leaderboardView->ShowLeaderboardUI(identifier, timeScope);
}

// Returns the record while the load may still be running. The script side has to keep it, ask it
// for the loading state and dispose it in the end.
GameCenterLeaderboardRecord* GcLeaderboard_Internal_LoadScores(uintptr_t scriptObject, const std::string& identifier,
                                                              int32_t from, int32_t count, int32_t playerScope,
                                                              int32_t timeScope)
{
    GameCenterLeaderboardRecord* record = NewGameCenterLeaderboardRecord(scriptObject);
    GameCenterLeaderboardQuery query;
    query.identifier = identifier;
    query.from = from;
    query.count = count;
    query.playerScope = playerScope;
    query.timeScope = timeScope;
    LoadLeaderboardScores(query, record);
    return record;
}

GameCenterLeaderboardRecord* GcLeaderboard_Internal_LoadScoresWithUsers(uintptr_t scriptObject,
                                                                       const std::string& identifier, int32_t timeScope,
                                                                       const std::vector<std::string>& userIds)
{
    GameCenterLeaderboardRecord* record = NewGameCenterLeaderboardRecord(scriptObject);
    GameCenterLeaderboardQuery query;
    query.identifier = identifier;
    query.timeScope = timeScope;
    query.playerIds = userIds;
    // Without this message the ids go into the query as the script gave them.
    if (!Kit::GameKitRespondsTo("GKPlayer", "loadPlayersForIdentifiers:withCompletionHandler:"))
    {
        LoadLeaderboardScores(query, record);
        return record;
    }
    // The leaderboard is made once the players are known; until then the record is not loading.
    LeaderboardLink link = record->link;
    // The completion gets its own copies of the link and the query; mutable lets it replace the
    // ids in its copy.
    Kit::GameKitLoadPlayers(userIds, [link, query](const std::vector<Kit::GameKitPlayer>* players,
                                                   const std::string& error) mutable {
        // Rebuilt from the players GameKit returned, so an id it didn't recognise drops out of the
        // query.
        query.playerIds.clear();
        if (players == nullptr || !error.empty())
            Log("Failed to init leaderboard with player ids " + error + "\n");
        else
            for (const Kit::GameKitPlayer& player : *players)
                query.playerIds.push_back(player.playerId);
        {
            std::lock_guard<std::recursive_mutex> guard(State().lock);
            // The record was disposed while the players were loading, so no score request is
            // started for it.
            if (link->scriptObject == 0)
                return;
        }
        // The script's own record may be deleted at any time, so a local one carries the link
        // instead. LoadLeaderboardScores copies the link, which lets the carrier go at the end of
        // this block.
        GameCenterLeaderboardRecord carrier;
        carrier.link = link;
        LoadLeaderboardScores(query, &carrier);
    });
    return record;
}

// Ends one view per call, trying the achievements view first; does nothing when neither wrapper
// exists.
void GameCenterViewFinished()
{
    BridgeState& state = State();
    if (state.achievementsView != nullptr)
        state.achievementsView->GameCenterViewControllerDidFinish();
    else if (state.leaderboardView != nullptr)
        state.leaderboardView->GameCenterViewControllerDidFinish();
}
} // namespace GameCenterCalls
