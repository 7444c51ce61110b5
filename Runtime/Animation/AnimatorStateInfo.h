#pragma once

// What scripts see of a playing state: its hashes, times and loop flag. Filled by the controller
// playable's state queries, written by the state machine into the clip playables it plays, copied
// into the clip event infos and handed to script callbacks; plain data. With it, what they see of
// a clip that fires events: the clip and its weight.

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

// A clip of a layer's graph by its instance id (0 when it does not resolve), with its weight there.
struct AnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};
