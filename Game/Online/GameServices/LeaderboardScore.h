#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// The form in which every leaderboard reporter posts a score: below 10000 the score itself; from
// 10000 its hundreds with two check digits in place of the last two, chosen so that the posted
// value modulo 97 is 1 (the check of ISO 7064 MOD 97-10), which the verifier recomputes. Any
// thread.
namespace Game::Online
{

class LeaderboardScore final : public System::Object
{
    MIREL_CLASS(LeaderboardScore, System::Object, "Game.Online", "LeaderboardScore")

    static constexpr int64_t kPlainBelow = 10000;
    static constexpr int64_t kCheckModulus = 97;
    // The posted value of an encoded score, modulo kCheckModulus.
    static constexpr int64_t kCheckRemainder = 1;

    // Scores whose hundreds with any check would pass the 64-bit range take the highest hundreds
    // that fit.
    static int64_t EncodeScore(int64_t score);
    MIREL_METHOD(EncodeScore)
};

} // namespace Game::Online
