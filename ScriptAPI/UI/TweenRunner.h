#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/UI/ColorTween.h"

// MirelEngine.UI.TweenRunner: plays one tween record at a time as a coroutine of a behaviour,
// stopping the one it played before where it stands. The coroutine works on its own copy of the
// record: its first step runs when it is started (so the first value is already advanced by the
// current frame's delta time), then one step a frame until it has applied the target. On an
// inactive game object the target is applied at once and no coroutine starts. Main thread only.
namespace MirelEngine::UI
{

template <class T>
class TweenRunner final : public System::Object
{
    MIREL_GENERIC_CLASS(TweenRunner, System::Object, "MirelEngine.UI", "TweenRunner", T)
    using Enumerator = System::Collections::IEnumerator;

    static constexpr const char* kNoContainer = "A tween was started with no behaviour to run it on; it does not play.";

    MIREL_FIELD_F(Ref<MonoBehaviour>, m_CoroutineContainer, Mirel::ScriptRuntime::kFieldFamily);
    MIREL_FIELD_F(Ref<Enumerator>, m_Tween, Mirel::ScriptRuntime::kFieldFamily);

    // The tween coroutine over its own copy of the record.
    static Ref<Enumerator> Start(T tweenInfo)
    {
        if (!tweenInfo.ValidTarget())
            co_return;
        float elapsedTime = 0.0f;
        while (elapsedTime < tweenInfo.GetDuration())
        {
            elapsedTime += tweenInfo.GetIgnoreTimescale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            tweenInfo.TweenValue(ClampFraction(elapsedTime / tweenInfo.GetDuration()));
            co_yield nullptr;
        }
        tweenInfo.TweenValue(1.0f);
    }

    void Init(Ref<MonoBehaviour> coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

    void StartTween(T info)
    {
        if (!EngineObjectIsAlive(m_CoroutineContainer))
        {
            Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kNoContainer)));
            return;
        }
        if (!m_Tween.IsNull())
        {
            m_CoroutineContainer->StopCoroutine(m_Tween);
            m_Tween = nullptr;
        }
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            info.TweenValue(1.0f);
            return;
        }
        m_Tween = Start(info);
        m_CoroutineContainer->StartCoroutine(m_Tween);
    }

    MIREL_METHOD(Start)
    MIREL_METHOD(Init)
    MIREL_METHOD(StartTween)
};

} // namespace MirelEngine::UI
