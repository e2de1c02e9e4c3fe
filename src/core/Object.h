#pragma once

class wFile;

// Root of nearly every class: a reference count for sharing through Ref<T>, and the two
// record operations through which owners write and read their members.
//
// The count counts the Ref<T> holders of this very object. Counting down never deletes:
// deleting is the job of the Ref<T> that lets go of the last reference.
class Object {
public:
    Object() = default;
    // A copy is a new object: it starts unreferenced, and assignment keeps the target's own
    // count, so copying a value into a shared object never changes who holds it.
    Object(const Object&) : referenceCount(0) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    virtual void serialize(wFile& file);
    virtual void import(wFile& file);

    void addRef() { ++referenceCount; }
    void release() { --referenceCount; }
    bool isReferenced() const { return referenceCount > 0; }
    int getReferenceCount() const { return referenceCount; }

private:
    int referenceCount = 0;
};
