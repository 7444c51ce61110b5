#pragma once

#include "Game/Persistence/BridgeTypes.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What the level scene start calls on the building input: the selection of a part material, which
// ignores the material already selected. The building input implements it; main thread.
namespace Game
{

class IMaterialSelection
{
    MIREL_INTERFACE(IMaterialSelection, "Game", "IMaterialSelection")
    virtual void SelectMaterial(PartMaterial material) = 0;
    MIREL_METHOD(SelectMaterial)

protected:
    ~IMaterialSelection() = default;
};

} // namespace Game
