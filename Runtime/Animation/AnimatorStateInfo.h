#pragma once

// What scripts see of a playing state: its hashes, times and loop flag. Filled by the controller
// playable's state queries, written by the state machine into the clip playables it plays, copied
// into the clip event infos and handed to script callbacks; plain data.

#include <cstdint>

struct AnimatorStateInfo
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    int32_t fullPathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};
