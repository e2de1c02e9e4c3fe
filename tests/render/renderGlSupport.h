#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/gfx/GfxDevice.h"
#include "host/window/HostWindow.h"
#include "io/Image.h"
#include "render/IndexBuffer.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/VertexBuffer.h"
#include "support/rendererTestSupport.h"

// A Renderer on the GL device with a 64 by 64 window, as the application makes it, with
// helpers for screen quads and for reading the picture back top row first.
class RendererGlTest : public ::testing::Test {
protected:
    static constexpr int size = 64;

    void SetUp() override
    {
        ASSERT_TRUE(startGlRenderer(renderer, window, "render test", size, size));
        renderer->beginScene();
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    }

    void TearDown() override
    {
        renderer.reset();
        window.destroy();
        // As at the end of a run: without it the graphics library's exit teardown leaves
        // allocations behind that the leak check reports.
        SDL_Quit();
    }

    // The screen-space set-up: world = camera, orthographic -1 to 1 without aspect correction,
    // so quads of half extent 0.5 at z 0 span the picture.
    void screenSpace()
    {
        renderer->setViewTransform(Matrix());
        renderer->setObjectTransform(Matrix(), 0);
        Projection ortho(-1, -1, 1, 1, 1, 1000, true);
        ortho.setAspectCorrection(false);
        renderer->setProjection(ortho);
        renderer->setRenderState(RS::cullMode, CullMode::none);
    }

    // A quad from (x0, y0) to (x1, y1) (y up) at depth z with one colour and coordinates 0 to 1
    // from its top left; a lit quad has a normal towards the camera instead of colour and
    // coordinates.
    struct Quad {
        Ref<VertexBuffer> vb;
        Ref<IndexBuffer> ib;
    };
    Quad quad(float x0, float y0, float x1, float y1, float z, uint32_t argb, bool lit = false, int sets = 1)
    {
        Quad q;
        VertexFormat format;
        format.setNormal(lit);
        format.setDiffuse(!lit);
        format.setTexCoordCount(lit ? 0 : sets);
        q.vb = renderer->createVertexBuffer();
        q.vb->init(4, &format, 0);
        uint8_t* v = q.vb->lock(0, -1, false);
        const float corners[4][4] = {{x0, y1, 0, 0}, {x1, y1, 1, 0}, {x1, y0, 1, 1}, {x0, y0, 0, 1}};
        for (int i = 0; i < 4; i++) {
            uint8_t* p = v + i * format.getStride();
            float pos[3] = {corners[i][0], corners[i][1], z};
            std::memcpy(p + format.getPositionOffset(), pos, 12);
            if (lit) {
                float n[3] = {0, 0, -1};
                std::memcpy(p + format.getNormalOffset(), n, 12);
            } else {
                std::memcpy(p + format.getDiffuseOffset(), &argb, 4);
                for (int set = 0; set < sets; set++) std::memcpy(p + format.getTexCoordOffset(set), &corners[i][2], 8);
            }
        }
        q.vb->unLock();
        q.ib = renderer->createIndexBuffer();
        q.ib->init(6, false);
        int32_t* idx = q.ib->lockInt(0, -1, true);
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; i++) idx[i] = order[i];
        q.ib->unLockInt(false);
        return q;
    }

    void draw(const Quad& q) { renderer->drawIndexedTriangles(q.vb, q.ib, 0, -1); }

    // The current target's picture.
    Ref<Image> picture() { return renderer->getTarget()->getImage(0); }

    static uint32_t at(const Ref<Image>& image, int x, int y) { return image->pixels[y * image->width + x]; }

    static ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 3)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
            if (std::abs(a - e) > tolerance) {
                char text[80];
                std::snprintf(text, sizeof(text), "0x%06X is not 0x%06X", actual & 0xFFFFFF, expected & 0xFFFFFF);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }

    HostWindow window;
    std::unique_ptr<Renderer> renderer;
};
