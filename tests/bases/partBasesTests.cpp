/*
 * Checks that a query to a part climbs the chain of owners, that unanswered calls are logged
 * without a quit, and that the controller table refuses bad indices.
 */
#include <gtest/gtest.h>

#include "bases/MainPart.h"
#include "bases/PartSTD.h"
#include "support/captureLog.h"

namespace {

struct Owner : MainPart {
    Owner() : MainPart(nullptr) { setCurrent(); }
    int getKey(int index) override { return index * 2; }
    float getController(int index) override { return controllerParameters.get(index); }
    int getLastKey() override { return 60; }
};

struct Layer : PartSTD {
    using PartSTD::PartSTD;
    void render(Object*, int) override {}
    void update(double) override {}
};

TEST(PartBases, PartsAnswerFromTheOutermostOwner)
{
    CaptureLog log;
    Owner owner;
    EXPECT_EQ(MainPart::getCurrent(), &owner);
    Layer inner(&owner);
    // Built on inner, not on owner, so key 21 has to pass through both layers before Owner doubles
    // it to 42.
    Layer outer(&inner);
    EXPECT_EQ(outer.getKey(21), 42);
    EXPECT_EQ(outer.getLastKey(), 60);
    EXPECT_TRUE(log.lines().empty());
    // A query the mode does not answer logs and gives null.
    EXPECT_EQ(outer.getRenderer(), nullptr);
    EXPECT_EQ(log.count("PartSTDFunctions - function not implemented"), 1);
    owner.screenShot();
    owner.onKey(0x41, 0);
    EXPECT_EQ(log.count("MainPart - function not implemented"), 2);
    EXPECT_FALSE(log.quit());
}

TEST(PartBases, ControllerParametersGrowAndReadSafely)
{
    CaptureLog log;
    ControllerParameters p;
    EXPECT_EQ(p.get(3), 0.0f);
    p.set(254, 0.5f);
    // Setting index 254 grows the table to 255 entries; the skipped ones, such as 100, read as 0.
    EXPECT_EQ(p.getCount(), 255);
    EXPECT_EQ(p.get(254), 0.5f);
    EXPECT_EQ(p.get(100), 0.0f);
    EXPECT_EQ(p.get(255), 0.0f);
    EXPECT_EQ(p.get(-1), 0.0f);
    p.set(-1, 1);
    // Refused rather than grown to: the count stays 255 and the log gains a second line.
    p.set(1000000000, 1);
    EXPECT_EQ(p.getCount(), 255);
    EXPECT_EQ(log.count("ControllerParameters::set - index out of range:"), 2);
}

} // namespace
