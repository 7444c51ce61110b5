#pragma once

// The orientation arithmetic of the shell: the transform of each interface orientation, the turn
// between two, the orientation a rotation leads to, and turning a view to an orientation. Codes:
// 1 portrait, 2 portrait upside down, 3 and 4 the landscapes (the interface's numbers), 0 unknown.
// Main thread.
#include "Platform/Host/Views/HostViewControllers.h"

#include <cstdint>

// 2: a half turn; 3: a quarter turn (pi / 2); 4: the other quarter (-pi / 2); else the identity.
Mirel::Host::AffineTransform TransformForOrientation(int32_t orientation);
// The inverse of the first's transform followed by the second's.
Mirel::Host::AffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
// Values above 4 (automatic rotation) become 1; a negative value, which is no orientation and would
// index past the controllers, is reported and becomes 1; 0 ... 4 stay.
int32_t ClampOrientation(int32_t value);
// The controller's interface orientation, 1 when 5 or above.
int32_t ControllerOrientation(const Mirel::Host::ViewController* controller);
// The orientation that code reaches when the interface turns by the transform. An angle other than
// a quarter or half turn aborts; a code outside 1 ... 4 is printed as unhandled and returned.
int32_t OrientationAfterTransform(int32_t orientation, const Mirel::Host::AffineTransform& transform);
// Turns the view to the orientation relative to the controller's, swapping its bounds as needed.
void OrientView(const Mirel::Host::ViewController* controller, Mirel::Host::View* view, int32_t orientation);
