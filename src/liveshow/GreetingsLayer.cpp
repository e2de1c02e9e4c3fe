/*
 * Shows pages of names, with one page flying in while the page before it shrinks away. init
 * creates both printers; update stores the time step, and render does the rest: it reads the key,
 * clears and refills both printers, advances the phases by the stored step and draws. The parity
 * of pageCount decides which printer holds the arriving names, so a page keeps its printer when it
 * turns from arriving to leaving.
 */
#include "liveshow/GreetingsLayer.h"

#include <algorithm>
#include <cstring>

#include "core/Color.h"
#include "core/String.h"
#include "core/mathHelpers.h"
#include "effects/Effect13.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

// The count says how many of the three slots are read. Unfilled slots are null and the names go to
// strlen, so a count must not exceed the names given.
const GreetingsPage greetingsPages[GreetingsLayer::pageCountInTable] = {
    {1, {"GREET01"}},
    {1, {"GREET02"}},
    {1, {"GREET03"}},
    {1, {"GREET04"}},
    {2, {"GREET05", "GREET06"}},
    {3, {"GREET07", "GREET08", "GREET09"}},
    {1, {"GREET10"}},
    {1, {"GREET11"}},
    {1, {"GREET12"}},
    {1, {"GREET13"}},
    {1, {"GREET14"}},
    // The last page leaves the screen empty.
    {1, {" "}},
};

namespace {

// Divided by the longest name's length this gives the settled character size, so the longest name
// ends up 0.4 wide: seven characters give about 0.057 each.
constexpr float finalHeight = 0.4f;

int longestName(const GreetingsPage& names, int longest)
{
    // The starting value lets a second list be measured on top of a first; an empty list returns
    // it unchanged.
    for (int k = 0; k < names.count; k++) longest = std::max(longest, int(std::strlen(names.names[k])));
    return longest;
}

// Seven copies of every name, copy 0 in place and the others shifted by up to half the spread
// each way.
void printNames(Effect13& printer, const GreetingsPage& names, float size, float spread)
{
    const float blockHeight = float(names.count) * size;
    for (int k = 0; k < names.count; k++) {
        const String name(names.names[k]);
        const float length = float(std::strlen(names.names[k]));
        for (int copy = 0; copy < GreetingsLayer::copiesPerName; copy++) {
            float dx = 0, dy = 0;
            if (copy > 0) {
                // New random offsets are drawn on every call, which makes the copies tremble. At
                // spread 1 they reach about 0.5 each way.
                dx = (randomFloat() - 0.5f) * spread;
                dy = (randomFloat() - 0.5f) * spread;
            }
            // Centres each name on 0.5 across and the whole block on 0.5 down. Seven characters of
            // size 0.05 start at 0.5 - 0.175 = 0.325.
            printer.print(0.5f - length * size * 0.5f + dx, 0.5f - blockHeight * 0.5f + float(k) * size + dy, name,
                          Color(1, 1, 1, 1), size);
        }
    }
}

} // namespace

// Every name has at least one character, so the sizes never divide by zero; a longest length
// below 1 is taken as 1 all the same.
float greetingsIncomingSize(float phase, int longest)
{
    // The factor falls linearly: 5 at phase 0, 3 at phase 128 and about 1.016 at 255.
    return ((256 - phase) / 64 + 1) * (finalHeight / float(std::max(longest, 1)));
}

float greetingsOutgoingSize(float phase, int longest)
{
    return (256 - phase) / 256 * (finalHeight / float(std::max(longest, 1)));
}

GreetingsLayer::GreetingsLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

GreetingsLayer::~GreetingsLayer() = default;

void GreetingsLayer::init()
{
    time = 0;
    printerA = new Effect13(getRenderer());
    printerA->init(true, 1);
    printerA->setEnabled(true);
    printerB = new Effect13(getRenderer());
    printerB->init(true, 2);
    printerB->setEnabled(true);
    stepLatch = false;
    page = 0;
    incomingPhase = outgoingPhase = 0;
    lastStep = 0;
    pageCount = 0;
}

void GreetingsLayer::update(double seconds)
{
    if (!active) return;
    time += seconds;
    lastStep = float(seconds);
    if (!printerA.isEmpty()) printerA->advanceTime(seconds);
    if (!printerB.isEmpty()) printerB->advanceTime(seconds);
}

void GreetingsLayer::render(Object* caller, int passFlags)
{
    if (!active || printerA.isEmpty() || printerB.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;

    // The latch turns a held key into one page step; it opens again only when the key reads 0.
    if (stepLatch && getKey(pageKeySlot) == 0) stepLatch = false;
    if (!stepLatch && getKey(pageKeySlot) != 0) {
        // After the last page this wraps to page 0, which has no leaving names.
        page = (page + 1) % pageCountInTable;
        stepLatch = true;
        incomingPhase = outgoingPhase = 0;
        pageCount += 1;
    }
    static const GreetingsPage none{0, {}};
    const GreetingsPage& incoming = greetingsPages[page];
    const GreetingsPage& outgoing = page == 0 ? none : greetingsPages[page - 1];

    if (passFlags == passNormal) {
        renderer->disableLights();
        renderer->setRenderState(RS::lighting, 0);
    }
    printerA->clear();
    printerB->clear();
    // The incoming phase is limited here, before use, so between renders it can stand above 255.
    // At 255 the spread is down to 1/256, almost still.
    incomingPhase = std::min(incomingPhase, 255.0f);

    const bool even = pageCount % 2 == 0;
    Effect13& arriving = even ? *printerB : *printerA;
    Effect13& leaving = even ? *printerA : *printerB;
    int longest = longestName(incoming, 0);
    printNames(arriving, incoming, greetingsIncomingSize(incomingPhase, longest), (256 - incomingPhase) / 256);
    // The leaving names are measured against both lists together.
    longest = longestName(outgoing, longest);
    printNames(leaving, outgoing, greetingsOutgoingSize(outgoingPhase, longest), outgoingPhase / 256);

    // At 240 per second the arrival takes a little over a second. The leaving phase stops at 140
    // after about 0.6 seconds, where the names stand at 116/256, about 0.45, of the settled size.
    incomingPhase += lastStep * 240;
    outgoingPhase = std::min(outgoingPhase + lastStep * 240, 140.0f);
    // The step is used up here, so a further render before the next update does not advance the
    // phases again.
    lastStep = 0;

    renderer->setTextureState(0, TSS::magFilter, TextureFilter::point);
    renderer->setTextureState(0, TSS::minFilter, TextureFilter::none);
    renderer->setTextureState(0, TSS::mipFilter, TextureFilter::none);
    // The leaving names are drawn first and the arriving ones after them.
    Effect13& first = even ? *printerA : *printerB;
    Effect13& second = even ? *printerB : *printerA;
    first.render(caller, passFlags);
    second.render(caller, passFlags);
    renderer->setTextureState(0, TSS::magFilter, TextureFilter::linear);
    renderer->setTextureState(0, TSS::minFilter, TextureFilter::linear);
    renderer->setTextureState(0, TSS::mipFilter, TextureFilter::linear);
}
