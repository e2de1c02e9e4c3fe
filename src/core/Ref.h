#pragma once

#include "core/Object.h"

// Counted pointer to an Object-derived T, held by value. The last Ref<T> that lets go of an
// object deletes it. Only objects created with new may be handed to a Ref<T>.
template <class T>
class Ref {
public:
    Ref(T* target = nullptr) : p(target) { addRef(); }
    Ref(const Ref& other) : p(other.p) { addRef(); }
    template <class U>
    Ref(const Ref<U>& other) : p(other.get()) { addRef(); }
    virtual ~Ref() { release(); }

    // The new target is referenced before the old one is let go, so assigning a Ref to itself,
    // or a Ref that lives inside the old target, keeps the new target alive.
    Ref& operator=(const Ref& other)
    {
        Ref keep(other);
        T* target = other.p;
        if (target) target->addRef();
        T* old = p;
        p = target;
        letGo(old);
        return *this;
    }

    Ref& operator=(T* target)
    {
        if (target) target->addRef();
        T* old = p;
        p = target;
        letGo(old);
        return *this;
    }

    T* get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    bool isEmpty() const { return p == nullptr; }

    void addRef()
    {
        if (p) p->addRef();
    }

    // Lets go of the target; deletes it when no reference is left. Callers destroy this Ref or
    // give it a new pointer right afterwards.
    void release()
    {
        if (!p) return;
        p->release();
        if (!p->isReferenced()) {
            T* dead = p;
            p = nullptr;
            delete dead;
        }
    }

private:
    static void letGo(T* old)
    {
        if (!old) return;
        old->release();
        if (!old->isReferenced()) delete old;
    }

    T* p;
};

// A counted Ref<U> to the same object, for a base class U of T.
template <class U, class T>
Ref<U> refCast(Ref<T> source)
{
    return Ref<U>(static_cast<U*>(source.get()));
}
