#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// How components take part in automatic layout: inputs report sizes, drivers set rectangles
// (a child driver those of its object's children, a self driver its own object's), and an
// ignorer can leave its object out of the enclosing group. Sizes flow bottom-up, rectangles are
// set top-down, the horizontal axis before the vertical. Main thread only.
namespace MirelEngine::UI
{

// A source of layout sizes. The compute operations run before the sizes of their axis are read;
// a negative size means the input offers none.
class ILayoutInput
{
    MIREL_INTERFACE(ILayoutInput, "MirelEngine.UI", "ILayoutInput")
    virtual void ComputeInputHorizontal() = 0;
    virtual void ComputeInputVertical() = 0;
    virtual float get_minWidth() = 0;
    virtual float get_preferredWidth() = 0;
    virtual float get_flexibleWidth() = 0;
    virtual float get_minHeight() = 0;
    virtual float get_preferredHeight() = 0;
    virtual float get_flexibleHeight() = 0;
    virtual int32_t get_layoutPriority() = 0;
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(get_minWidth)
    MIREL_METHOD(get_preferredWidth)
    MIREL_METHOD(get_flexibleWidth)
    MIREL_METHOD(get_minHeight)
    MIREL_METHOD(get_preferredHeight)
    MIREL_METHOD(get_flexibleHeight)
    MIREL_METHOD(get_layoutPriority)

protected:
    ~ILayoutInput() = default;
};

// A component that sets rect transforms along one axis at a time.
class ILayoutDriver
{
    MIREL_INTERFACE(ILayoutDriver, "MirelEngine.UI", "ILayoutDriver")
    virtual void ApplyLayoutHorizontal() = 0;
    virtual void ApplyLayoutVertical() = 0;
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)

protected:
    ~ILayoutDriver() = default;
};

// Drives the rectangles of its object's children: an object with an active one is a layout group.
class IChildLayoutDriver : public ILayoutDriver
{
    MIREL_INTERFACE(IChildLayoutDriver, "MirelEngine.UI", "IChildLayoutDriver")
    MIREL_IMPLEMENTS(ILayoutDriver)

protected:
    ~IChildLayoutDriver() = default;
};

// Drives its own object's rectangle; runs before the child drivers of the same object.
class ISelfLayoutDriver : public ILayoutDriver
{
    MIREL_INTERFACE(ISelfLayoutDriver, "MirelEngine.UI", "ISelfLayoutDriver")
    MIREL_IMPLEMENTS(ILayoutDriver)

protected:
    ~ISelfLayoutDriver() = default;
};

// When true, the object is left out of its parent group.
class ILayoutIgnorer
{
    MIREL_INTERFACE(ILayoutIgnorer, "MirelEngine.UI", "ILayoutIgnorer")
    virtual bool get_ignoreLayout() = 0;
    MIREL_METHOD(get_ignoreLayout)

protected:
    ~ILayoutIgnorer() = default;
};

} // namespace MirelEngine::UI
