/*
 * Checks when reference-counted objects are deleted, using structs that count their live
 * instances. Ref raises an object's count while holding it and deletes the object when the last
 * holder lets go. The tests that read a live count set it to 0 first, because it is static and
 * outlasts a single test.
 */
#include <gtest/gtest.h>

#include "core/Ref.h"

namespace {

// Counts live instances so a test can see exactly when the counting machinery deletes.
struct Tracked : Object {
    static int alive;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
    Ref<Tracked> inner;
};
int Tracked::alive = 0;

// Has no counter of its own, so deleting a Derived through Ref<Base> shows up in Derived::alive.
struct Base : Object {};
struct Derived : Base {
    static int alive;
    Derived() { ++alive; }
    ~Derived() override { --alive; }
};
int Derived::alive = 0;

TEST(Ref, CountsHoldersAndDeletesWithTheLast)
{
    Tracked::alive = 0;
    Tracked* t = new Tracked;
    EXPECT_FALSE(t->isReferenced());
    {
        Ref<Tracked> a(t);
        {
            Ref<Tracked> b(a);
            EXPECT_EQ(t->getReferenceCount(), 2);
        }
        EXPECT_EQ(t->getReferenceCount(), 1);
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);

    // Release on an unreferenced object only counts down.
    Tracked plain;
    plain.release();
    EXPECT_EQ(plain.getReferenceCount(), -1);
    EXPECT_EQ(Tracked::alive, 1);
}

TEST(Ref, AssignmentKeepsTheNewTargetAlive)
{
    Tracked::alive = 0;
    Ref<Tracked> a(new Tracked);
    // Releasing before referencing would delete the object here, as a is its sole holder.
    a = a;
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(Tracked::alive, 1);

    // The new target lives inside the old one, which holds its only other reference.
    Tracked* outer = a.get();
    outer->inner = new Tracked;
    Tracked* innerTarget = outer->inner.get();
    // The source Ref lives inside the object this assignment destroys. The inner count must rise
    // to 2 before outer goes and takes it back to 1.
    a = outer->inner;
    EXPECT_EQ(a.get(), innerTarget);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(innerTarget->getReferenceCount(), 1);

    a = nullptr;
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(a.get(), nullptr);

    Ref<Tracked> empty, other;
    empty = other;
    EXPECT_EQ(empty.get(), nullptr);
}

TEST(Ref, RefCastSharesTheObject)
{
    Derived::alive = 0;
    Ref<Derived> d(new Derived);
    Ref<Base> b = refCast<Base>(d);
    EXPECT_EQ(d->getReferenceCount(), 2);
    d = nullptr;
    EXPECT_EQ(Derived::alive, 1);
    b = nullptr;
    EXPECT_EQ(Derived::alive, 0);
}

TEST(Object, CopiesStartUnreferenced)
{
    Ref<Tracked> shared(new Tracked);
    Tracked copy(*shared);
    EXPECT_EQ(copy.getReferenceCount(), 0);
    *shared = copy;
    // Assignment must not copy the count: taking over the 0 from copy would lose the holder
    // shared.
    EXPECT_EQ(shared->getReferenceCount(), 1);
}

} // namespace
