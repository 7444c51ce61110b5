#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Color.h"

// One entry of the controller's stress colour cache, shared by every link of one material and
// role: a colour per vertex, and per vertex the negated x coordinate of the mesh it was last sized
// for. Made empty; the controller sizes it. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class StressColourBuffer final : public System::Object
{
    MIREL_CLASS(StressColourBuffer, System::Object, "Game", "StressColourBuffer")

    using ColourArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>;
    using ValueArray = Mirel::ScriptRuntime::ManagedArray<float>;

    MIREL_FIELD(Ref<ColourArray>, colours);
    MIREL_FIELD(Ref<ValueArray>, values);
};

} // namespace Game
