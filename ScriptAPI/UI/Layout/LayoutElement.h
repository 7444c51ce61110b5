#pragma once

#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.UI.LayoutElement: overrides the layout sizes its object reports. Its priority is 1
// (groups report 0), so each of its sizes that is set (not negative; -1 stored means unset) wins
// over the other inputs of the object. A change, and each enable, disable or parent change, asks
// for a layout while the element is active. Main thread only.
namespace MirelEngine::UI
{

class LayoutElement : public UIBehaviour, public ILayoutInput, public ILayoutIgnorer
{
    MIREL_CLASS(LayoutElement, UIBehaviour, "MirelEngine.UI", "LayoutElement")
    MIREL_IMPLEMENTS(ILayoutInput)
    MIREL_IMPLEMENTS(ILayoutIgnorer)

    MIREL_FIELD_F(bool, m_IgnoreLayout, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    MIREL_FIELD_F(float, m_MinWidth, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1.0f;
    MIREL_FIELD_F(float, m_MinHeight, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1.0f;
    MIREL_FIELD_F(float, m_PreferredWidth, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1.0f;
    MIREL_FIELD_F(float, m_PreferredHeight, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1.0f;
    MIREL_FIELD_F(float, m_FlexibleWidth, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1.0f;
    MIREL_FIELD_F(float, m_FlexibleHeight, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1.0f;

    bool get_ignoreLayout() override { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value) { SetIfChanged(m_IgnoreLayout, value); }
    void ComputeInputHorizontal() override {}
    void ComputeInputVertical() override {}
    float get_minWidth() override { return m_MinWidth; }
    void set_minWidth(float value) { SetIfChanged(m_MinWidth, value); }
    float get_minHeight() override { return m_MinHeight; }
    void set_minHeight(float value) { SetIfChanged(m_MinHeight, value); }
    float get_preferredWidth() override { return m_PreferredWidth; }
    void set_preferredWidth(float value) { SetIfChanged(m_PreferredWidth, value); }
    float get_preferredHeight() override { return m_PreferredHeight; }
    void set_preferredHeight(float value) { SetIfChanged(m_PreferredHeight, value); }
    float get_flexibleWidth() override { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { SetIfChanged(m_FlexibleWidth, value); }
    float get_flexibleHeight() override { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { SetIfChanged(m_FlexibleHeight, value); }
    int32_t get_layoutPriority() override { return 1; }
    MIREL_METHOD(get_ignoreLayout)
    MIREL_METHOD(set_ignoreLayout)
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(get_minWidth)
    MIREL_METHOD(set_minWidth)
    MIREL_METHOD(get_minHeight)
    MIREL_METHOD(set_minHeight)
    MIREL_METHOD(get_preferredWidth)
    MIREL_METHOD(set_preferredWidth)
    MIREL_METHOD(get_preferredHeight)
    MIREL_METHOD(set_preferredHeight)
    MIREL_METHOD(get_flexibleWidth)
    MIREL_METHOD(set_flexibleWidth)
    MIREL_METHOD(get_flexibleHeight)
    MIREL_METHOD(set_flexibleHeight)
    MIREL_METHOD(get_layoutPriority)

protected:
    void OnEnable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void OnBeforeTransformParentChanged() override { SetDirty(); }

    // Asks for a layout of the element's own rectangle while it is active; a plain transform asks
    // for nothing.
    void SetDirty()
    {
        if (!IsActive())
            return;
        LayoutRebuildEntry::RequestLayout(Mirel::ScriptRuntime::RefCast<RectTransform>(get_transform()));
    }
    MIREL_METHOD(SetDirty)

private:
    template <class T>
    void SetIfChanged(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
};

} // namespace MirelEngine::UI
