#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// Shows its target only while one rectangle is lower than another (a layout that fits shows it,
// one that overflows hides it): a change of its own rectangle's dimensions marks it dirty, and the
// next frame's update compares the heights of the measured and the reference rectangle once.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SizeOverflowToggle : public MirelEngine::UI::UIBehaviour
{
    MIREL_CLASS(SizeOverflowToggle, MirelEngine::UI::UIBehaviour, "Game", "SizeOverflowToggle")

    MIREL_FIELD(Ref<MirelEngine::GameObject>, target);
    MIREL_FIELD(Ref<MirelEngine::RectTransform>, measuredRect);
    MIREL_FIELD(Ref<MirelEngine::RectTransform>, referenceRect);
    MIREL_FIELD(bool, dirty) = false;

    void Update();

protected:
    void OnRectTransformDimensionsChange() override;
};

} // namespace Game
