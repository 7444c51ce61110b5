/*
 * Checks that SendToEveryone reaches each active game object once and hands it the payload that
 * was sent. One recorder is registered on Transform for two messages, one with an int and one
 * without an argument; it appends the receiver's name and payload to a shared list. While the
 * shared pair is set, the first of the two objects to hear a message destroys the other in the
 * middle of the broadcast. The test therefore clears the list and sets the pair just before it
 * sends.
 */
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<std::string, MessagePayload>> s_Received;
// The first of the pair to hear a message destroys the other.
GameObject* s_Pair[2] = {nullptr, nullptr};

void Record(Object& receiver, int32_t, MessagePayload& data)
{
    GameObject& gameObject = static_cast<Component&>(receiver).GetGameObject();
    s_Received.emplace_back(gameObject.GetName(), data);
    // A receiver that destroys another game object while the broadcast runs.
    if (s_Pair[0] != nullptr)
    {
        GameObject* doomed = s_Pair[0] == &gameObject ? s_Pair[1] : s_Pair[0];
        // Both entries are cleared before the destruction, so the pair acts once and keeps no
        // pointer to the dead object.
        s_Pair[0] = s_Pair[1] = nullptr;
        DestroyObjectHighLevel(doomed);
    }
}

class NotificationEnvironment : public EngineClassesEnvironment
{
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(Transform::kClassID, kOnPlayerConnected, &Record, kMessageParamInt);
        RegisterClassMessageHandler(Transform::kClassID, kOnConnectedToServer, &Record, 0);
    }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new NotificationEnvironment);

TEST(NetworkNotifications, EveryActiveGameObjectHearsTheMessageOnce)
{
    GameObject& first = CreateGameObject("first", "Transform", nullptr);
    GameObject& second = CreateGameObject("second", "Transform", nullptr);
    GameObject& inactive = CreateGameObject("inactive", "Transform", nullptr);
    inactive.SetActive(false);
    s_Received.clear();
    SendToEveryone(kOnPlayerConnected, 7);
    std::vector<std::string> names;
    for (const auto& [name, data] : s_Received)
    {
        names.push_back(name);
        EXPECT_EQ(data.parameterClassId, kMessageParamInt);
        EXPECT_EQ(data.value.intValue, 7);
    }
    // Delivery order is not promised, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));

    // Without an argument; the first receiver destroys the other before its turn, which then
    // hears nothing.
    s_Received.clear();
    s_Pair[0] = &first;
    s_Pair[1] = &second;
    SendToEveryone(kOnConnectedToServer);
    ASSERT_EQ(s_Received.size(), 1u);
    EXPECT_EQ(s_Received[0].second.parameterClassId, 0);
    // Either object may have heard first; the recorded name tells which one still exists and may
    // be destroyed here.
    GameObject& survivor = s_Received[0].first == "first" ? first : second;
    DestroyObjectHighLevel(&survivor);
    DestroyObjectHighLevel(&inactive);
}
} // namespace
