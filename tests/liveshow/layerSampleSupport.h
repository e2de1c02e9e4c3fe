#pragma once

// The layers on the recording device with the sample show's pictures, scenes and fonts, and an
// owner that answers key slots from a table the test sets.

#include "liveshowTestSupport.h"
#include "render/RenderStates.h"

struct KeyTableOwner : LayerOwner {
    using LayerOwner::LayerOwner;
    int getKey(int index) override { return index >= 0 && index < 64 ? keys[index] : 0; }
    int keys[64] = {};
};

class SampleLayerTest : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        if (HasFatalFailure()) return;
        useSampleShow();
        rmTexture.setRenderer(gfx.renderer.get());
        rmObject.setRenderer(gfx.renderer.get());
        owner = std::make_unique<KeyTableOwner>(gfx.renderer.get());
    }
    void TearDown() override
    {
        rmObject.setRenderer(nullptr);
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        RecordingFilterTest::TearDown();
    }
    // The draws made since the count was taken.
    std::vector<DrawRecord> drawsSince(size_t first) const
    {
        return std::vector<DrawRecord>(draws().begin() + long(first), draws().end());
    }

    std::unique_ptr<KeyTableOwner> owner;
};
