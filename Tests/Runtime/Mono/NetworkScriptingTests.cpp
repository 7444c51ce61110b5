// Remote calls of the legacy network views invoked on the scripts of a view's game object: the
// arguments decoded by the method's parameters, the order of the scripts, the failures, and a call
// that comes over the transport from a client.
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/Subsystems/NetworkScripting.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/Runtime/Network/NetworkPeers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ScriptComponentTests::CallTakerA;
using ScriptComponentTests::CallTakerArrays;
using ScriptComponentTests::CallTakerB;
using ScriptComponentTests::CallTakerPlain;

// Packs the arguments of "Hit" in the order number, float, flag, text. The receiver decodes them
// by the parameters that its method declares, so a change of order here must follow the scripts'
// signature.
Mirel::Net::BitStream HitArguments(int32_t amount, float scale, bool flag, const char* label)
{
    Mirel::Net::BitStream stream;
    NetworkStatePacker packer(stream, false);
    packer.SerializeInt(amount);
    packer.SerializeFloat(scale, -1.0f);
    packer.SerializeBool(flag);
    core::string text(label);
    packer.SerializeString(text);
    return stream;
}

class NetworkScriptingTest : public ScriptComponentTest
{
protected:
    // The class id passed to AddComponent is what makes the cast to NetworkView valid.
    NetworkView& ViewOn(GameObject& gameObject)
    {
        core::string error;
        return *static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID, nullptr, &error));
    }
};

// Both scripts have a "Hit". They are tried in the order they were added: a call that succeeds
// stops the search, and one that raises an exception is logged and hands the same call to the next
// script.
TEST_F(NetworkScriptingTest, TheFirstScriptThatTakesTheCallEndsItAndAThrowPassesItOn)
{
    GameObject& thing = MakeGameObject();
    NetworkView& view = ViewOn(thing);
    AddScript<CallTakerA>(thing);
    AddScript<CallTakerB>(thing);
    // Drops what was recorded so far, so that the comparisons below see the remote calls alone.
    TakeCalls();
    NetworkMessageInfo info;
    info.sender = 3;

    Mirel::Net::BitStream stream = HitArguments(5, 1.5f, true, "hi");
    CallRPCOnScripts(view, "Hit", stream, info);
    // The record shows the float with two decimals and the flag as 1 or 0, so 1.5f and true read
    // "1.50 1". B is absent because A took the call.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Hit 5 1.50 1 hi"}));

    // The switch is static and outlives this test, so it is set back right after the call.
    CallTakerA::s_Throw = true;
    stream = HitArguments(7, -2.0f, false, "again");
    CallRPCOnScripts(view, "Hit", stream, info);
    CallTakerA::s_Throw = false;
    // B reports the complete arguments, so A's failed attempt does not use up the stream for the
    // script behind it.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Hit 7 -2.00 0 again", "B.Hit 7 -2.00 0 again"}));
    EXPECT_NE(TakeLog().find("hit failed"), std::string::npos);

    // Too few bits for the declared parameters: neither script runs.
    Mirel::Net::BitStream shortStream;
    // These 32 bits can serve the number, but nothing is left for the float, the flag and the
    // text.
    shortStream.WriteInt32(1);
    CallRPCOnScripts(view, "Hit", shortStream, info);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_NE(TakeLog().find("Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. 'Hit' of 'CallTakerA'."),
              std::string::npos);

    // No script has this method, so the log line names the game object instead of a script. The
    // missing space before 'Thing' is part of the expected text.
    Mirel::Net::BitStream none;
    CallRPCOnScripts(view, "Missing", none, info);
    EXPECT_NE(TakeLog().find("RPC call failed because the function 'Missing' does not exist in any script attached "
                             "to'Thing'"),
              std::string::npos);
}

// An array parameter is read as an element count followed by the raw bytes of the elements.
TEST_F(NetworkScriptingTest, ArraysArriveAsACountAndTheirBytesAndASingleByteIsAMismatch)
{
    GameObject& thing = MakeGameObject();
    NetworkView& view = ViewOn(thing);
    AddScript<CallTakerArrays>(thing);
    TakeCalls();
    const int32_t ints[3] = {5, -1, 70000};
    Mirel::Net::BitStream stream;
    {
        NetworkStatePacker packer(stream, false);
        int32_t count = 3;
        packer.SerializeInt(count);
        // The count above is in elements and this length in bytes: 3 ints make 12 bytes.
        packer.SerializeBytes(reinterpret_cast<uint8_t*>(const_cast<int32_t*>(ints)), sizeof(ints));
    }
    CallRPCOnScripts(view, "Ints", stream, NetworkMessageInfo{});
    // 200 lies above 127, so it shows that the elements are read as unsigned bytes.
    const uint8_t bytes[2] = {7, 200};
    Mirel::Net::BitStream byteStream;
    {
        NetworkStatePacker packer(byteStream, false);
        int32_t count = 2;
        packer.SerializeInt(count);
        packer.SerializeBytes(const_cast<uint8_t*>(bytes), sizeof(bytes));
    }
    // Taken before the call below reads byteStream, so that the copy still has its unread bits for
    // "OneByte".
    Mirel::Net::BitStream again = byteStream;
    CallRPCOnScripts(view, "Bytes", byteStream, NetworkMessageInfo{});
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Ints 5 -1 70000", "Bytes 7 200"}));

    CallRPCOnScripts(view, "OneByte", again, NetworkMessageInfo{});
    // A count beyond the bytes that came makes nothing.
    Mirel::Net::BitStream tooMany;
    // A million ints would need 4,000,000 bytes, and just 4 follow the count.
    tooMany.WriteInt32(1000000);
    tooMany.WriteInt32(1);
    CallRPCOnScripts(view, "Ints", tooMany, NetworkMessageInfo{});
    EXPECT_TRUE(TakeCalls().empty());
    // TakeLog empties the capture, so the text is kept for both searches.
    const std::string log = TakeLog();
    EXPECT_NE(log.find("'OneByte' of 'CallTakerArrays'"), std::string::npos);
    EXPECT_NE(log.find("'Ints' of 'CallTakerArrays'"), std::string::npos);
}

// CallTakerPlain comes first and has a "Hit" without the attribute. The search stops there with a
// log line, and CallTakerB behind it, which could take the call, is not tried.
TEST_F(NetworkScriptingTest, AMethodWithoutTheAttributeEndsTheCall)
{
    GameObject& thing = MakeGameObject();
    NetworkView& view = ViewOn(thing);
    AddScript<CallTakerPlain>(thing);
    AddScript<CallTakerB>(thing);
    TakeCalls();
    Mirel::Net::BitStream stream = HitArguments(1, 1.0f, true, "x");
    CallRPCOnScripts(view, "Hit", stream, NetworkMessageInfo{});
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_NE(TakeLog().find("RPC call failed because the function 'Hit' in 'CallTakerPlain' does not have the RPC "
                             "attribute."),
              std::string::npos);
}

TEST_F(NetworkScriptingTest, AClientsCallReachesTheServersScriptByName)
{
    NetworkPeers peers;
    NetworkManager& server = peers.AddServer();
    NetworkManager& client = peers.AddClient();
    // The client must be connected before the call can be sent to the server's address.
    ASSERT_TRUE(peers.RunUntil([&] { return client.IsClient(); }));

    // The server holds the global slot just while the view is added, so that the view is created
    // under the server and not under the client, which lives in the same process.
    SetGlobalManager(kManagerNetworkManager, &server);
    GameObject& thing = MakeGameObject();
    NetworkView& view = ViewOn(thing);
    SetGlobalManager(kManagerNetworkManager, nullptr);
    // The same id goes into the header of the call, which is how the server finds this view.
    const NetworkViewID id{0, 4, NetworkViewID::kScene};
    view.SetViewID(id);
    // Its class record registers "Hit" with every manager's transport.
    AddScript<CallTakerB>(thing);
    TakeCalls();
    ASSERT_TRUE(client.GetPeer()->IsRPCRegistered("Hit"));

    Mirel::Net::BitStream call;
    // The header comes first and the arguments follow it. Nothing has been read from them yet, so
    // appending the unread bits carries them over whole.
    WriteScriptRPCHeader(call, ScriptRPCHeader{id, 0, false, -1});
    Mirel::Net::BitStream arguments = HitArguments(9, 0.25f, true, "net");
    call.WriteUnreadBitsOf(arguments);
    const uint64_t stamp = client.GetTime();
    ASSERT_TRUE(client.GetPeer()->RPC("Hit", call, Mirel::Net::Priority::kHigh, Mirel::Net::Reliability::kReliableOrdered,
                                      0, client.GetServerAddress(), false, &stamp));
    std::vector<std::string> calls;
    ASSERT_TRUE(peers.RunUntil(
        [&]
        {
            // TakeCalls empties the record at every poll, so what it returns is gathered here or
            // it would be lost. The wait ends at the first poll that brings a call.
            for (const std::string& taken : TakeCalls())
                calls.push_back(taken);
            return !calls.empty();
        }));
    EXPECT_EQ(calls, (std::vector<std::string>{"B.Hit 9 0.25 1 net"}));
    // The peers are local to this test and are gone before the fixture's TearDown runs. The object
    // is therefore destroyed here, while the server still exists, and the fixture's list is
    // cleared so that it keeps no pointer to it.
    DestroyObjectHighLevel(&thing);
    m_GameObjects.clear();
}
} // namespace
