#include "Game/Online/GameServices/LeaderboardScore.h"

#include <limits>

namespace Game::Online
{

namespace
{
// The largest check is kCheckModulus + 1.
constexpr int64_t kMaxCheck = LeaderboardScore::kCheckModulus + LeaderboardScore::kCheckRemainder;
constexpr int64_t kMaxHundreds = (std::numeric_limits<int64_t>::max() - kMaxCheck) / 100;
} // namespace

int64_t LeaderboardScore::EncodeScore(int64_t score)
{
    if (score < kPlainBelow)
        return score;
    const int64_t hundreds = score / 100 > kMaxHundreds ? kMaxHundreds : score / 100;
    // (hundreds * 100) mod 97 without the product: 100 is 3 modulo 97.
    const int64_t kept = (hundreds % kCheckModulus) * (100 % kCheckModulus) % kCheckModulus;
    return hundreds * 100 + (kMaxCheck - kept);
}

} // namespace Game::Online
