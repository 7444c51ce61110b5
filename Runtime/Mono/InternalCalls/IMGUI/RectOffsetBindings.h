#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"

// The internal calls of the managed RectOffset ("MirelEngine.RectOffset::..."), a pointer holder
// that owns one native offset: creation (all edges 0), release, the four edges (no range test),
// their horizontal and vertical sums, and the rectangles (x, y, width, height) the offset grows
// and shrinks. A released or missing offset raises NullReferenceException "GetRef".
void RegisterRectOffsetBindings();

// A managed Rect as scripts pass it by address.
using ScriptingRect = Mirel::ScriptRuntime::BindingRect;
