#pragma once

#include <cstdint>

// The internal calls of the input ("MirelEngine.Input::..."): keys by code and by name, the
// virtual axes and buttons, the mouse buttons, position and scroll, the touches of the frame and
// the input-method state, over the input manager. Key codes run from 1 to 569 (0 is none); mouse
// button b (0 to 6) is key code 323 + b.
void RegisterInputBindings();

// The touches live in the shell, above this layer: the player fills these at start-up. Until it
// does (and in processes without a shell) there are no touches and one touch at a time.
struct InputTouchSource
{
    int32_t (*touchCount)() = nullptr;
    // Copies the managed touch record of the touch at index (kManagedTouchSize bytes); false when
    // it cannot.
    bool (*copyTouch)(int32_t index, void* record) = nullptr;
    bool (*multiTouchEnabled)() = nullptr;
};
constexpr int kManagedTouchSize = 68;
void SetInputTouchSource(const InputTouchSource& source);
