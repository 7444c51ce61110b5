#pragma once

// The internal calls of the managed GL ("MirelEngine.GL::..."): the device's immediate mode
// (begin, vertices, texture coordinates, end), the matrices for 0..1 and pixel coordinates, culling,
// state invalidation, plugin events, and the three matrix stacks (world, view, projection) that
// push and pop the device's matrices. Main thread.

// The device's view, world and projection matrices onto the view, world and projection stacks.
void GL_PushMatrix();
// The world, view and projection stacks popped, the device's view, world and projection set from
// their tops.
void GL_PopMatrix();

void RegisterGLBindings();
