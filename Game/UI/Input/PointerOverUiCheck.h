#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"

// Whether a screen point lies over the user interface, so that the building editor, the joint
// editor and the camera control can leave touches meant for buttons alone: at least two UI
// elements without the ignored tag must lie under the point (one alone is a full-screen panel).
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PointerOverUiCheck : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PointerOverUiCheck, Tarnwell::InjectableBehaviour, "Game", "PointerOverUiCheck")
    using ResultList = MirelEngine::EventSystems::EventSystem::ResultList;
    using ResultFilter = Mirel::ScriptRuntime::Delegate<bool(MirelEngine::EventSystems::RaycastResult)>;

    // UI elements with this tag never count as the interface under the point.
    static constexpr const char* kIgnoredTag = "IgnorePointerCheck";

    // Made on first use for the current event system, then reset and reused.
    MIREL_FIELD_F(Ref<MirelEngine::EventSystems::PointerEventData>, pointerData, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ResultList>, raycastResults, Mirel::ScriptRuntime::kFieldPrivate);
    // Accepts a result whose game object does not carry the ignored tag; made once.
    MIREL_STATIC_FIELD_F(Ref<ResultFilter>, untaggedFilter, Mirel::ScriptRuntime::kFieldPrivate);

    // False without a current event system.
    virtual bool IsPointerOverUi(MirelEngine::Vector2 position);
    MIREL_METHOD(IsPointerOverUi)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
