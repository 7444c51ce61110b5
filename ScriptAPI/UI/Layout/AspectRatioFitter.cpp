#include "ScriptAPI/UI/Layout/AspectRatioFitter.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"

namespace MirelEngine::UI
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kRatioWarning = "A stored width-to-height ratio of 0 or below counts as 1.";
}

Ref<RectTransform> AspectRatioFitter::RectTransformOf()
{
    if (m_Rect.IsNull())
        m_Rect = SR::RefCast<RectTransform>(get_transform());
    return m_Rect;
}

void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    if (m_AspectMode == value)
        return;
    m_AspectMode = value;
    SetDirty();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    // Written so that a value that is not a number also ends at the smallest ratio.
    const float kept = value >= kSmallestRatio ? value : kSmallestRatio;
    if (m_AspectRatio == kept)
        return;
    m_AspectRatio = kept;
    SetDirty();
}

void AspectRatioFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuildEntry::RequestLayout(RectTransformOf());
}

void AspectRatioFitter::SetDirty()
{
    ApplyAspect();
}

float AspectRatioFitter::UsableRatio()
{
    if (m_AspectRatio > 0.0f)
        return m_AspectRatio;
    if (!m_WarnedOfRatio)
    {
        m_WarnedOfRatio = true;
        Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(kRatioWarning)),
                                          Ref<MirelEngine::Object>(this));
    }
    return 1.0f;
}

Vector2 AspectRatioFitter::ParentSize()
{
    return RectTransformOf()->ParentRectSize();
}

float AspectRatioFitter::SizeDeltaFor(float size, int32_t axis)
{
    Ref<RectTransform> rect = RectTransformOf();
    const float spanned = rect->get_anchorMax().Vector2GetItem(axis) - rect->get_anchorMin().Vector2GetItem(axis);
    return size - ParentSize().Vector2GetItem(axis) * spanned;
}

void AspectRatioFitter::ApplyAspect()
{
    if (!IsActive())
        return;
    m_Tracker.Clear();
    const AspectMode mode = m_AspectMode;
    if (mode != AspectMode::WidthControlsHeight && mode != AspectMode::HeightControlsWidth &&
        mode != AspectMode::FitInParent && mode != AspectMode::CoverParent)
        return;
    Ref<RectTransform> rect = RectTransformOf();
    const float ratio = UsableRatio();
    switch (mode)
    {
    case AspectMode::WidthControlsHeight:
        m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(rect.Get()), kDrivenHeight);
        rect->SetAxisSize(RectAxis::Vertical, rect->get_rect().m_Width / ratio);
        break;
    case AspectMode::HeightControlsWidth:
        m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(rect.Get()), kDrivenWidth);
        rect->SetAxisSize(RectAxis::Horizontal, rect->get_rect().m_Height * ratio);
        break;
    default:
    {
        m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(rect.Get()), kDrivenPlacement);
        rect->set_anchorMin(Vector2{0.0f, 0.0f});
        rect->set_anchorMax(Vector2{1.0f, 1.0f});
        rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
        const Vector2 parent = ParentSize();
        // Full parent width when the parent is the wider shape for a fit, the narrower for a cover.
        if ((parent.y * ratio < parent.x) != (mode == AspectMode::FitInParent))
            rect->set_sizeDelta(Vector2{0.0f, SizeDeltaFor(parent.x / ratio, 1)});
        else
            rect->set_sizeDelta(Vector2{SizeDeltaFor(parent.y * ratio, 0), 0.0f});
        break;
    }
    }
}

} // namespace MirelEngine::UI
