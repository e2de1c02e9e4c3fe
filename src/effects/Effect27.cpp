/*
 * Flies an animated scene along a path and keeps banners attached to pairs of its markers. init
 * loads the scene and makes the banners. advanceTime moves the banners and then the placement;
 * render draws the scene and hands the banners the marker positions for their next advance. The
 * flight direction comes from the path points of two successive advances, the earlier one held in
 * static members.
 */
#include "effects/Effect27.h"

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

Vector3 Effect27::previousPathPoint;
bool Effect27::pathStarted = false;

Effect27::Effect27(Renderer* renderer) : Effect(renderer) {}

Effect27::~Effect27() = default;

void Effect27::init()
{
    time = 0;
    scene = rmObject.getObject("flag");
    namePrefix = String("flag").toLower();
    flagNodes.clear();
    banners.clear();
    // A missing scene has been reported by the loader; the effect then draws nothing.
    if (scene.isEmpty()) return;
    for (int i = 0; i < scene->getOneMeshCount(); i++) {
        Ref<OneMesh> node = scene->getOneMesh(i);
        if (node.isEmpty() || !node->isSphere()) continue;
        if (node->getName().toLower().find(namePrefix) == 0) *flagNodes.append() = node;
    }
    // Two markers make one banner, and integer division leaves an odd one out: 5 nodes give 2
    // banners.
    const int count = flagNodes.getCount() / 2;
    for (int b = 0; b < count; b++) {
        Ref<Effect26> banner = new Effect26(renderer);
        banner->init("bflag", 5, 40, 6, 25, 0.9f, 5, 0, 0.25f);
        banner->setEnabled(true);
        *banners.append() = banner;
    }
}

OneMesh* Effect27::findMarker(int banner, int marker) const
{
    // Both sides lower-cased: node names such as "flag1point0" and "FLAG1Point0" both serve.
    String wanted = (namePrefix + banner + "Point" + marker).toLower();
    // Banner 1 with marker 0 looks for "flag1point0"; the first match wins.
    for (const Ref<OneMesh>& node : flagNodes)
        if (node->getName().toLower() == wanted) return node.get();
    return nullptr;
}

Vector3 Effect27::pathPoint(double seconds)
{
    // The inner sines shift the phase by up to 1 radian, so the motion in x and y speeds up and
    // slows down. At time 0 the point is the origin.
    const float t = float(seconds);
    return Vector3(800 * fastSin(fastSin(0.262f * t) + 0.222f * t), 800 * fastSin(fastSin(0.342f * t) + 0.262f * t),
                   700 * fastSin(0.855f * t));
}

void Effect27::forgetPathPoint()
{
    pathStarted = false;
    previousPathPoint.set(0, 0, 0);
}

void Effect27::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    for (Ref<Effect26>& banner : banners) banner->advanceTime(seconds);
    Vector3 point = pathPoint(time);
    // On a fresh start both points are equal, so the placement first changes on a later advance.
    if (!pathStarted) {
        previousPathPoint = point;
        pathStarted = true;
    }
    // Without motion the look-at has no direction: the scene keeps its last placement.
    if ((point - previousPathPoint).length() >= 1e-6f)
        placement.setLookAtInverse(previousPathPoint, point, Vector3(0, 1, 0));
    previousPathPoint = point;
}

void Effect27::render(Object* caller, int pass)
{
    if (!drawsIn(pass, passNormal | passGlow)) return;
    if (scene.isEmpty() || !renderer) return;
    renderer->setRenderState(RS::lighting, 1);
    scene->setTime(time);
    scene->render(placement);
    for (int b = 0; b < banners.getCount(); b++) {
        Vector3 ends[2];
        for (int k = 0; k < 2; k++) {
            // The marker's matrix is applied before the placement, which carries the result along
            // the flight path. Names count from 1, hence b + 1. A marker that is not found leaves
            // just the placement step.
            if (OneMesh* marker = findMarker(b + 1, k)) ends[k].transformCoord(marker->getWorldMatrix());
            ends[k].transformCoord(placement);
        }
        banners[b]->setEndpoints(ends[0], ends[1]);
        banners[b]->render(caller, pass);
    }
}
