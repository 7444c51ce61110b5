/*
 * Checks an Animator with nothing playing: how it hashes names, what its parameter calls return
 * and change, and how it keeps Play requests. Parameters and states are addressed by the hash of
 * their name, which the Hash helper supplies. Each test that needs an animator produces its own by
 * class id and destroys it at the end.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// StringToHash takes a length, and strlen must not be called on null, so a null name goes in with
// length 0.
int32_t Hash(const char* name)
{
    return Animator::StringToHash(name, name != nullptr ? std::strlen(name) : 0);
}

TEST(Animator, StringToHashIsTheCrc32OfTheName)
{
    // A null name and an empty one both hash to 0, which is the CRC-32 of no bytes.
    EXPECT_EQ(Hash(nullptr), 0);
    EXPECT_EQ(Hash(""), 0);
    EXPECT_EQ(Hash("abc"), 891568578);
    // Above 2^31 the hash is negative.
    EXPECT_EQ(Hash("Speed"), int32_t(0xCEE7D1F2u));
}

// An animator with nothing playing and no declared parameters answers every set with 64.
TEST(Animator, NothingPlayingAnswers64)
{
    auto* animator = static_cast<Animator*>(ProduceObject(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(animator, nullptr);
    // No parameter is declared here, so the answer is kParameterNoPlayable. The next test declares
    // some, and a missing name then gives kParameterNotFound instead.
    EXPECT_EQ(animator->SetFloat(Hash("speed"), 2.0f), Animator::kParameterNoPlayable);
    EXPECT_EQ(animator->SetInteger(Hash("gear"), 2), Animator::kParameterNoPlayable);
    EXPECT_EQ(animator->SetTrigger(Hash("jump")), Animator::kParameterNoPlayable);
    EXPECT_EQ(animator->ResetTrigger(Hash("jump")), Animator::kParameterNoPlayable);
    AnimatorStateInfo info;
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0, info));
    DestroySingleObject(animator);
}

// Declared parameters on an animator with nothing playing: only an existing float that no curve
// drives takes the value.
TEST(Animator, SetFloatChangesOnlyAnExistingFreeFloat)
{
    auto* animator = static_cast<Animator*>(ProduceObject(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(animator, nullptr);
    animator->AddParameter(Hash("speed"), Animator::kParameterFloat, 0.0f);
    // The starting value is passed as a float even for an integer parameter.
    animator->AddParameter(Hash("gear"), Animator::kParameterInt, 2.0f);
    // The last argument marks the parameter as driven by a curve; the other calls leave it out.
    animator->AddParameter(Hash("curve"), Animator::kParameterFloat, 1.0f, true);

    EXPECT_EQ(animator->SetFloat(Hash("speed"), 0.5f), kParameterSucceeded);
    EXPECT_EQ(animator->SetFloat(Hash("missing"), 3.0f), kParameterNotFound);
    EXPECT_EQ(animator->SetFloat(Hash("gear"), 3.0f), kParameterWrongType);
    EXPECT_EQ(animator->SetFloat(Hash("curve"), 3.0f), kParameterControlledByCurve);

    // No parameter here holds -1, so a getter that returned true without writing the value would
    // fail the next check.
    float value = -1.0f;
    EXPECT_TRUE(animator->GetFloat(Hash("speed"), value));
    EXPECT_EQ(value, 0.5f);
    // A curve blocks only writing. The value can still be read, and 1.0 shows that the refused 3.0
    // was not stored.
    EXPECT_TRUE(animator->GetFloat(Hash("curve"), value));
    EXPECT_EQ(value, 1.0f);
    // GetFloat gives the same false for a wrong type and for a missing name, whereas SetFloat
    // tells them apart.
    EXPECT_FALSE(animator->GetFloat(Hash("gear"), value));
    EXPECT_FALSE(animator->GetFloat(Hash("missing"), value));
    DestroySingleObject(animator);
}

TEST(Animator, TriggersRaiseAndLowerOnlyExistingTriggers)
{
    auto* animator = static_cast<Animator*>(ProduceObject(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(animator, nullptr);
    animator->AddParameter(Hash("jump"), Animator::kParameterTrigger, 0.0f);
    animator->AddParameter(Hash("speed"), Animator::kParameterFloat, 0.0f);

    // Starts false, so the true seen after SetTrigger must have been written by GetTrigger.
    bool raised = false;
    EXPECT_EQ(animator->SetTrigger(Hash("jump")), kParameterSucceeded);
    EXPECT_TRUE(animator->GetTrigger(Hash("jump"), raised));
    EXPECT_TRUE(raised);
    EXPECT_EQ(animator->ResetTrigger(Hash("jump")), kParameterSucceeded);
    EXPECT_TRUE(animator->GetTrigger(Hash("jump"), raised));
    EXPECT_FALSE(raised);
    EXPECT_EQ(animator->SetTrigger(Hash("speed")), kParameterWrongType);
    EXPECT_EQ(animator->SetTrigger(Hash("missing")), kParameterNotFound);
    float speed = -1.0f;
    EXPECT_TRUE(animator->GetFloat(Hash("speed"), speed));
    EXPECT_EQ(speed, 0.0f) << "a float is not a trigger";
    EXPECT_FALSE(animator->GetTrigger(Hash("speed"), raised));
    DestroySingleObject(animator);
}
// Play requests wait for the state machine, one per layer: a later one for the same layer replaces
// the earlier one and keeps its place.
TEST(Animator, PlayKeepsTheLatestRequestOfEachLayer)
{
    auto* animator = static_cast<Animator*>(ProduceObject(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(animator, nullptr);
    // "Idle" takes the first place for kAnyLayer and "Wave" the second for layer 1. "Show" then
    // replaces "Idle" in the first place, leaving two requests. kAnyLayer counts as a slot of its
    // own and does not replace the request for layer 1.
    animator->Play(Hash("Idle"), Animator::kAnyLayer, Animator::kKeepTime);
    animator->Play(Hash("Wave"), 1, 0.5f);
    animator->Play(Hash("Show"), Animator::kAnyLayer, 0.0f);
    // The reference points into the animator, so all checks on it come before DestroySingleObject.
    const std::vector<Animator::PlayRequest>& requests = animator->GetPlayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].stateNameHash, Hash("Show"));
    EXPECT_EQ(requests[0].layer, Animator::kAnyLayer);
    EXPECT_EQ(requests[0].normalizedTime, 0.0f);
    EXPECT_EQ(requests[1].stateNameHash, Hash("Wave"));
    EXPECT_EQ(requests[1].layer, 1);
    DestroySingleObject(animator);
}

} // namespace
