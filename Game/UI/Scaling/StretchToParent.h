#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Math/Quaternion.h"

// Makes its element fill its parent's rectangle when it starts: anchors at the parent's corners,
// no offsets, no rotation. An object without a rect transform is left alone. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class StretchToParent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(StretchToParent, MirelEngine::MonoBehaviour, "Game", "StretchToParent")

    void Start()
    {
        Ref<MirelEngine::RectTransform> rect = get_gameObject()->GetComponent<MirelEngine::RectTransform>();
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(rect.Get())))
            return;
        rect->set_anchorMin(MirelEngine::Vector2{0.0f, 0.0f});
        rect->set_anchorMax(MirelEngine::Vector2{1.0f, 1.0f});
        rect->set_anchoredPosition(MirelEngine::Vector2{0.0f, 0.0f});
        rect->set_localPosition(MirelEngine::Vector3{0.0f, 0.0f, 0.0f});
        rect->set_localRotation(MirelEngine::QuaternionIdentity());
        rect->set_sizeDelta(MirelEngine::Vector2{0.0f, 0.0f});
    }
    MIREL_METHOD(Start)
};

} // namespace Game
