// The legacy networking's script classes over the engine's internal calls: bit streams moving each
// kind of value through a packer, in plain and in delta mode, and reads past the data that came;
// view ids, players, message infos, the view lookup and the host record; a script view's state on
// a truncated stream; and a script view serialising its state from a server to a client in
// another process on 127.0.0.1.
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Subsystems/NetworkScripting.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Network/BitStream.h"
#include "ScriptAPI/Network/HostData.h"
#include "ScriptAPI/Network/NetworkView.h"
#include "Tests/Runtime/Dynamics/AnotherProcess.h"
#include "Tests/Runtime/Network/NetworkPeers.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace network_script_api_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using script_api_test::Raised;
using Text = Ref<System::String>;
using Exception = std::pair<std::string, std::string>;

// A null reference prints as "<null>", so a comparison with "" also proves that the string is
// present and empty.
std::string Utf8(const Text& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

Text New(const char* text)
{
    return Text(System::String::New(text));
}

// The state a script view sends and what it last read.
struct ViewState
{
    ME::Vector3 position{};
    ME::Quaternion rotation{};
    int32_t count = 0;
    // Held as UTF-8 bytes and not as a managed string; StateSync converts on the way in and out.
    std::string label;
};

// The engine creates the instance, so the tests reach it through static fields: they set s_Sent
// before a write and look at s_Read, s_ReadSender and s_Reads afterwards. These outlive a test,
// which is why SetUp resets them.
class StateSync : public ME::MonoBehaviour
{
    MIREL_CLASS(StateSync, ME::MonoBehaviour, "Game", "NetworkStateSync")
    void OnSerializeNetworkView(Ref<ME::BitStream> stream, ME::NetworkMessageInfo info)
    {
        // One method serves both directions. A writer starts from s_Sent, a reader from zeros, so
        // a match in s_Read can come only from the stream, even where both directions run in one
        // process. The stream carries no field names, so the order of the four calls is the
        // format.
        ViewState values = stream->get_isWriting() ? s_Sent : ViewState{};
        // The string call takes a managed reference and replaces it on reading, so the label
        // travels in this local and is copied back into values below.
        Text label = New(values.label.c_str());
        stream->BitStreamSerializeVector3(values.position);
        stream->BitStreamSerializeQuaternion(values.rotation);
        stream->BitStreamSerializeInt(values.count);
        stream->BitStreamSerializeString(label);
        // A read is recorded whether or not the data sufficed, since the packer's flag is not
        // looked at here. A truncated state therefore still counts in s_Reads, with zeros in
        // s_Read.
        if (stream->get_isReading())
        {
            values.label = Utf8(label);
            s_Read = values;
            s_ReadSender = info.NetworkMessageInfoSender().index;
            ++s_Reads;
        }
    }
    static inline ViewState s_Sent;
    static inline ViewState s_Read;
    // Neither a player index used here nor the unassigned player's -1, so a sender that was never
    // recorded stands out.
    static inline int32_t s_ReadSender = -100;
    static inline int s_Reads = 0;
};

// Remote calls and instantiation hand it the network's own value types.
class IdentityTaker : public ME::MonoBehaviour
{
    MIREL_CLASS(IdentityTaker, ME::MonoBehaviour, "Game", "NetworkIdentityTaker")
    void Meet(ME::NetworkPlayer player, ME::NetworkViewID id, ME::NetworkMessageInfo info)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Meet player=%d id=%s sender=%d at=%g view=%s", player.index,
                      Utf8(id.NetworkViewIDToString()).c_str(), info.NetworkMessageInfoSender().index,
                      info.NetworkMessageInfoTimestamp(), Utf8(info.m_ViewID.NetworkViewIDToString()).c_str());
        // Calls are kept as text, so one comparison in the test checks their arguments, their
        // number and their order.
        s_Calls.push_back(text);
    }
    MIREL_METHOD_ATTRIBUTES(Meet, ME::RPC)
    void OnNetworkInstantiate(ME::NetworkMessageInfo info)
    {
        s_Calls.push_back("Instantiated sender=" + std::to_string(info.NetworkMessageInfoSender().index));
    }
    static inline std::vector<std::string> s_Calls;
};

// Runs as the callback given to RuntimeApiRegisterAssembly. A further script class for these tests
// has to be registered here as well.
void RegisterNetworkTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<StateSync>(image);
    SR::RegisterClass<IdentityTaker>(image);
}

// The values are picked to show damage: the floats have exact binary forms and print in full with
// %g, the rotation has length 1 (four times 0.25), -70000 does not fit in 16 bits, and the label
// holds a two-byte UTF-8 character.
ViewState SentState()
{
    ViewState state;
    state.position = ME::Vector3{1.5f, -2.25f, 300.0f};
    state.rotation = ME::Quaternion{0.5f, -0.5f, 0.5f, 0.5f};
    state.count = -70000;
    state.label = "bridge \xC3\xBC 7";
    return state;
}

// Turns a whole state into one line, so that two states compare with a single check and a state
// can cross from the client process as printed text. %g gives six significant digits, so equality
// holds to that precision, and the buffer cuts a text beyond 255 bytes.
std::string Describe(const ViewState& state)
{
    char text[256];
    std::snprintf(text, sizeof(text), "v=(%g,%g,%g) q=(%g,%g,%g,%g) i=%d s=%s", state.position.x, state.position.y,
                  state.position.z, state.rotation.x, state.rotation.y, state.rotation.z, state.rotation.w, state.count,
                  state.label.c_str());
    return text;
}

// A managed stream attached to a packer for as long as it lives.
class AttachedStream
{
public:
    // The managed stream holds a bare pointer to the packer and does not own it. Declare the
    // AttachedStream after its packer, so that it is destroyed first.
    explicit AttachedStream(NetworkStatePacker& packer) : m_Stream(SR::New<ME::BitStream>())
    {
        m_Stream->m_Ptr.value = &packer;
    }
    // The managed object may live on after this scope, so its pointer is cleared; from then on its
    // members raise instead of reaching a packer that is gone.
    ~AttachedStream() { m_Stream->m_Ptr.value = nullptr; }
    ME::BitStream* operator->() { return m_Stream.Get(); }
    ME::BitStream* Get() { return m_Stream.Get(); }

private:
    Ref<ME::BitStream> m_Stream;
};

class NetworkScriptApiFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Two suite names below share this fixture, so gtest runs this function once for each of
        // them. The static local makes the registration and opening happen once per process, while
        // the check after it applies to both suites.
        static const bool opened = []
        {
            SR::RuntimeApiRegisterAssembly("ScriptAPINetworkTests.dll", &RegisterNetworkTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPINetworkTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }
    void SetUp() override
    {
        StateSync::s_Sent = SentState();
        StateSync::s_Read = ViewState{};
        StateSync::s_Reads = 0;
        StateSync::s_ReadSender = -100;
    }
    void TearDown() override
    {
        // The order is the reverse of the making: the objects go while their manager is still the
        // global one, then the global pointer is dropped, and last the peers that handed out the
        // manager are cleared.
        for (::GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        m_Objects.clear();
        SetGlobalManager(kManagerNetworkManager, nullptr);
        m_Peers.Clear();
    }

    // A game object with a view (scene id 1) observing a state script, registered with the manager.
    NetworkView& MakeScriptView(NetworkManager& manager)
    {
        // Script calls such as NetworkViewFind take no manager argument and depend on the global
        // one, so it is set before the view exists and stays set until TearDown.
        SetGlobalManager(kManagerNetworkManager, &manager);
        ::GameObject& object = CreateGameObjectFromScript("Synced");
        // Listed at once, so TearDown destroys the object even when a later step of the test
        // fails.
        m_Objects.push_back(&object);
        // StateSync is a script class, so it is added through the object's script-side
        // counterpart, while the view is added through the engine's own call.
        Ref<ME::GameObject> twin = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&object));
        twin->AddComponent(SR::TypeOf<StateSync>());
        NetworkView& view = *static_cast<NetworkView*>(AddComponent(object, NetworkView::kClassID));
        // The script must already be on the object, because this query is what finds it. A script
        // added later, as the remote call test does, leaves StateSync the observed one.
        view.SetObserved(object.QueryComponent<MonoBehaviour>());
        // The id is fixed, so a server and a client in different processes both give their view
        // the same id and the state finds its counterpart. Scripts name it as {0, 1, 1}.
        view.SetViewID(NetworkViewID{0, 1, NetworkViewID::kScene});
        return view;
    }

    NetworkPeers m_Peers;
    std::vector<::GameObject*> m_Objects;
};

using BitStreamScriptTest = NetworkScriptApiFixture;
using NetworkScriptApiTest = NetworkScriptApiFixture;

TEST_F(BitStreamScriptTest, EveryKindOfValueComesBackAsItWasWrittenAndTheStreamTellsItsDirection)
{
    Mirel::Net::BitStream bits;
    bool flag = true;
    char16_t character = u'\u1241';
    int16_t shortValue = -1234;
    // The four bytes all differ and include 00 and FF, so a swapped, dropped or sign-extended byte
    // would show.
    int32_t intValue = 0x7F00FF01;
    float floatValue = 3.25f;
    ME::Vector3 vector{1.0f, -2.0f, 3.5f};
    ME::Quaternion rotation{0.0f, 0.6f, 0.0f, 0.8f};
    ME::NetworkPlayer player(5);
    // A scene id keeps its level prefix on the stream.
    ME::NetworkViewID viewID{2, 70, 1};
    Text text = New("h\xC3\xA9llo");
    {
        // The block ends the writing packer and its stream before a second packer reads the same
        // bits. The reads below must follow the order of these writes, as the values are told
        // apart by position alone.
        NetworkStatePacker packer(bits, false);
        AttachedStream stream(packer);
        EXPECT_TRUE(stream->get_isWriting());
        EXPECT_FALSE(stream->get_isReading());
        stream->BitStreamSerializeBool(flag);
        stream->BitStreamSerializeChar(character);
        stream->BitStreamSerializeShort(shortValue);
        stream->BitStreamSerializeInt(intValue);
        stream->BitStreamSerializeFloat(floatValue);
        stream->BitStreamSerializeVector3(vector);
        stream->BitStreamSerializeQuaternion(rotation);
        stream->BitStreamSerializePlayer(player);
        stream->BitStreamSerializeViewID(viewID);
        // The pointer is compared and not the text, so replacing the string by an equal one would
        // fail too.
        const System::String* before = text.Get();
        stream->BitStreamSerializeString(text);
        // Writing leaves the caller's string alone.
        EXPECT_EQ(text.Get(), before);
        // The bool crosses as an int, which comes back as exactly 1 or 0.
        int32_t wide = 7;
        ME::BitStream::s_Serializeb(stream.Get(), &wide);
        EXPECT_EQ(wide, 1);
    }

    NetworkStatePacker packer(bits, true);
    AttachedStream stream(packer);
    EXPECT_TRUE(stream->get_isReading());
    EXPECT_FALSE(stream->get_isWriting());
    // The variables start with values other than the expected ones, so a read that leaves its
    // variable untouched fails the checks below.
    bool readFlag = false;
    // Only the low byte of the character travels and only it is replaced.
    char16_t readCharacter = u'\u7700';
    int16_t readShort = 0;
    int32_t readInt = 0;
    float readFloat = 0.0f;
    ME::Vector3 readVector{};
    ME::Quaternion readRotation{};
    ME::NetworkPlayer readPlayer;
    ME::NetworkViewID readID{};
    Text readText;
    bool readSecondFlag = false;
    stream->BitStreamSerializeBool(readFlag);
    stream->BitStreamSerializeChar(readCharacter);
    stream->BitStreamSerializeShort(readShort);
    stream->BitStreamSerializeInt(readInt);
    stream->BitStreamSerializeFloat(readFloat);
    stream->BitStreamSerializeVector3(readVector);
    stream->BitStreamSerializeQuaternion(readRotation);
    stream->BitStreamSerializePlayer(readPlayer);
    stream->BitStreamSerializeViewID(readID);
    stream->BitStreamSerializeString(readText);
    stream->BitStreamSerializeBool(readSecondFlag);
    EXPECT_TRUE(packer.IsReadOk());
    EXPECT_TRUE(readFlag);
    EXPECT_EQ(readCharacter, u'\u7741');
    EXPECT_EQ(readShort, -1234);
    EXPECT_EQ(readInt, 0x7F00FF01);
    EXPECT_EQ(readFloat, 3.25f);
    EXPECT_EQ(readVector.x, 1.0f);
    EXPECT_EQ(readVector.y, -2.0f);
    EXPECT_EQ(readVector.z, 3.5f);
    // 0.6 has no exact binary form, so exact equality shows that the rotation crosses without
    // being rounded or packed.
    EXPECT_EQ(readRotation.y, 0.6f);
    EXPECT_EQ(readRotation.w, 0.8f);
    EXPECT_EQ(readPlayer.index, 5);
    EXPECT_TRUE(readID == viewID);
    EXPECT_EQ(Utf8(readText), "h\xC3\xA9llo");
    EXPECT_TRUE(readSecondFlag);
}

TEST_F(BitStreamScriptTest, AStreamWithoutPackerRaisesFromEveryMember)
{
    // A stream made by script alone has a null m_Ptr. Raised runs the lambda and returns the
    // exception's class and message as a pair.
    Ref<ME::BitStream> stream = SR::New<ME::BitStream>();
    const Exception expected{"NullReferenceException", "CHECK_PTR"};
    EXPECT_EQ(Raised([&] { stream->get_isReading(); }), expected);
    EXPECT_EQ(Raised([&] { stream->get_isWriting(); }), expected);
    int32_t value = 0;
    EXPECT_EQ(Raised([&] { stream->BitStreamSerializeInt(value); }), expected);
    Text text = New("x");
    EXPECT_EQ(Raised([&] { stream->BitStreamSerializeString(text); }), expected);
    ME::Vector3 vector{};
    EXPECT_EQ(Raised([&] { stream->BitStreamSerializeVector3(vector); }), expected);
}

// Reads past the data that came raise nothing: the packer's flag turns false and each variable gets
// zero (a string the empty string), never bytes from beyond the buffer; a string whose stated
// length passes what remains is refused.
TEST_F(BitStreamScriptTest, ReadsPastTheEndGiveZerosAndAnOverlongStringIsRefused)
{
    Mirel::Net::BitStream shortData;
    // The data is 40 bits: the first int takes 32, leaving 8, too few for the vector that follows.
    // The leftover byte 0xAB has its first and last bits set, so if it leaked into a later value
    // that value would not be zero.
    shortData.WriteInt32(41);
    shortData.WriteUInt8(0xAB);
    {
        NetworkStatePacker packer(shortData, true);
        AttachedStream stream(packer);
        // Starting at 9, true or a text tells a variable that was zeroed from one that was merely
        // left alone.
        int32_t first = 0;
        ME::Vector3 vector{9.0f, 9.0f, 9.0f};
        ME::Quaternion rotation{9.0f, 9.0f, 9.0f, 9.0f};
        int32_t count = 9;
        float number = 9.0f;
        bool flag = true;
        ME::NetworkViewID id{9, 9, 9};
        Text text = New("kept?");
        stream->BitStreamSerializeInt(first);
        // Checked between the reads, because the int is fully there; the flag may turn only with
        // the vector.
        EXPECT_TRUE(packer.IsReadOk());
        stream->BitStreamSerializeVector3(vector);
        stream->BitStreamSerializeQuaternion(rotation);
        stream->BitStreamSerializeInt(count);
        stream->BitStreamSerializeFloat(number);
        stream->BitStreamSerializeBool(flag);
        stream->BitStreamSerializeViewID(id);
        stream->BitStreamSerializeString(text);
        EXPECT_FALSE(packer.IsReadOk());
        EXPECT_EQ(first, 41);
        EXPECT_EQ(vector.x, 0.0f);
        EXPECT_EQ(vector.z, 0.0f);
        EXPECT_EQ(rotation.x, 0.0f);
        EXPECT_EQ(rotation.w, 0.0f);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(number, 0.0f);
        EXPECT_FALSE(flag);
        EXPECT_TRUE(id == ME::NetworkViewID::NetworkViewIDUnassigned());
        // The old text is replaced by an empty string and not by null, which Utf8 would show as
        // "<null>".
        EXPECT_EQ(Utf8(text), "");
    }

    // A string that claims far more bits than follow.
    Mirel::Net::BitStream overlong;
    // The stated length is 1048576, while the eight bytes after it hold 64 bits.
    overlong.WriteUInt32(1u << 20);
    for (int i = 0; i < 8; ++i)
        overlong.WriteUInt8('a');
    NetworkStatePacker packer(overlong, true);
    AttachedStream stream(packer);
    Text text = New("before");
    stream->BitStreamSerializeString(text);
    EXPECT_FALSE(packer.IsReadOk());
    EXPECT_EQ(Utf8(text), "");
}

// With the previous exchange's state a float within its threshold is not sent (one 0 bit), a larger
// change is; a reader that runs out keeps the previous state's value.
TEST_F(BitStreamScriptTest, ADeltaStreamSendsAFloatOnlyBeyondItsThreshold)
{
    std::vector<uint8_t> previous;
    {
        Mirel::Net::BitStream bits;
        // With no earlier state to compare against, this packer serves to fill previous with the
        // state of a first exchange, the float 1.0.
        NetworkStatePacker packer(bits, &previous, nullptr, 0, false);
        AttachedStream stream(packer);
        float start = 1.0f;
        stream->BitStreamSerializeFloat(start);
    }
    struct Case
    {
        float value;
        size_t bits;
    };
    // The changes from 1.0 are 0.000005 and 0.00002, one on each side of the threshold. The second
    // costs 33 bits: one to say that a value follows and 32 for the float.
    for (const Case& test : {Case{1.000005f, 1}, Case{1.00002f, 33}})
    {
        Mirel::Net::BitStream bits;
        // The state for the following exchange goes into its own vector, since previous is still
        // being read and serves the next case too.
        std::vector<uint8_t> next;
        NetworkStatePacker packer(bits, &next, previous.data(), previous.size(), false);
        AttachedStream stream(packer);
        float value = test.value;
        stream->BitStreamSerializeFloat(value);
        EXPECT_EQ(bits.GetNumberOfBitsUsed(), test.bits) << test.value;
    }
    // Here even the bit that says whether a value follows is missing. The result is the previous
    // state's 1.0, neither the variable's 5.0 nor the zero that a plain stream gives.
    Mirel::Net::BitStream empty;
    std::vector<uint8_t> next;
    NetworkStatePacker packer(empty, &next, previous.data(), previous.size(), true);
    AttachedStream stream(packer);
    float value = 5.0f;
    stream->BitStreamSerializeFloat(value);
    EXPECT_FALSE(packer.IsReadOk());
    EXPECT_EQ(value, 1.0f);
}

TEST_F(NetworkScriptApiTest, ViewIDsCompareFieldForFieldAndNameTheirKind)
{
    const ME::NetworkViewID unassigned = ME::NetworkViewID::NetworkViewIDUnassigned();
    EXPECT_TRUE(unassigned == ME::NetworkViewID{});
    EXPECT_EQ(Utf8(unassigned.NetworkViewIDToString()), "AllocatedID: 0");
    const ME::NetworkViewID scene{5, 12, 1};
    EXPECT_EQ(Utf8(scene.NetworkViewIDToString()), "SceneID: 12 Level Prefix: 5");
    // 8 is the exclusive or of the three fields: 5 ^ 12 is 9, and 9 ^ 1 is 8.
    EXPECT_EQ(scene.NetworkViewIDGetHashCode(), 8);
    EXPECT_EQ(Utf8(ME::NetworkViewID{0, 12, 0}.NetworkViewIDToString()), "AllocatedID: 12");
    // The two ids differ in the last field alone, the kind, and that is enough to make them
    // unequal. An allocated id also prints without its level prefix, as the line above shows.
    EXPECT_TRUE(ME::NetworkViewID::NetworkViewIDNotEquals(scene, ME::NetworkViewID{5, 12, 0}));
    // A string with the same text as the id is still not equal to it, because the object is of
    // another type.
    EXPECT_FALSE(scene.NetworkViewIDEqualsObject(New("SceneID: 12 Level Prefix: 5").Get()));

    const ME::NetworkPlayer unassignedPlayer = ME::NetworkPlayer::NetworkPlayerUnassigned();
    EXPECT_EQ(unassignedPlayer.index, -1);
    EXPECT_TRUE(ME::NetworkPlayer::NetworkPlayerEquals(ME::NetworkPlayer(3), ME::NetworkPlayer(3)));
    EXPECT_TRUE(ME::NetworkPlayer::NetworkPlayerNotEquals(ME::NetworkPlayer(3), unassignedPlayer));
    EXPECT_EQ(Utf8(ME::NetworkPlayer(3).NetworkPlayerToString()), "3");
    EXPECT_EQ(ME::NetworkPlayer(3).NetworkPlayerGetHashCode(), 3);
    LogCapture log;
    // Making a player from an address raises nothing: the index becomes 0 and a message goes to
    // the log, which the capture must already be listening for.
    EXPECT_EQ(ME::NetworkPlayer(New("127.0.0.1"), 25000).index, 0);
    EXPECT_NE(log.Text().find("A NetworkPlayer cannot be made from an address"), std::string::npos);
}

TEST_F(NetworkScriptApiTest, PlayersAndViewsAreReadFromTheNetworkManager)
{
    NetworkManager& server = m_Peers.AddServer();
    ASSERT_TRUE(server.IsServer());
    NetworkView& view = MakeScriptView(server);
    // The server is player 0: its own values come from its peer.
    const ME::NetworkPlayer self(0);
    EXPECT_TRUE(self.IsLocal());
    EXPECT_EQ(self.NetworkPlayerPort(), m_Peers.GetServerPort());
    EXPECT_EQ(Utf8(self.NetworkPlayerGuid()), std::string(NetworkPlayer::GetLocalGUID(server).c_str()));
    // An index no player has.
    const ME::NetworkPlayer stranger(7);
    EXPECT_EQ(Utf8(stranger.NetworkPlayerGuid()), "0");
    EXPECT_EQ(Utf8(stranger.NetworkPlayerIpAddress()), "");
    EXPECT_EQ(stranger.NetworkPlayerPort(), 0);

    const ME::NetworkViewID sceneID{0, 1, 1};
    EXPECT_TRUE(sceneID.NetworkViewIDIsMine());
    EXPECT_EQ(sceneID.NetworkViewIDOwner().index, 0);
    Ref<ME::NetworkView> found = ME::NetworkView::NetworkViewFind(sceneID);
    ASSERT_FALSE(found.IsNull());
    // The pointers are compared: the lookup returns the script object the engine view already has,
    // not a second one for the same view.
    EXPECT_EQ(found.Get(), ObjectToScriptingObject(&view));

    // The capture starts after the successful lookup and serves both failures below. Each gives a
    // null view and its own message: one for an id that no view has, one for an info whose id is
    // unassigned.
    LogCapture log;
    EXPECT_TRUE(ME::NetworkView::NetworkViewFind(ME::NetworkViewID{0, 99, 1}).IsNull());
    EXPECT_NE(log.Text().find("View ID SceneID: 99 Level Prefix: 0 not found during lookup. Strange behaviour may occur"),
              std::string::npos);
    ME::NetworkMessageInfo info{};
    info.m_ViewID = sceneID;
    EXPECT_EQ(info.NetworkMessageInfoNetworkView().Get(), found.Get());
    info.m_ViewID = ME::NetworkViewID{};
    EXPECT_TRUE(info.NetworkMessageInfoNetworkView().IsNull());
    EXPECT_NE(log.Text().find("No NetworkView is assigned to this NetworkMessageInfo object."), std::string::npos);
}

TEST_F(NetworkScriptApiTest, TheHostRecordKeepsItsFieldsAndRefusesToCrossAsAPlainRecord)
{
    Ref<ME::HostData> host = SR::New<ME::HostData>();
    // A new record has no address array at all, so a reader must expect null here and not an empty
    // array.
    EXPECT_TRUE(host->get_ip().IsNull());
    Ref<ME::HostData::TextArray> addresses(ME::HostData::TextArray::New(2));
    (*addresses)[0] = New("127.0.0.1");
    host->set_ip(addresses);
    host->set_port(25002);
    host->set_useNat(true);
    host->set_gameName(New("Bridge"));
    EXPECT_EQ(Utf8((*host->get_ip())[0]), "127.0.0.1");
    EXPECT_EQ(host->get_port(), 25002);
    EXPECT_TRUE(host->get_useNat());
    EXPECT_FALSE(host->get_passwordProtected());
    EXPECT_EQ(Utf8(host->get_gameName()), "Bridge");
    // The refusal is the same in both directions and names m_IP, the array of strings behind
    // get_ip and set_ip.
    for (ME::MarshalDirection direction : {ME::MarshalDirection::ToPlatform, ME::MarshalDirection::FromPlatform})
    {
        EXPECT_EQ(Raised([&] { ME::HostData::MarshalForPlatformCall(direction); }),
                  (Exception{"MarshalDirectiveException", "Cannot marshal field 'm_IP' of type 'HostData'."}));
    }
}

// The engine's state road into the script: a whole state reads back, a cut one gives zeros and
// the empty string.
TEST_F(NetworkScriptApiTest, AScriptViewReadsItsStateAndATruncatedStateGivesZeros)
{
    NetworkManager& server = m_Peers.AddServer();
    NetworkView& view = MakeScriptView(server);
    Component& script = *view.GetObserved();
    const NetworkMessageInfo info{};
    Mirel::Net::BitStream state;
    {
        NetworkStatePacker packer(state, false);
        // Writing and reading go through the same hook; the packer's direction decides which of
        // the two the script does.
        ASSERT_TRUE(GetNetworkScriptHooks().serializeState(script, packer, info));
    }
    // A separate stream over the written data reads from its first bit. The bit count is passed
    // beside the byte count because the state need not end on a byte boundary.
    Mirel::Net::BitStream whole(state.GetData(), state.GetNumberOfBytesUsed(), state.GetNumberOfBitsUsed());
    {
        NetworkStatePacker packer(whole, true);
        GetNetworkScriptHooks().serializeState(script, packer, info);
        EXPECT_TRUE(packer.IsReadOk());
    }
    EXPECT_EQ(Describe(StateSync::s_Read), Describe(SentState()));

    // Cut inside the string: the values before it arrive, the string is refused.
    Mirel::Net::BitStream cut(state.GetData(), state.GetNumberOfBytesUsed(), state.GetNumberOfBitsUsed() - 9);
    {
        NetworkStatePacker packer(cut, true);
        GetNetworkScriptHooks().serializeState(script, packer, info);
        EXPECT_FALSE(packer.IsReadOk());
    }
    ViewState expected = SentState();
    expected.label.clear();
    EXPECT_EQ(Describe(StateSync::s_Read), Describe(expected));
    // Cut inside the vector: everything reads as zero.
    Mirel::Net::BitStream shortState(state.GetData(), 8, 64);
    {
        NetworkStatePacker packer(shortState, true);
        GetNetworkScriptHooks().serializeState(script, packer, info);
    }
    EXPECT_EQ(Describe(StateSync::s_Read), Describe(ViewState{}));
    // Three reads: the whole state, the cut one and the short one. The first call wrote and is not
    // counted.
    EXPECT_EQ(StateSync::s_Reads, 3);
}

TEST_F(NetworkScriptApiTest, RemoteCallsAndInstantiationPassPlayersViewIDsAndMessageInfos)
{
    NetworkManager& server = m_Peers.AddServer();
    NetworkView& view = MakeScriptView(server);
    Ref<ME::GameObject> twin = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&view.GetGameObject()));
    twin->AddComponent(SR::TypeOf<IdentityTaker>());
    // SetUp does not reset this list, so the test clears it before its own calls.
    IdentityTaker::s_Calls.clear();
    Mirel::Net::BitStream arguments;
    {
        // The arguments are written in the order of Meet's parameters, the player as its bare
        // index. The message info is not part of them; it is handed to the call separately.
        NetworkStatePacker packer(arguments, false);
        int32_t player = 4;
        packer.SerializeInt(player);
        NetworkViewID id{3, 7, NetworkViewID::kScene};
        packer.SerializeNetworkViewID(id);
    }
    NetworkMessageInfo info;
    info.timestamp = 2.5;
    info.sender = 1;
    // The info carries the view's own id, 1 with prefix 0, while the argument is 7 with prefix 3,
    // so a mix-up of the two would show in the text.
    info.viewID = view.GetViewID();
    CallRPCOnScripts(view, "Meet", arguments, info);
    GetNetworkScriptHooks().networkInstantiate(view.GetGameObject(), info);
    EXPECT_EQ(IdentityTaker::s_Calls,
              (std::vector<std::string>{"Meet player=4 id=SceneID: 7 Level Prefix: 3 sender=1 at=2.5 view=SceneID: 1 Level Prefix: 0",
                                        "Instantiated sender=1"}));
}

// The client half of the two-process run: started by the test below with the server's port.
TEST_F(NetworkScriptApiTest, TwoProcessClient)
{
    // In an ordinary run the variable is not set and the test skips itself; the parent test sets
    // it when starting this process.
    const char* port = std::getenv("MIREL_NETWORK_SCRIPT_PORT");
    if (port == nullptr)
        GTEST_SKIP() << "runs as the client process of AScriptViewsStateReachesAnotherProcess";
    NetworkManager& client = m_Peers.AddClientTo(static_cast<uint16_t>(std::atoi(port)));
    // The scene's view is there before the first frame, so the initial state finds it.
    MakeScriptView(client);
    // Being connected is not enough: the state arrives later, so the wait also asks for a first
    // read. If the wait fails, the test stops before printing and the parent finds no CLIENT line.
    ASSERT_TRUE(m_Peers.RunUntil([&] { return client.IsClient() && StateSync::s_Reads > 0; }));
    const ME::NetworkViewID sceneID{0, 1, 1};
    // The "CLIENT " prefix is what the parent searches for among the lines gtest prints, so the
    // two texts must change together.
    std::printf("CLIENT read %s sender=%d mine=%d owner=%d\n", Describe(StateSync::s_Read).c_str(),
                StateSync::s_ReadSender, sceneID.NetworkViewIDIsMine() ? 1 : 0, sceneID.NetworkViewIDOwner().index);
    std::fflush(stdout);
}

TEST_F(NetworkScriptApiTest, AScriptViewsStateReachesAnotherProcess)
{
    NetworkManager& server = m_Peers.AddServer();
    ASSERT_TRUE(server.IsServer());
    MakeScriptView(server);
    const ME::NetworkViewID sceneID{0, 1, 1};
    EXPECT_TRUE(sceneID.NetworkViewIDIsMine());
    EXPECT_EQ(sceneID.NetworkViewIDOwner().index, 0);
    std::atomic<bool> finished{false};
    std::vector<std::string> lines;
    // The call returns the other process's output once it is complete, and meanwhile the server
    // must keep running for the client to connect. So the waiting happens on a second thread and
    // the network runs on this one.
    std::thread reader(
        [&]
        {
            lines = LinesPrintedByAnotherProcess("MIREL_NETWORK_SCRIPT_PORT=" + std::to_string(m_Peers.GetServerPort()),
                                                 "NetworkScriptApiTest.TwoProcessClient");
            // Set after lines is filled. This thread reads lines only after the join, so the two
            // never touch it at the same time.
            finished = true;
        });
    // The result is not checked: should the wait end early, the join still waits for the process,
    // and the comparison at the end decides.
    m_Peers.RunUntil([&] { return finished.load(); });
    reader.join();
    std::string printed;
    std::vector<std::string> client;
    for (const std::string& line : lines)
    {
        printed += line + "\n";
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (line.rfind("CLIENT ", 0) == 0)
            client.push_back(line);
    }
    // Exactly one CLIENT line is expected. The sender is the server, player 0, which also owns the
    // scene view, so on the client it is not its own. On failure the other process's whole output
    // is shown.
    EXPECT_EQ(client, (std::vector<std::string>{"CLIENT read " + Describe(SentState()) + " sender=0 mine=0 owner=0"}))
        << printed;
}
} // namespace
} // namespace network_script_api_tests
