#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A component that hears a canvas button's press and release when a gesture-kit finger presses
// it through the button's press bridge. Main thread only.
namespace Game
{

class IPressListener
{
    MIREL_INTERFACE(IPressListener, "Game", "IPressListener")
    virtual void OnPress() = 0;
    virtual void OnRelease() = 0;
    MIREL_METHOD(OnPress)
    MIREL_METHOD(OnRelease)

protected:
    ~IPressListener() = default;
};

} // namespace Game
