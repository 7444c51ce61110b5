#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/RefCountedName.h"

// The base of every asset: an object with a stored name, whose field description opens every
// asset's stored form. Abstract (no factory). Owned like any object; main thread, except that the
// loading thread fills objects it has not yet handed over.
class NamedObject : public EditorExtension
{
    MIREL_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130)

public:
    explicit NamedObject(MemoryLabel label) : EditorExtension(label) {}

    // "" when the name is empty.
    const char* GetName() const override;
    // Equal text leaves the stored name untouched; other text is stored under the object's label.
    void SetName(const char* name) override;

    const RefCountedName& GetNameObject() const { return m_Name; }

private:
    RefCountedName m_Name;
};
