#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"
#include "effects/Effect26.h"

class MeshContainer;
class OneMesh;

// The scene "flag" flown along a smooth path within about 800 units of the origin, turned
// along its direction of travel, with a waving banner (Effect26) pinned between each pair of
// its marker nodes. Markers are sphere nodes named "flag<banner>point<0 or 1>" in any letter
// case, banners counted from 1. The scene is animated by its own time sensors at the effect
// time; the banners are advanced with the end points of the previous drawing, so their pinning
// lags the markers by one frame. Draws in passes 1 and 16.
class Effect27 : public Effect {
public:
    explicit Effect27(Renderer* renderer);
    ~Effect27() override;

    // Loads the scene, collects its flag nodes and makes one enabled banner per pair of them.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The point of the flight path at a time.
    static Vector3 pathPoint(double seconds);
    // The path point of the previous advance is shared by every instance; this forgets it, so
    // that the next advance of any instance starts the path afresh.
    static void forgetPathPoint();

    MeshContainer* getScene() const { return scene.get(); }
    int getBannerCount() const { return banners.getCount(); }
    Effect26* getBanner(int index) const { return banners[index].get(); }
    int getFlagNodeCount() const { return flagNodes.getCount(); }
    OneMesh* getFlagNode(int index) const { return flagNodes[index].get(); }
    const Matrix& getPlacement() const { return placement; }
    // The flag node that serves as marker (0 or 1) of banner (counted from 1), or null.
    OneMesh* findMarker(int banner, int marker) const;

private:
    Ref<MeshContainer> scene;
    Array<Ref<Effect26>> banners;
    Array<Ref<OneMesh>> flagNodes;
    String namePrefix;
    Matrix placement;

    static Vector3 previousPathPoint;
    static bool pathStarted;
};
