/*
 * Hands a fog colour and a distance range to the renderer as device states at each render call, so
 * a value changed through a setter takes hold at the next render.
 */
#include "effects/Effect20.h"

#include <cstdint>
#include <cstring>

#include "bases/PartSTDFunctions.h"
#include "render/Renderer.h"

namespace {

// Render states are ints, so a float travels as its unchanged bit pattern: 2000.0f goes out as
// 0x44FA0000, not as 2000.
int floatBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

Effect20::Effect20(Renderer* renderer) : Effect(renderer) {}

void Effect20::init()
{
    time = 0;
    fogColor = Color(0.3f, 0.5f, 0.6f, 1);
    fogStart = 2000;
    fogEnd = 3000;
}

void Effect20::setFogRange(float start, float end)
{
    fogStart = start;
    fogEnd = end;
}

void Effect20::render(Object* caller, int pass)
{
    if (!renderer || !renderer->getCaps()->supportsFogVertex) return;
    // Off has to be written as well, or fog switched on by an earlier call would stay on.
    if (!enabled) {
        renderer->setRenderState(RS::fogEnable, 0);
        return;
    }
    renderer->setRenderState(RS::fogEnable, 1);
    renderer->setRenderState(RS::fogColor, pass == passScreenFilter ? 0 : int(fogColor.toARGB()));
    renderer->setRenderState(RS::fogVertexMode, FogVertexMode::linear);
    renderer->setRenderState(RS::rangeFogEnable, 0);
    renderer->setRenderState(RS::fogStart, floatBits(fogStart));
    renderer->setRenderState(RS::fogEnd, floatBits(fogEnd));
}

void Effect20::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
