#pragma once

// The internal calls of the math value types ("MirelEngine.Vector3::", "MirelEngine.Quaternion::",
// "MirelEngine.Matrix4x4::", "MirelEngine.Bounds::" and "MirelEngine.Mathf::..."): pure functions
// over values passed by address in their plain float layouts (Vector3 3 floats, Quaternion x, y,
// z, w, Matrix4x4 16 floats column by column, Bounds center then extents). They never raise; any
// thread.
void RegisterMathBindings();
