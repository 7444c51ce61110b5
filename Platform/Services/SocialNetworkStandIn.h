#pragma once

#include <string>
#include <string_view>
#include <vector>

// The stand-in of the social network's native SDK: initialisation, login and logout, graph
// requests (the profile query and the photo upload), app requests and feed shares. Nothing leaves
// the machine: every call is one line of the service journal, with the client token, the access
// token and the player's user id redacted, and every call but the logout is answered once, a frame
// later (ServiceAnswers.h), by a message to the SDK layer's object (kSocialNetworkObjectName) whose
// text is one JSON object: "call" (the caller's call id, a text), "kind" ("init", "login" or
// "result"), "error" (text or null), "cancelled", "loggedIn", "raw" (the answer's own JSON text),
// "data" (the same as an object, or null) and "to" (an app request's recipients). A test scripts the
// outcomes (SocialNetworkScript). Any thread; the answers are delivered on the main thread.
namespace Mirel::Services
{
constexpr const char* kSocialNetworkObjectName = "SocialNetworkSdkManager";
constexpr const char* kSocialNetworkAnswerMethod = "OnSdkAnswer";
// The graph paths the stand-in knows: the profile query and the photo upload.
constexpr const char* kSocialNetworkProfilePath = "/me?fields=id,name";
constexpr const char* kSocialNetworkPhotoPath = "/me/photos";

struct SocialNetworkScript
{
    // Whether logging in signs the player in (else the login answers with the player logged out).
    bool logsIn = true;
    std::string userId = "100000000000001";
    std::string userName = "Ada Builder";
    std::string accessToken = "EAAB-stand-in-access-token";
    // Non-empty: the call's answer carries this error text.
    std::string uploadError;
    std::string shareError;
    std::string requestError;
    bool requestCancelled = false;
    std::vector<std::string> recipients = {"100000000000002"};
    std::string requestId = "900000000000001";
    // How often each call is answered: a faulty SDK answers twice.
    int answers = 1;
    // Frames from a call to its answer, at least 1.
    int delayFrames = 1;
};

// Replaces the script and signs the player out.
void SetSocialNetworkScript(SocialNetworkScript script);
void ResetSocialNetworkStandIn();
bool SocialNetworkIsLoggedIn();

// The SDK's operations; call is the caller's id for the answer.
void SocialNetworkInitialize(std::string_view call, std::string_view appId, std::string_view clientToken);
void SocialNetworkLogIn(std::string_view call, std::string_view permission);
void SocialNetworkLogOut();
// A graph request; for a form, its caption's field and text and the image's field, file name and
// size in bytes.
void SocialNetworkGraphRequest(std::string_view call, std::string_view path, std::string_view method,
                               std::string_view captionField, std::string_view caption, std::string_view imageField,
                               std::string_view fileName, int byteCount);
void SocialNetworkAppRequest(std::string_view call, std::string_view message);
void SocialNetworkFeedShare(std::string_view call, std::string_view link, std::string_view linkName,
                            std::string_view caption, std::string_view description, std::string_view picture);
} // namespace Mirel::Services
