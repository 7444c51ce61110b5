#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/GUIElement.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.GUILayer: the camera component that draws the legacy screen GUI elements; scripts ask
// it for the element under a screen position. The native side raises NullReferenceException for a
// null or destroyed layer. Main thread.
namespace MirelEngine
{

class GUILayer : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUILayer, Behaviour, "MirelEngine", "GUILayer")
    GUILayer() {}

    // The topmost element of the layer's camera under the position's x and y (pixels; z is not
    // used), or null.
    Ref<GUIElement> HitTest(Vector3 screenPosition)
    {
        return Ref<GUIElement>::FromObject(
            s_HitTest(this, BindingOf<Mirel::ScriptRuntime::BindingVector3>(screenPosition)));
    }
    MIREL_METHOD(HitTest)

    MIREL_BOUND_MEMBER(s_HitTest, System::Object*(System::Object*, const Mirel::ScriptRuntime::BindingVector3*),
                       "MirelEngine.GUILayer::INTERNAL_CALL_HitTest(MirelEngine.GUILayer,MirelEngine.Vector3&)");
};

} // namespace MirelEngine
