#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Snapping of values to a grid step. Plain arithmetic; any thread.
namespace Game::Presentation
{

class VectorUtility final : public System::Object
{
    MIREL_CLASS(VectorUtility, System::Object, "Game.Presentation", "VectorUtility")

    // value ÷ step rounded to the nearest whole number, halves to the even one, times step.
    static float RoundToStep(float value, float step);
    MIREL_METHOD(RoundToStep)
};

} // namespace Game::Presentation
