#include "Platform/ScriptRuntime/InternalCalls.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/SocialPlatforms/GameCenterPlatform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace SP = MirelEngine::SocialPlatforms;
namespace GC = MirelEngine::SocialPlatforms::GameCenter;
using SR::Ref;
using Text = Ref<System::String>;

constexpr char kCalls[] = "MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::";

// What the native side answers and what it was asked.
struct FakeGameCenter
{
    bool signedIn = false;
    int authenticateCalls = 0;
    int friendsCalls = 0;
    std::vector<std::pair<int64_t, std::string>> scores;
};
FakeGameCenter s_Fake;

std::string Call(const char* name)
{
    return std::string(kCalls) + name;
}

void RegisterFakeCalls()
{
    static const bool registered = [] {
        SR::RegisterInternalCall(Call("Internal_Authenticate").c_str(), +[] { ++s_Fake.authenticateCalls; });
        SR::RegisterInternalCall(Call("Internal_Authenticated").c_str(), +[] { return s_Fake.signedIn; });
        SR::RegisterInternalCall(Call("Internal_UserName").c_str(), +[] { return System::String::New("Ada"); });
        SR::RegisterInternalCall(Call("Internal_UserID").c_str(),
                                 +[] { return System::String::New(s_Fake.signedIn ? "G:42" : "0"); });
        SR::RegisterInternalCall(Call("Internal_Underage").c_str(), +[] { return false; });
        SR::RegisterInternalCall(Call("Internal_LoadFriends").c_str(), +[] { ++s_Fake.friendsCalls; });
        SR::RegisterInternalCall(Call("Internal_ReportScore").c_str(), +[](int64_t score, System::String* board) {
            s_Fake.scores.emplace_back(score, board == nullptr ? std::string("<null>") : board->ToUTF8());
        });
        return true;
    }();
    (void)registered;
}

std::string Utf8(const Text& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// Each answer a callback received, in order.
Ref<GC::BoolCallback> Recording(std::vector<bool>* answers)
{
    return Ref<GC::BoolCallback>(GC::BoolCallback::FromLambda([answers](bool value) { answers->push_back(value); }));
}

// The textures a test made, destroyed by the fixture.
std::vector<Ref<MirelEngine::Texture2D>> s_Made;

Ref<MirelEngine::Texture2D> Photo()
{
    s_Made.push_back(SR::New<MirelEngine::Texture2D>(76, 76));
    return s_Made.back();
}

// The local player goes; its default texture is destroyed with the others.
void ForgetLocalUser()
{
    if (!GC::GameCenterPlatform::m_LocalUser.IsNull())
        s_Made.push_back(GC::GameCenterPlatform::m_LocalUser->get_image());
    GC::GameCenterPlatform::m_LocalUser = Ref<SP::LocalUserProfileRecord>();
}

GC::GcUserProfileData Player(const char* name, const char* id)
{
    GC::GcUserProfileData data{};
    data.userName = Text(System::String::New(name));
    data.userID = Text(System::String::New(id));
    data.isFriend = 1;
    data.image = Photo();
    return data;
}

class GameCenterPlatform : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFakeCalls();
        s_Fake = FakeGameCenter();
        ForgetLocalUser();
        GC::GameCenterPlatform::s_friends = Ref<GC::GameCenterPlatform::UserArray>();
        GC::GameCenterPlatform::s_AuthenticateCallback = Ref<GC::BoolCallback>();
        GC::GameCenterPlatform::s_FriendsCallback = Ref<GC::BoolCallback>();
        GC::GameCenterPlatform::s_ScoreCallback = Ref<GC::BoolCallback>();
    }
    void TearDown() override
    {
        ForgetLocalUser();
        GC::GameCenterPlatform::s_friends = Ref<GC::GameCenterPlatform::UserArray>();
        std::set<MirelEngine::Texture2D*> destroyed;
        for (const Ref<MirelEngine::Texture2D>& texture : s_Made)
            if (!texture.IsNull() && destroyed.insert(texture.Get()).second)
                MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(texture.Get()), false);
        s_Made.clear();
    }
    Ref<GC::GameCenterPlatform> Platform() { return GC::SocialFacade::get_Active(); }
};

TEST_F(GameCenterPlatform, TheFacadeAlwaysAnswersTheSamePlatform)
{
    EXPECT_EQ(GC::SocialFacade::get_Active().Get(), GC::ActiveSocialPlatform::get_Instance().Get());
    EXPECT_EQ(GC::SocialFacade::get_Active().Get(), Platform().Get());
}

TEST_F(GameCenterPlatform, ASignInAnswerFillsTheLocalPlayerAndAnswersTheCallbackOnce)
{
    std::vector<bool> answers;
    Platform()->Authenticate(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
    EXPECT_EQ(s_Fake.authenticateCalls, 1);
    // No script read the local player before the answer: the answer makes the record.
    s_Fake.signedIn = true;
    GC::GameCenterPlatform::AuthenticateCallbackWrapper(1);
    GC::GameCenterPlatform::AuthenticateCallbackWrapper(1);
    EXPECT_EQ(answers, std::vector<bool>{true});
    Ref<SP::LocalUserProfileRecord> user = Platform()->get_localUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Utf8(user->get_userName()), "Ada");
    EXPECT_EQ(Utf8(user->get_id()), "G:42");

    ForgetLocalUser();
    s_Fake.signedIn = false;
    Platform()->Authenticate(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
    GC::GameCenterPlatform::AuthenticateCallbackWrapper(0);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Platform()->get_localUser()->get_authenticated());
}

TEST_F(GameCenterPlatform, AFriendsAnswerWithoutAListOrALocalPlayerGivesAnEmptyList)
{
    std::vector<bool> answers;
    Platform()->LoadFriends(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
    EXPECT_EQ(s_Fake.friendsCalls, 1);
    GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(0);
    EXPECT_EQ(answers, std::vector<bool>{false});
    Ref<SP::LocalUserProfileRecord> user = Platform()->get_localUser();
    ASSERT_FALSE(user->get_friends().IsNull());
    EXPECT_EQ(user->get_friends()->GetLength(), 0);
}

TEST_F(GameCenterPlatform, LoadedFriendsArriveInIndexOrderAndOnlyTheLaterCallbackIsAnswered)
{
    std::vector<bool> first;
    std::vector<bool> second;
    Platform()->LoadFriends(Ref<SP::LocalUserProfileRecord>(), Recording(&first));
    Platform()->LoadFriends(Ref<SP::LocalUserProfileRecord>(), Recording(&second));
    GC::GameCenterPlatform::ClearFriends(3);
    GC::GameCenterPlatform::SetFriends(Player("B", "G:2"), 1);
    GC::GameCenterPlatform::SetFriends(Player("A", "G:1"), 0);
    GC::GameCenterPlatform::SetFriends(Player("C", "G:3"), 2);
    // Outside the list: logged, nothing stored.
    GC::GameCenterPlatform::SetFriends(Player("D", "G:4"), 3);
    GC::GameCenterPlatform::SetFriends(Player("E", "G:5"), -1);
    Ref<MirelEngine::Texture2D> photo = Photo();
    GC::GameCenterPlatform::SetFriendImage(photo, 2);
    GC::GameCenterPlatform::SetFriendImage(photo, 7);
    GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(1);

    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<bool>{true});
    Ref<GC::GameCenterPlatform::UserArray> friends = Platform()->get_localUser()->get_friends();
    ASSERT_EQ(friends->GetLength(), 3);
    const char* names[] = {"A", "B", "C"};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Utf8((*friends)[i]->get_userName()), names[i]);
        EXPECT_TRUE((*friends)[i]->get_isFriend());
        EXPECT_EQ((*friends)[i]->get_state(), SP::kOfflineState);
    }
    EXPECT_EQ((*friends)[2]->get_image().Get(), photo.Get());
    // A load of the same size keeps the array.
    GC::GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(Utf8((*GC::GameCenterPlatform::s_friends)[0]->get_userName()), "A");
}

TEST_F(GameCenterPlatform, AScoreIsReportedOnlyWhenSignedIn)
{
    std::vector<bool> answers;
    Platform()->ReportScore(5, Text(System::String::New("best")), Recording(&answers));
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(s_Fake.scores.empty());

    s_Fake.signedIn = true;
    const int64_t big = (int64_t{1} << 32) + 5;
    Platform()->ReportScore(big, Text(System::String::New("best")), Recording(&answers));
    ASSERT_EQ(s_Fake.scores.size(), 1u);
    EXPECT_EQ(s_Fake.scores[0], std::make_pair(big, std::string("best")));
    GC::GameCenterPlatform::ScoreCallbackWrapper(true);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

} // namespace
