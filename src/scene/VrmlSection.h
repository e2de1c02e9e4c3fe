#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"

class Vector3;
class Vector4;
class VrmlSectionList;

// The two names every parse-tree record carries. For a node: the token before its keyword (the
// DEF name, else "}", "[", a field name ...) and its VRML type; for a field: the field name and
// the value type; for an array element: both empty.
class VrmlSectionBase : public Object {
public:
    String name;
    String typeName;
};

// One record of the VRML parse tree: a field value, an array of element records, or a node with
// the list of its fields and children. Sections live by value in a VrmlSectionList and own what
// their value points to, except a node list, which the node section and every reference made
// to it with USE hold together: the list is counted by the references only and dies with the
// last of its holders.
class VrmlSection : public VrmlSectionBase {
public:
    enum Kind : int32_t {
        emptyKind = 0,
        boolKind = 1,
        floatKind = 2,
        intKind = 3,
        vectorKind = 5,
        arrayKind = 6,
        nodeKind = 7,
        stringKind = 8,
        quaternionKind = 9,
    };

    VrmlSection() { value.pointer = nullptr; }
    ~VrmlSection() override;
    // Sections only move bytewise with their list; a copy would own the same value twice.
    VrmlSection(const VrmlSection&) = delete;
    VrmlSection& operator=(const VrmlSection&) = delete;

    int32_t getKind() const { return kind; }
    bool isNode() const { return kind == nodeKind; }
    bool isArray() const { return kind == arrayKind; }

    // Each getter gives the value of its own kind only: false, 0 or null for any other kind.
    bool getBool() const { return kind == boolKind && value.boolValue; }
    float getFloat() const { return kind == floatKind ? value.floatValue : 0.0f; }
    int getInt() const { return kind == intKind ? value.intValue : 0; }
    const Vector3* getVector() const;
    const Vector4* getQuaternion() const;
    const String* getString() const;
    // The element list of an array section.
    VrmlSectionList* getArray() const;
    // The field and child list of a node section or of a reference to one.
    VrmlSectionList* getNodeList() const;

    // Each setter lets go of the old value first.
    void setBool(bool v);
    void setFloat(float v);
    void setInt(int v);
    void setVector(const Vector3& v);
    void setQuaternion(const Vector4& v);
    void setString(const String& v);
    // Takes ownership of a new list of elements.
    void setArray(VrmlSectionList* list);
    // Takes ownership of a new node list, uncounted.
    void setNode(VrmlSectionList* list);
    // Holds the list of an existing node, adding one reference.
    void setReference(VrmlSectionList* list);

private:
    void freeValue();

    union {
        bool boolValue;
        float floatValue;
        int32_t intValue;
        void* pointer;
    } value;
    int32_t kind = emptyKind;
};

// The sections of one node, array or the top level, in the order they were read.
class VrmlSectionList : public Object {
public:
    int getCount() const { return sections.getCount(); }
    VrmlSection& operator[](int index) { return sections[index]; }
    const VrmlSection& operator[](int index) const { return sections[index]; }
    // Null for an index outside the list.
    const VrmlSection* getSection(int index) const
    {
        return index >= 0 && index < sections.getCount() ? sections.at(index) : nullptr;
    }
    // A new empty section at the end. The address holds only until the list grows again.
    VrmlSection* append() { return sections.append(); }

private:
    Array<VrmlSection> sections;
};
