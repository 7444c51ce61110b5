#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"

// The gesture kit's base record of one gesture: where it started and where it is, the fingers that
// make it, its recognition state and its phase. Recognisers create and update gestures; the rest
// of the game reads them. Main thread only.
namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

class Gesture : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Gesture, System::Object, "Kits.Gestures", "Gesture")
    using FingerList = System::Collections::Generic::List<int32_t>;

    // The recognition states the game tests.
    static constexpr int32_t kStateStarted = 1;
    static constexpr int32_t kStateFailed = 3;
    static constexpr int32_t kStateEnded = 4;

    // No start or current position yet, and no fingers.
    Gesture()
    {
        startPosition = MirelEngine::Vector2{0.0f, 0.0f};
        position = MirelEngine::Vector2{0.0f, 0.0f};
        fingers = FingerList::New();
    }

    MIREL_FIELD(MirelEngine::Vector2, startPosition);
    MIREL_FIELD(MirelEngine::Vector2, position);
    // The ids of the fingers that make the gesture.
    MIREL_FIELD(Ref<FingerList>, fingers);
    MIREL_FIELD(int32_t, state) = 0;
    // Read as a flag: non-zero while the state was just entered.
    MIREL_FIELD(int32_t, stateChanged) = 0;
    MIREL_FIELD(int32_t, phase) = 0;

    int32_t get_State() { return state; }
    int32_t get_Phase() { return phase; }
    MIREL_METHOD(get_State)
    MIREL_METHOD(get_Phase)
};

} // namespace Kits::Gestures
