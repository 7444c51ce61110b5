#pragma once

#include "Tests/Runtime/Mono/InternalCallTesting.h"

// The suite's process: the engine's classes as the player registers them, the script runtime over
// the real script API assembly "MirelEngine.dll", and every internal call registered. Tests see
// what a call raised through the bridge tests' Raised.
namespace script_api_test
{
using internal_call_testing::Raised;
} // namespace script_api_test
