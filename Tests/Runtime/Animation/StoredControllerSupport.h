#pragma once

// The controller asset read from its stored fields (Tools/AnimationBaker/StoredController.h) as a
// loaded file would give it, for the tests of the asset, its playable, the animator and the game's
// animator scripts.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Memory.h"
#include "Tests/Runtime/Animation/StoredAssetSupport.h"
#include "Tools/AnimationBaker/StoredController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

using animationbaker::StoredController;

// The stored fields' bytes; the constant's records are written through the allocator.
inline dynamic_array<uint8_t> WriteStoredController(StoredController& stored, veltrin::memory::Allocator& allocator)
{
    return WriteStoredRoot(stored, "AnimatorController", allocator);
}

// The asset read from the stored fields and set up after load, with its constant accepted.
inline void LoadStoredController(StoredController& stored, AnimatorController& controller,
                                 veltrin::memory::Allocator& allocator)
{
    EXPECT_TRUE(ReadStoredRoot(WriteStoredController(stored, allocator), controller, "AnimatorController"));
    controller.InitializeAfterLoad(0);
    EXPECT_NE(controller.GetAsset(), nullptr);
}
