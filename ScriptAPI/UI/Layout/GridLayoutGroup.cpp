#include "ScriptAPI/UI/Layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MirelEngine::UI
{

namespace
{
// Saturated at the int range (NaN gives 0), so that no cell count is undefined.
int32_t ToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= float(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= float(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int32_t CeilToInt(float value)
{
    return ToInt(std::ceil(value));
}

// The low bound when below it, else the high bound when above it.
int32_t ClampLowFirst(int32_t value, int32_t low, int32_t high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
} // namespace

int32_t GridLayoutGroup::CellsThatFit(int32_t axis)
{
    const float size = OwnSize(axis);
    const float padding = float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const float cell = m_CellSize.Vector2GetItem(axis);
    const float spacing = m_Spacing.Vector2GetItem(axis);
    // Cells that take no room: any number fits.
    if (cell + spacing <= 0.0f)
        return std::numeric_limits<int32_t>::max();
    return std::max(1, ToInt(std::floor((size - padding + spacing + 0.001f) / (cell + spacing))));
}

int32_t GridLayoutGroup::ConstraintCount()
{
    return std::max(1, m_ConstraintCount);
}

void GridLayoutGroup::ComputeInputHorizontal()
{
    LayoutGroup::ComputeInputHorizontal();
    const float n = float(m_RectChildren->Count());
    int32_t minColumns = 0;
    int32_t preferredColumns = 0;
    if (m_Constraint == kConstraintFixedColumnCount)
        minColumns = preferredColumns = ConstraintCount();
    else if (m_Constraint == kConstraintFixedRowCount)
        minColumns = preferredColumns = CeilToInt(n / float(ConstraintCount()) - 0.001f);
    else
    {
        minColumns = 1;
        preferredColumns = CeilToInt(std::sqrt(n));
    }
    const float padding = float(m_Padding->get_horizontal());
    const float step = m_CellSize.x + m_Spacing.x;
    StoreAxisInput(padding + step * float(minColumns) - m_Spacing.x, padding + step * float(preferredColumns) - m_Spacing.x,
                   -1.0f, 0);
}

void GridLayoutGroup::ComputeInputVertical()
{
    const int32_t n = m_RectChildren->Count();
    int32_t minRows = 0;
    if (m_Constraint == kConstraintFixedColumnCount)
        minRows = CeilToInt(float(n) / float(ConstraintCount()) - 0.001f);
    else if (m_Constraint == kConstraintFixedRowCount)
        minRows = ConstraintCount();
    else
        minRows = CeilToInt(float(n) / float(CellsThatFit(0)));
    const float space = float(m_Padding->get_vertical()) + (m_CellSize.y + m_Spacing.y) * float(minRows) - m_Spacing.y;
    StoreAxisInput(space, space, -1.0f, 1);
}

void GridLayoutGroup::PlaceCells(int32_t axis)
{
    const int32_t n = m_RectChildren->Count();
    if (axis == 0)
    {
        // Sizes only; the positions of both axes follow in the vertical pass.
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<RectTransform> child = (*m_RectChildren)[i];
            m_Tracker.Add(Ref<System::Object>(this), Ref<System::Object>(child.Get()), kDrivenPlacement);
            child->set_anchorMin(Vector2{0.0f, 1.0f});
            child->set_anchorMax(Vector2{0.0f, 1.0f});
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }

    int32_t cellsX = 1;
    int32_t cellsY = 1;
    if (m_Constraint == kConstraintFixedColumnCount)
    {
        cellsX = ConstraintCount();
        cellsY = CeilToInt(float(n) / float(cellsX) - 0.001f);
    }
    else if (m_Constraint == kConstraintFixedRowCount)
    {
        cellsY = ConstraintCount();
        cellsX = CeilToInt(float(n) / float(cellsY) - 0.001f);
    }
    else
    {
        cellsX = CellsThatFit(0);
        cellsY = CellsThatFit(1);
    }

    const int32_t cornerX = m_StartCorner % 2;
    const int32_t cornerY = m_StartCorner / 2;
    int32_t perLine = 0;
    int32_t usedX = 0;
    int32_t usedY = 0;
    if (m_StartAxis == 0)
    {
        perLine = cellsX;
        usedX = ClampLowFirst(cellsX, 1, n);
        usedY = ClampLowFirst(cellsY, 1, CeilToInt(float(n) / float(perLine)));
    }
    else
    {
        perLine = cellsY;
        usedY = ClampLowFirst(cellsY, 1, n);
        usedX = ClampLowFirst(cellsX, 1, CeilToInt(float(n) / float(perLine)));
    }

    const float requiredX = float(usedX) * m_CellSize.x + float(usedX - 1) * m_Spacing.x;
    const float requiredY = float(usedY) * m_CellSize.y + float(usedY - 1) * m_Spacing.y;
    const float startX = StartOffset(0, requiredX);
    const float startY = StartOffset(1, requiredY);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t column = m_StartAxis == 0 ? i % perLine : i / perLine;
        int32_t row = m_StartAxis == 0 ? i / perLine : i % perLine;
        if (cornerX == 1)
            column = usedX - 1 - column;
        if (cornerY == 1)
            row = usedY - 1 - row;
        Ref<RectTransform> child = (*m_RectChildren)[i];
        PlaceChild(child, 0, startX + (m_CellSize.x + m_Spacing.x) * float(column), m_CellSize.x);
        PlaceChild(child, 1, startY + (m_CellSize.y + m_Spacing.y) * float(row), m_CellSize.y);
    }
}

} // namespace MirelEngine::UI
