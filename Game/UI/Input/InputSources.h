#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"

// The keyboard and mouse sources of platforms that have them. This platform has neither: every
// query has its fixed answer. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class MouseInputSource : public Tarnwell::SingletonBehaviour<MouseInputSource>
{
    MIREL_CLASS(MouseInputSource, Tarnwell::SingletonBehaviour<MouseInputSource>, "Game", "MouseInputSource")

    static bool GetButton(int32_t) { return false; }
    static MirelEngine::Vector2 GetPosition() { return MirelEngine::Vector2{-1.0f, -1.0f}; }
    float GetAxisValue(int32_t) { return 0.0f; }
    MIREL_METHOD(GetButton)
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(GetAxisValue)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class KeyboardInputSource : public Tarnwell::SingletonBehaviour<KeyboardInputSource>
{
    MIREL_CLASS(KeyboardInputSource, Tarnwell::SingletonBehaviour<KeyboardInputSource>, "Game", "KeyboardInputSource")

    bool GetKeyState(int32_t) { return false; }
    float GetAxisValue(int32_t) { return 0.0f; }
    MIREL_METHOD(GetKeyState)
    MIREL_METHOD(GetAxisValue)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
