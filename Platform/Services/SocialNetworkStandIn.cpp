#include "Platform/Services/SocialNetworkStandIn.h"

#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace Mirel::Services
{
namespace
{
constexpr std::string_view kService = "Social";

// One mutex guards the script and the login flag, so an operation sees a matching pair from start
// to finish.
struct StandIn
{
    std::mutex mutex;
    SocialNetworkScript script;
    bool loggedIn = false;
};

StandIn& GetStandIn()
{
    static StandIn* standIn = new StandIn;
    return *standIn;
}

std::string Quote(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            quoted += escape;
        }
        else
            quoted += c;
    }
    return quoted + '"';
}

struct Answer
{
    std::string kind = "result";
    std::string error;
    bool cancelled = false;
    // The answer's own JSON object, or empty for none.
    std::string data;
    std::vector<std::string> to;
};

void Send(const StandIn& standIn, std::string_view call, const Answer& answer)
{
    std::string to = "[";
    for (const std::string& recipient : answer.to)
        to += (to.size() > 1 ? "," : "") + Quote(recipient);
    to += ']';
    // The answer's data goes in twice, quoted as raw and bare as data, so it must itself be valid
    // JSON. With {"id":"5"} the text holds "raw":"{\"id\":\"5\"}" and "data":{"id":"5"}.
    const std::string text = "{\"call\":" + Quote(call) + ",\"kind\":" + Quote(answer.kind) +
                             ",\"error\":" + (answer.error.empty() ? "null" : Quote(answer.error)) +
                             ",\"cancelled\":" + (answer.cancelled ? "true" : "false") +
                             ",\"loggedIn\":" + (standIn.loggedIn ? "true" : "false") +
                             ",\"raw\":" + Quote(answer.data) + ",\"data\":" + (answer.data.empty() ? "null" : answer.data) +
                             ",\"to\":" + to + "}";
    // A count of 0 or less still gives one answer; 2 queues the same text twice with the same call
    // id, due in the same frame.
    for (int i = 0; i < std::max(standIn.script.answers, 1); ++i)
        AnswerAfterFrames(standIn.script.delayFrames, kSocialNetworkObjectName, kSocialNetworkAnswerMethod, text);
}

Answer Failure(std::string error)
{
    Answer answer;
    answer.error = std::move(error);
    return answer;
}
} // namespace

void SetSocialNetworkScript(SocialNetworkScript script)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    // Answers already queued were built from the old script and stay as they are.
    standIn.script = std::move(script);
    standIn.loggedIn = false;
}

void ResetSocialNetworkStandIn()
{
    SetSocialNetworkScript(SocialNetworkScript{});
}

bool SocialNetworkIsLoggedIn()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    return standIn.loggedIn;
}

void SocialNetworkInitialize(std::string_view call, std::string_view appId, std::string_view clientToken)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "Initialize", {{"appId", appId}, {"clientToken", clientToken, true}});
    Answer answer;
    answer.kind = "init";
    Send(standIn, call, answer);
}

void SocialNetworkLogIn(std::string_view call, std::string_view permission)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "LogIn", {{"permission", permission}, {"user", standIn.script.userId, true}});
    // Follows the script even when the player is signed in already, so a login scripted to fail
    // also signs out. The answer then reports a cancellation with a null error.
    standIn.loggedIn = standIn.script.logsIn;
    Answer answer;
    answer.kind = "login";
    if (!standIn.loggedIn)
        answer.cancelled = true;
    else
        answer.data = "{\"user_id\":" + Quote(standIn.script.userId) + "}";
    Send(standIn, call, answer);
}

void SocialNetworkLogOut()
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "LogOut", {{"user", standIn.script.userId, true}});
    standIn.loggedIn = false;
}

void SocialNetworkGraphRequest(std::string_view call, std::string_view path, std::string_view method,
                               std::string_view captionField, std::string_view caption, std::string_view imageField,
                               std::string_view fileName, int byteCount)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    const std::string bytes = std::to_string(byteCount);
    // A view into the script, valid because the held mutex keeps the script from being replaced
    // meanwhile.
    const std::string_view token = standIn.loggedIn ? std::string_view(standIn.script.accessToken) : std::string_view();
    JournalCall(kService, "GraphRequest",
                {{"path", path},
                 {"method", method},
                 {"accessToken", token, true},
                 {"captionField", captionField},
                 {"caption", caption},
                 {"imageField", imageField},
                 {"fileName", fileName},
                 {"bytes", bytes}});
    if (!standIn.loggedIn)
        return Send(standIn, call, Failure("An active access token must be used to query the current user."));
    // The whole path must match: "/me" alone falls through to the unknown path error. A scripted
    // upload error is tested before the photo success and does not touch the profile query.
    Answer answer;
    if (path == kSocialNetworkProfilePath)
        answer.data = "{\"id\":" + Quote(standIn.script.userId) + ",\"name\":" + Quote(standIn.script.userName) + "}";
    else if (path == kSocialNetworkPhotoPath && !standIn.script.uploadError.empty())
        answer = Failure(standIn.script.uploadError);
    else if (path == kSocialNetworkPhotoPath)
        answer.data = "{\"id\":\"800000000000001\",\"post_id\":" + Quote(standIn.script.userId + "_700000000000001") + "}";
    else
        answer = Failure("Unknown path components: " + std::string(path));
    Send(standIn, call, answer);
}

void SocialNetworkAppRequest(std::string_view call, std::string_view message)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "AppRequest", {{"message", message}});
    Answer answer;
    // Cancellation wins when an error is scripted as well. The login flag is not consulted.
    if (standIn.script.requestCancelled)
        answer.cancelled = true;
    else if (!standIn.script.requestError.empty())
        answer = Failure(standIn.script.requestError);
    else
    {
        // Recipients appear twice, in the answer's own list and inside data; two of them, 1 and 2,
        // give ["1","2"], and an empty list gives [].
        answer.to = standIn.script.recipients;
        std::string to = "[";
        for (const std::string& recipient : answer.to)
            to += (to.size() > 1 ? "," : "") + Quote(recipient);
        answer.data = "{\"request\":" + Quote(standIn.script.requestId) + ",\"to\":" + to + "]}";
    }
    Send(standIn, call, answer);
}

void SocialNetworkFeedShare(std::string_view call, std::string_view link, std::string_view linkName,
                            std::string_view caption, std::string_view description, std::string_view picture)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard<std::mutex> lock(standIn.mutex);
    JournalCall(kService, "FeedShare",
                {{"link", link}, {"linkName", linkName}, {"caption", caption}, {"description", description},
                 {"picture", picture}, {"accessToken", standIn.loggedIn ? standIn.script.accessToken : "", true}});
    // Needs no login: when signed out, the share still succeeds unless an error is scripted.
    if (!standIn.script.shareError.empty())
        return Send(standIn, call, Failure(standIn.script.shareError));
    Answer answer;
    answer.data = "{\"id\":" + Quote(standIn.script.userId + "_700000000000002") + "}";
    Send(standIn, call, answer);
}
} // namespace Mirel::Services
