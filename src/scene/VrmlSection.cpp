/*
 * Keeps one parsed value behind a kind tag: bool, float and int sit inside the section, everything
 * else on the heap. Each setter calls freeValue() before storing its new kind and value, and the
 * destructor makes the same call. The pointer getters test the tag before they cast, since the
 * void pointer itself carries no type.
 */
#include "scene/VrmlSection.h"

#include "core/Vector3.h"
#include "core/Vector4.h"

VrmlSection::~VrmlSection() { freeValue(); }

// Each cast must match the type its setter stored, because deleting a void pointer would run no
// destructor. A new kind that owns heap memory needs its own case here.
void VrmlSection::freeValue()
{
    switch (kind) {
    case vectorKind:
        delete static_cast<Vector3*>(value.pointer);
        break;
    case quaternionKind:
        delete static_cast<Vector4*>(value.pointer);
        break;
    case stringKind:
        delete static_cast<String*>(value.pointer);
        break;
    case arrayKind:
        delete static_cast<VrmlSectionList*>(value.pointer);
        break;
    case nodeKind: {
        auto* list = static_cast<VrmlSectionList*>(value.pointer);
        // With one node section and two references the count is 2: the first two holders to go
        // release one each, and the third finds no references left and deletes the list.
        if (list && list->isReferenced()) {
            list->release();
        } else {
            delete list;
        }
        break;
    }
    default:
        break;
    }
    // Leaves the section empty, so a second call frees nothing.
    kind = emptyKind;
    value.pointer = nullptr;
}

const Vector3* VrmlSection::getVector() const
{
    return kind == vectorKind ? static_cast<const Vector3*>(value.pointer) : nullptr;
}

const Vector4* VrmlSection::getQuaternion() const
{
    return kind == quaternionKind ? static_cast<const Vector4*>(value.pointer) : nullptr;
}

const String* VrmlSection::getString() const
{
    return kind == stringKind ? static_cast<const String*>(value.pointer) : nullptr;
}

VrmlSectionList* VrmlSection::getArray() const
{
    return kind == arrayKind ? static_cast<VrmlSectionList*>(value.pointer) : nullptr;
}

VrmlSectionList* VrmlSection::getNodeList() const
{
    return kind == nodeKind ? static_cast<VrmlSectionList*>(value.pointer) : nullptr;
}

void VrmlSection::setBool(bool v)
{
    freeValue();
    kind = boolKind;
    value.boolValue = v;
}

void VrmlSection::setFloat(float v)
{
    freeValue();
    kind = floatKind;
    value.floatValue = v;
}

void VrmlSection::setInt(int v)
{
    freeValue();
    kind = intKind;
    value.intValue = v;
}

void VrmlSection::setVector(const Vector3& v)
{
    freeValue();
    kind = vectorKind;
    value.pointer = new Vector3(v);
}

void VrmlSection::setQuaternion(const Vector4& v)
{
    freeValue();
    kind = quaternionKind;
    value.pointer = new Vector4(v);
}

void VrmlSection::setString(const String& v)
{
    freeValue();
    kind = stringKind;
    value.pointer = new String(v);
}

void VrmlSection::setArray(VrmlSectionList* list)
{
    freeValue();
    kind = arrayKind;
    value.pointer = list;
}

void VrmlSection::setNode(VrmlSectionList* list)
{
    freeValue();
    kind = nodeKind;
    value.pointer = list;
}

void VrmlSection::setReference(VrmlSectionList* list)
{
    freeValue();
    kind = nodeKind;
    value.pointer = list;
    if (list) list->addRef();
}
