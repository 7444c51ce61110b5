#pragma once

#include "ScriptAPI/UI/Layout/LayoutGroup.h"

// MirelEngine.UI.GridLayoutGroup ("Layout/Grid Layout Group"): its children in a grid of equal
// cells, filled from a start corner along a start axis, with a free number of columns (as many as
// the width holds) or a fixed number of columns or rows. The block of used cells is aligned inside
// the padding by the child alignment. The grid offers no flexible size. Main thread only.
namespace MirelEngine::UI
{

class GridLayoutGroup : public LayoutGroup
{
    MIREL_CLASS(GridLayoutGroup, LayoutGroup, "MirelEngine.UI", "GridLayoutGroup")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Layout/Grid Layout Group", 152>)

    // Corners: 0 upper left, 1 upper right, 2 lower left, 3 lower right. Axes: 0 fill a row, then
    // the next; 1 fill a column, then the next. Constraints: 0 flexible, 1 fixed column count,
    // 2 fixed row count.
    static constexpr int32_t kConstraintFixedColumnCount = 1;
    static constexpr int32_t kConstraintFixedRowCount = 2;

    MIREL_FIELD_F(int32_t, m_StartCorner, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0;
    MIREL_FIELD_F(int32_t, m_StartAxis, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0;
    MIREL_FIELD_F(Vector2, m_CellSize, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = Vector2{100.0f, 100.0f};
    MIREL_FIELD_F(Vector2, m_Spacing, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(int32_t, m_Constraint, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0;
    MIREL_FIELD_F(int32_t, m_ConstraintCount, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 2;

    int32_t get_startCorner() { return m_StartCorner; }
    void set_startCorner(int32_t value) { SetProperty(m_StartCorner, value); }
    int32_t get_startAxis() { return m_StartAxis; }
    void set_startAxis(int32_t value) { SetProperty(m_StartAxis, value); }
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value) { SetProperty(m_CellSize, value); }
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value) { SetProperty(m_Spacing, value); }
    int32_t get_constraint() { return m_Constraint; }
    void set_constraint(int32_t value) { SetProperty(m_Constraint, value); }
    int32_t get_constraintCount() { return m_ConstraintCount; }
    // Raised to at least 1; a stored value below 1 is left as it is.
    void set_constraintCount(int32_t value) { SetProperty(m_ConstraintCount, value < 1 ? 1 : value); }
    MIREL_METHOD(get_startCorner)
    MIREL_METHOD(set_startCorner)
    MIREL_METHOD(get_startAxis)
    MIREL_METHOD(set_startAxis)
    MIREL_METHOD(get_cellSize)
    MIREL_METHOD(set_cellSize)
    MIREL_METHOD(get_spacing)
    MIREL_METHOD(set_spacing)
    MIREL_METHOD(get_constraint)
    MIREL_METHOD(set_constraint)
    MIREL_METHOD(get_constraintCount)
    MIREL_METHOD(set_constraintCount)

    void ComputeInputHorizontal() override;
    void ComputeInputVertical() override;
    void ApplyLayoutHorizontal() override { PlaceCells(0); }
    void ApplyLayoutVertical() override { PlaceCells(1); }
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)

private:
    // Axis 0 sizes every child to a cell; axis 1 places them on both axes.
    void PlaceCells(int32_t axis);
    // How many cells of the axis fit into the group's size on it, at least 1; the largest int when
    // a cell and its spacing take no room.
    int32_t CellsThatFit(int32_t axis);
    // The count the arithmetic uses: a stored count below 1 (which the setter never stores) counts
    // as 1 instead of dividing by zero; the stored value stays as it is.
    int32_t ConstraintCount();
};

} // namespace MirelEngine::UI
