#pragma once

#include "Runtime/BaseClasses/Object.h"

// The class level between Object and most engine classes (game objects, components, assets). It
// stores nothing and adds no behaviour; it only keeps its place in the class tree. Main thread.
class EditorExtension : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(EditorExtension, Object, 18)

public:
    explicit EditorExtension(MemoryLabel label) : Object(label) {}
};

template <class TransferFunction>
void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
