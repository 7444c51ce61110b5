#include "ScriptAPI/UI/Layout/ContentSizeFitter.h"

#include "ScriptAPI/UI/Layout/LayoutQuery.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"

namespace MirelEngine::UI
{
namespace SR = Mirel::ScriptRuntime;

Ref<RectTransform> ContentSizeFitter::RectTransformOf()
{
    if (m_Rect.IsNull())
        m_Rect = SR::RefCast<RectTransform>(get_transform());
    return m_Rect;
}

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    if (m_HorizontalFit == value)
        return;
    m_HorizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (m_VerticalFit == value)
        return;
    m_VerticalFit = value;
    SetDirty();
}

void ContentSizeFitter::ApplyLayoutHorizontal()
{
    m_Tracker.Clear();
    FitAlongAxis(0);
}

void ContentSizeFitter::ApplyLayoutVertical()
{
    FitAlongAxis(1);
}

void ContentSizeFitter::FitAlongAxis(int32_t axis)
{
    const FitMode fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    Ref<RectTransform> rect = RectTransformOf();
    if (fit == FitMode::Unconstrained)
    {
        m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(rect.Get()), kDrivenNothing);
        return;
    }
    m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(rect.Get()), axis == 0 ? kDrivenWidth : kDrivenHeight);
    const float size =
        fit == FitMode::MinSize ? LayoutQuery::GetMinSize(rect, axis) : LayoutQuery::GetPreferredSize(rect, axis);
    rect->SetAxisSize(RectAxis(axis), size);
}

void ContentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuildEntry::RequestLayout(RectTransformOf());
}

void ContentSizeFitter::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildEntry::RequestLayout(RectTransformOf());
}

} // namespace MirelEngine::UI
