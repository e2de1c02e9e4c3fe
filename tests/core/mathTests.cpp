/*
 * Checks the color, vector, matrix, projection, file-record and fast-math code with inputs small
 * enough to work out by hand. Two helpers compare vectors and matrices within a tolerance, because
 * rotations and inverses carry rounding error. The matrix tests often send a point through the
 * matrix, which pins down both the axis directions and the order of products. The record test
 * writes several types into one memory buffer and reads them back in the same order. The helper
 * tests call initMath before reading the sine table and seedRandom before expecting a repeatable
 * sequence.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/Viewport.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"

namespace {

void expectNear(const Vector3& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Compares the 16 elements one by one, so a failure names the element that differs. Passing an eps
// of 0 demands equal values.
void expectMatrixNear(const Matrix& a, const Matrix& b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.data()[i], b.data()[i], eps) << "element " << i;
}

TEST(Color, PacksTruncatedComponents)
{
    EXPECT_EQ(Color(0, 0, 0, 0).toARGB(), 0u);
    EXPECT_EQ(Color(1, 1, 1, 1).toARGB(), 0xFFFFFFFFu);
    // Components are scaled by 255 and cut off, not rounded: 0.999 * 255 = 254.7 gives 0xFE, and
    // 0.5 * 255 = 127.5 gives 0x7F on the next line.
    EXPECT_EQ(Color(0.999f, 0, 0, 1).toARGB(), 0xFFFE0000u);
    EXPECT_EQ(Color(1, 0.5f, 0, 1).toARGB(), 0xFFFF7F00u);
    // Covers a value below the range, one above, one inside and a NaN. NaN must come out as 0,
    // although it fails both of the usual range comparisons.
    Color c(-0.5f, 1.5f, 0.25f, std::nanf(""));
    c.clamp();
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 1);
    EXPECT_EQ(c.b, 0.25f);
    EXPECT_EQ(c.a, 0);
    EXPECT_EQ(Color().a, 1);
    // The default Color is opaque, but blackColor has zero alpha, so the two are not
    // interchangeable.
    EXPECT_EQ(blackColor.a, 0);
}

TEST(Vector3, NormalizeAndTransform)
{
    // Vectors too short to normalize become (0, 1, 0) instead of dividing by almost zero. The
    // limit lies between lengths 1e-8, which falls back, and 1e-7, which still gives (1, 0, 0).
    struct Case { Vector3 in; float x, y, z; } cases[] = {
        {Vector3(0, 0, 0), 0, 1, 0}, {Vector3(1e-8f, 0, 0), 0, 1, 0},
        {Vector3(0, 3, 4), 0, 0.6f, 0.8f}, {Vector3(1e-7f, 0, 0), 1, 0, 0},
    };
    for (auto& c : cases) expectNear(c.in.getNormalized(), c.x, c.y, c.z);

    Matrix t(Vector3(10, 20, 30));
    expectNear(Vector3(1, 2, 3).transformCoord(t), 11, 22, 33);
    // A direction ignores the translation that moved the point above.
    expectNear(Vector3(1, 2, 3).transformNormal(t), 1, 2, 3);
}

TEST(Vector3, DistanceToTriangle)
{
    Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_NEAR(Vector3(0.25f, 0.25f, 0).distanceToTriangle(a, b, c), 0, 1e-5);
    EXPECT_NEAR(Vector3(0.25f, 0.25f, 2).distanceToTriangle(a, b, c), 2, 1e-5);
    // The nearest feature changes from case to case: here it is corner a (3-4-5 triangle), then
    // corner b, then the middle of the slanted edge at (0.5, 0.5, 0), which is sqrt(0.5) away from
    // (1, 1, 0).
    EXPECT_NEAR(Vector3(-3, -4, 0).distanceToTriangle(a, b, c), 5, 1e-5);
    EXPECT_NEAR(Vector3(2, 0, 0).distanceToTriangle(a, b, c), 1, 1e-5);
    EXPECT_NEAR(Vector3(1, 1, 0).distanceToTriangle(a, b, c), std::sqrt(0.5f), 1e-5);
}

TEST(Matrix, RotationsTranslationAndProducts)
{
    const float half = float(M_PI / 2);
    Matrix rx, ry, rz;
    rx.setRotationX(half);
    ry.setRotationY(half);
    rz.setRotationZ(half);
    // Left-handed: rotating (1, 0, 0) a quarter turn.
    expectNear(Vector3(1, 0, 0).transformCoord(rz), 0, 1, 0);
    expectNear(Vector3(1, 0, 0).transformCoord(ry), 0, 0, -1);
    expectNear(Vector3(0, 1, 0).transformCoord(rx), 0, 0, 1);

    // The translation applies first.
    Matrix m(Vector3(1, 0, 0));
    m.multiply(rz);
    // The origin moves to (1, 0, 0) and then turns to (0, 1, 0). With the order swapped it would
    // end at (1, 0, 0).
    expectNear(Vector3(0, 0, 0).transformCoord(m), 0, 1, 0);

    Matrix s(Vector3(1, 2, 3));
    // scaleAffine scales the translation too but leaves m44 at 1, while scaleRotation below leaves
    // the translation as it was.
    s.scaleAffine(2);
    expectNear(s.getTranslation(), 2, 4, 6);
    EXPECT_EQ(s.m44, 1);
    Matrix r(Vector3(1, 2, 3));
    r.scaleRotation(3);
    expectNear(r.getTranslation(), 1, 2, 3);
    EXPECT_EQ(r.m11, 3);

    Matrix e1, e2;
    // equals has a small tolerance: a difference of 5e-8 passes and 1e-6 does not.
    e2.m23 = 5e-8f;
    EXPECT_TRUE(e1.equals(e2));
    e2.m23 = 1e-6f;
    EXPECT_FALSE(e1.equals(e2));

    // Axis-angle agrees with the fixed rotations; a zero axis gives the identity.
    expectMatrixNear(Vector4(0, 0, 2, half).getRotationMatrix(), rz);
    expectMatrixNear(Vector4(0, 0, 0, 1).getRotationMatrix(), Matrix());
}

TEST(Matrix, InverseAndReflection)
{
    Matrix m;
    m.setRotationY(0.7f);
    Matrix t(Vector3(3, -2, 5));
    m.multiply(t);
    m.scaleRotation(2);
    Matrix inv(m);
    inv.invert();
    // Rotation, translation and scale are combined so that the inverse has to undo all three.
    expectMatrixNear(inv * m, Matrix());

    Matrix singular(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Matrix copy(singular);
    // A matrix without an inverse must come through invert unchanged, which the zero tolerance
    // checks.
    copy.invert();
    expectMatrixNear(copy, singular, 0);

    // Reflection in the plane y = 1 (normal not unit length).
    Matrix refl;
    // The plane is 2y - 2 = 0. Height 4 is 3 above y = 1, so it lands 3 below, at -2; using the
    // normal without allowing for its length of 2 would give another height.
    refl.setReflection(Vector4(0, 2, 0, -2));
    expectNear(Vector3(3, 4, 5).transformCoord(refl), 3, -2, 5);
}

TEST(Matrix, LookAtInverseIsTheCameraFrame)
{
    Vector3 eye(1, 2, -5), target(0, 0, 0), up(0, 1, 0);
    Matrix camera;
    camera.setLookAtInverse(eye, target, up);
    expectNear(camera.getTranslation(), 1, 2, -5);
    // The camera's z axis points at the target.
    Vector3 forward = (target - eye).getNormalized();
    expectNear(Vector3(camera.m31, camera.m32, camera.m33), forward.x, forward.y, forward.z);
    // Its inverse is the left-handed view matrix: the target lands on the +z axis.
    Matrix view(camera);
    view.invert();
    Vector3 seen = Vector3(target).transformCoord(view);
    EXPECT_NEAR(seen.x, 0, 1e-5);
    EXPECT_NEAR(seen.y, 0, 1e-5);
    EXPECT_NEAR(seen.z, (target - eye).length(), 1e-4);

    // Defined fall-backs instead of NaN.
    Matrix same;
    // With eye and target equal there is no viewing direction, so the result is a plain
    // translation to the eye.
    same.setLookAtInverse(eye, eye, up);
    expectMatrixNear(same, Matrix(eye));
    Matrix vertical;
    // Looking straight down runs parallel to up, so their cross product is zero and cannot supply
    // a sideways axis. The z axis must still point along the view.
    vertical.setLookAtInverse(Vector3(0, 0, 0), Vector3(0, -10, 0), up);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(vertical.data()[i]));
    expectNear(Vector3(vertical.m31, vertical.m32, vertical.m33), 0, -1, 0);
}

TEST(Matrix, Projections)
{
    Projection p(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false);
    Matrix m;
    m.setProjection(p, 0.75f);
    // The third row and fourth row map depth n to 0 and f to 1 after the divide by w. Aspect
    // correction shrinks the vertical half extent from 0.15 to 0.15 * 0.75 = 0.1125.
    const float n = 0.25f, f = 5500, l = -0.15f, r = 0.15f, b = -0.1125f, t = 0.1125f;
    Matrix expected(2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                    f / (f - n), 1, 0, 0, n * f / (n - f), 0);
    expectMatrixNear(m, expected);
    // Without the correction the full height of 0.3 counts again, whatever aspect is passed.
    p.setAspectCorrection(false);
    m.setProjection(p, 0.75f);
    EXPECT_NEAR(m.m22, 2 * n / 0.3f, 1e-4);

    // The vertical extent is centred.
    Projection shifted(-1, 0, 1, 1, 1, 10, false), centred(-1, -0.5f, 1, 0.5f, 1, 10, false);
    Matrix a, c;
    a.setProjection(shifted, 1);
    c.setProjection(centred, 1);
    // Bottom 0 to top 1 and -0.5 to 0.5 have the same height, so the matrices must be identical.
    expectMatrixNear(a, c, 0);

    Projection ortho(-1, -1, 1, 1, 1, 1000, true);
    ortho.setAspectCorrection(false);
    m.setProjection(ortho, 0.75f);
    EXPECT_FLOAT_EQ(m.m11, 2.003f);
    EXPECT_FLOAT_EQ(m.m22, 2.003f);
    EXPECT_FLOAT_EQ(m.m33, 1.0f / 999);
    EXPECT_FLOAT_EQ(m.m43, 1.0f / 999);

    Projection fov(0, 0, 0, 0, 0.25f, 100, false);
    // A 90 degree field at near distance 0.25 has a half extent of 0.25 * tan(45 degrees) = 0.25.
    fov.setFieldOfView(float(M_PI / 2));
    EXPECT_FLOAT_EQ(fov.left, -0.25f);
    EXPECT_FLOAT_EQ(fov.top, 0.25f);
}

TEST(Records, FixedSizesAndRoundTrips)
{
    wFile out;
    out.openMemoryWrite();
    Projection p(-1, -2, 3, 4, 5, 6, true);
    p.setAspectCorrection(false);
    p.serialize(out);
    // Six 4-byte floats and two one-byte flags make 26 bytes. The Viewport adds 24, so the count
    // reaches 50. These sizes are part of the file format.
    EXPECT_EQ(out.getBuffer().getCount(), 26);
    Viewport v(1, 2, 640, 480, 0, 1);
    v.serialize(out);
    EXPECT_EQ(out.getBuffer().getCount(), 50);
    Matrix m(Vector3(7, 8, 9));
    m.serialize(out);
    Color(0.1f, 0.2f, 0.3f, 0.4f).serialize(out);
    Vector3(1, 2, 3).serialize(out);
    EXPECT_EQ(out.getBuffer().getCount(), 50 + 64 + 16 + 12);

    wFile in;
    in.openMemory(out.getBuffer().data(), out.getBuffer().getCount());
    Projection p2;
    p2.import(in);
    // The four extents have different values, so a swapped pair in serialize or import would show
    // up here.
    EXPECT_EQ(p2.left, -1);
    EXPECT_EQ(p2.right, 3);
    EXPECT_EQ(p2.bottom, -2);
    EXPECT_EQ(p2.top, 4);
    EXPECT_TRUE(p2.orthographic);
    EXPECT_FALSE(p2.aspectCorrection);
    Viewport v2;
    v2.import(in);
    EXPECT_EQ(v2.width, 640);
    Matrix m2;
    m2.import(in);
    EXPECT_TRUE(m2.equals(m));
    Color c2;
    c2.import(in);
    EXPECT_EQ(c2.b, 0.3f);
    Vector3 v3;
    v3.import(in);
    EXPECT_EQ(v3.z, 3);
}

// The sine table covers one turn, with 65535 as its last index. A quarter turn in float lands just
// under entry 16384 and reads 16383, and a tiny negative angle wraps round to the last entry.
TEST(MathHelpers, FastSinReadsTheTableRoundedDown)
{
    initMath();
    const float pi = float(M_PI);
    EXPECT_EQ(fastSin(0), sinTable[0]);
    EXPECT_EQ(fastSin(pi / 2), sinTable[16383]);
    EXPECT_EQ(fastSin(pi), sinTable[32767]);
    EXPECT_EQ(fastSin(2 * pi), sinTable[0]);
    EXPECT_EQ(fastSin(-2 * pi), sinTable[0]);
    EXPECT_EQ(fastSin(-1e-7f), sinTable[65535]);
    // Neighbouring entries are about 1e-4 radians apart, so reading one entry too low stays well
    // within 2e-3.
    for (float x = -20; x < 20; x += 0.37f) EXPECT_NEAR(fastSin(x), std::sin(x), 2e-3) << x;
    EXPECT_NEAR(fastCos(0), 1, 1e-6);
    EXPECT_FLOAT_EQ(fraction(2.75f), 0.75f);
    // fraction keeps the sign of its input, while positiveMod shifts a negative remainder up into
    // the range: -0.5 + 2 = 1.5.
    EXPECT_FLOAT_EQ(fraction(-2.75f), -0.75f);
    EXPECT_FLOAT_EQ(positiveMod(5.5f, 2), 1.5f);
    EXPECT_FLOAT_EQ(positiveMod(-0.5f, 2), 1.5f);
    EXPECT_FLOAT_EQ(positiveMod(-1, 4), 3);
    EXPECT_FLOAT_EQ(arcTan2(1, 0), pi / 2);
    EXPECT_EQ(floatBits(1.0f), 0x3F800000);
}

TEST(MathHelpers, RandomGeneratorIsReproducibleAndInRange)
{
    seedRandom(1);
    // Pins the exact sequence for seed 1, so a change to the generator's constants or state
    // handling fails here.
    int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(randomNext(), e);
    seedRandom(12345);
    for (int i = 0; i < 20000; ++i) {
        float f = randomFloat();
        ASSERT_GE(f, 0.0f);
        // randomFloat may return 1.0 itself, whereas randomInt stays below its bound.
        ASSERT_LE(f, 1.0f);
        int r = randomInt(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
        int big = randomInt(65536);
        ASSERT_GE(big, 0);
        ASSERT_LT(big, 65536);
    }
    EXPECT_EQ(randomInt(1), 0);
    // A bound of zero or less has no valid range and must give 0 rather than divide by it.
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomInt(-3), 0);
}

} // namespace
