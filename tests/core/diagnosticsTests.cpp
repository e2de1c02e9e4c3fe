/*
 * Checks the two writes the debug sink gets for one message, and how a fatal report differs from a
 * plain quit: it logs, shows a box and marks the failure until clearQuit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/String.h"
#include "core/diagnostics.h"
#include "support/captureLog.h"

namespace {

std::vector<std::string> boxes;
void recordBox(const char* caption, const char* text, BoxIcon) { boxes.push_back(std::string(caption) + "|" + text); }

TEST(Diagnostics, MessagesEndWithASeparateNewline)
{
    struct Raw : DebugSink {
        std::vector<std::string> writes;
        void write(const char* t) override { writes.push_back(t); }
    } raw;
    DebugSink* old = getDebugSink();
    setDebugSink(&raw);
    debugLog("Renderer::setTexture - failed");
    // Put back before the assertions, since a failed ASSERT returns at once and raw is a local
    // object.
    setDebugSink(old);
    ASSERT_EQ(raw.writes.size(), 2u);
    EXPECT_EQ(raw.writes[0], "Renderer::setTexture - failed");
    EXPECT_EQ(raw.writes[1], "\n");
}

TEST(Diagnostics, FatalReportShowsOneBoxAndPostsQuit)
{
    CaptureLog log;
    boxes.clear();
    setMessageBoxHook(recordBox);
    debugLog("just a warning");
    EXPECT_FALSE(log.quit());
    // A quit alone (Escape, the window closed) is no failure; only the fatal report marks one.
    postQuit();
    EXPECT_FALSE(fatalReported());
    // Clears the plain quit, so that the quit expected below can only come from fatalError.
    clearQuit();
    fatalError("Image::loadJPG - file not found:wall");
    fatalError("Image::loadJPG - file not found:floor");
    setMessageBoxHook(nullptr);
    EXPECT_TRUE(log.quit());
    // The second error is logged, but only the first opens a box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Image::loadJPG - file not found:wall|Image::loadJPG - file not found:wall");
    EXPECT_EQ(log.count("Image::loadJPG - file not found:"), 2);
    EXPECT_TRUE(fatalReported());
    clearQuit();
    EXPECT_FALSE(fatalReported());
}

} // namespace
