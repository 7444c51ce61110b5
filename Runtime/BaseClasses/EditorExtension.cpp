/*
 * Expands the transfer macro for EditorExtension, whose Transfer only forwards to Object.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"

MIREL_IMPLEMENT_OBJECT_TRANSFERS(EditorExtension)
