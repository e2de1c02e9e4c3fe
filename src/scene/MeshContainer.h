#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "render/Mesh.h"
#include "scene/CoordinateInterpolator.h"
#include "scene/CoordinateKeyTable.h"
#include "scene/OneCamera.h"
#include "scene/OneLight.h"
#include "scene/OneMesh.h"
#include "scene/OrientationInterpolator.h"
#include "scene/PositionInterpolator.h"
#include "scene/Route.h"
#include "scene/TimeSensor.h"

class Renderer;

// One scene: the nodes, lights and cameras of one VRML file or packed scene file with their
// animation. It is filled by the VRML builder or read from a packed scene file, then prepared
// (routes, parents, shared meshes, key tables, bounds, bones, displays); its owner starts its
// time sensors once and, every frame, gives it the time and draws it with a placement matrix.
//
// Lookups by name compare exactly, the first match wins, and a miss is fatal (the result is
// then an empty reference, which callers check). Linking by name (parents, shared meshes) takes
// the last match.
class MeshContainer : public Object, public RouteTargets {
public:
    explicit MeshContainer(Renderer* renderer, const String& name = String("none"));
    ~MeshContainer() override;
    MeshContainer(const MeshContainer&) = delete;
    MeshContainer& operator=(const MeshContainer&) = delete;

    // ---- building

    void setName(const String& value) { name = value; }
    String getName() const { return name; }
    Renderer* getRenderer() const { return renderer; }
    // Wraps the mesh (may be empty) in a new node; returns the node's index.
    int addMesh(const Ref<Mesh>& mesh, const String& nodeName, const String& parentName);
    int addOneMesh(const Ref<OneMesh>& node, const String& parentName);
    int addOneLight(const Ref<OneLight>& light, const String& parentName);
    int addOneCamera(const Ref<OneCamera>& camera);
    int addPositionInterpolator(const Ref<PositionInterpolator>& interpolator);
    int addOrientationInterpolator(const Ref<OrientationInterpolator>& interpolator);
    // Also takes the interpolator's current key table into the scene's table list.
    int addCoordinateInterpolator(const Ref<CoordinateInterpolator>& interpolator);
    int addTimeSensor(const Ref<TimeSensor>& sensor);
    int addRoute(const String& fromNode, const String& toNode, const String& fromField, const String& toField);

    // Links and sets up everything; running it again gives the same result and builds the
    // displays again.
    void prepare();
    void resolveRoute(const Ref<Route>& route);
    void shareKeyTables();
    void relinkKeyTables();
    void computeBoundingBox(const Matrix& m);
    void setupBones();

    // ---- access (indices are not checked, except by getOneCamera)

    int getOneMeshCount() const { return nodes.getCount(); }
    Ref<OneMesh> getOneMesh(int index) const { return nodes[index]; }
    Ref<Mesh> getMesh(int index) const { return nodes[index]->getMesh(); }
    int getOneLightCount() const { return lights.getCount(); }
    Ref<OneLight> getOneLight(int index) const { return lights[index]; }
    int getOneCameraCount() const { return cameras.getCount(); }
    // Empty for an index outside the camera list.
    Ref<OneCamera> getOneCamera(int index) const;
    int getPositionInterpolatorCount() const { return positionInterpolators.getCount(); }
    Ref<PositionInterpolator> getPositionInterpolator(int index) const { return positionInterpolators[index]; }
    int getOrientationInterpolatorCount() const { return orientationInterpolators.getCount(); }
    Ref<OrientationInterpolator> getOrientationInterpolator(int index) const { return orientationInterpolators[index]; }
    int getCoordinateInterpolatorCount() const { return coordinateInterpolators.getCount(); }
    Ref<CoordinateInterpolator> getCoordinateInterpolator(int index) const { return coordinateInterpolators[index]; }
    int getTimeSensorCount() const { return timeSensors.getCount(); }
    Ref<TimeSensor> getTimeSensor(int index) const { return timeSensors[index]; }
    int getRouteCount() const { return routes.getCount(); }
    Ref<Route> getRoute(int index) const { return routes[index]; }
    String getNodeParentName(int index) const { return nodeParentNames[index]; }
    String getLightParentName(int index) const { return lightParentNames[index]; }
    int getKeyTableCount() const { return keyTables.getCount(); }
    // May be empty once equal tables are shared.
    Ref<CoordinateKeyTable> getKeyTable(int index) const { return keyTables[index]; }
    int getKeyTableIndex(int interpolator) const { return keyTableIndex[interpolator]; }
    char getDrawFlag(int index) const { return drawFlags[index]; }
    void setDrawFlag(int index, char value) { drawFlags[index] = value; }
    BoundingBox* getBoundingBox() { return &boundingBox; }

    Ref<OneMesh> getOneMeshByName(const String& nodeName) const;
    Ref<Mesh> getMeshByName(const String& nodeName) const;
    Ref<OneLight> getOneLightByName(const String& lightName) const;
    Ref<OneCamera> getOneCameraByName(const String& cameraName) const;

    // ---- animation, drawing and shadows

    void startTimeSensors(double time);
    // Stores the time in every sensor and moves the animated vertices (coordinate animation,
    // skinning); transforms, lights and cameras pull their values when read.
    void setTime(double time);
    void setLoop(bool loop);
    // Every light's on flag, each sent to its renderer light at once.
    void setLightsOn(bool on);
    // Sends every light placed by world x the renderer's object pre-transform.
    void placeLights(const Matrix& world);
    // Places the lights, then draws every node with faces that is not a bone at node world x
    // world, honouring draw flags and callbacks; registers shadow casters while shadows are on.
    // The caller's object transform is put back afterwards.
    void render(Matrix world);
    void setShadow(const Vector3& lightPosition, float extrusionLength, bool on);
    // Both store the negation of the argument: true switches shadow casting off.
    void setShadowOff(bool value);
    void setShadowOn(bool value) { setShadowOff(value); }
    bool isShadowOn() const { return shadow; }
    void generateShadowData();

    // ---- the packed scene file

    // Shares equal key tables first, so that each is written once.
    void serialize(wFile& file) override;
    // Replaces the content by the file's. A file that cannot be right is refused with the fatal
    // "MeshContainer::import - corrupt file:" and the name, and leaves the scene empty.
    void import(wFile& file) override;
    // The same, naming the file in the report; false when the file was refused.
    bool importFile(wFile& file, const String& fileName);

    // ---- RouteTargets

    int getCameraCount() const override { return cameras.getCount(); }
    String getCameraName(int index) const override;
    int getNodeCount() const override { return nodes.getCount(); }
    String getNodeName(int index) const override;
    String getNodeCoordName(int index) const override;
    int getLightCount() const override { return lights.getCount(); }
    String getLightName(int index) const override;
    int getLightKind(int index) const override;
    void linkPosition(RouteTarget target, int index, RouteField field, PositionInterpolator* source) override;
    void linkOrientation(RouteTarget target, int index, RouteField field, OrientationInterpolator* source) override;
    void linkCoordinate(int nodeIndex, CoordinateInterpolator* source) override;

private:
    friend class SceneFileReader;

    void clearContent();
    void linkParents();
    void linkLights();
    void shareMeshes();
    bool reaches(OneMesh* from, OneMesh* target) const;
    void buildDisplays();

    Array<Ref<OneMesh>> nodes;
    Array<Ref<OneLight>> lights;
    Array<Ref<OneCamera>> cameras;
    Array<Ref<PositionInterpolator>> positionInterpolators;
    Array<Ref<OrientationInterpolator>> orientationInterpolators;
    Array<Ref<CoordinateInterpolator>> coordinateInterpolators;
    Array<Ref<TimeSensor>> timeSensors;
    Array<Ref<Route>> routes;
    Array<String> nodeParentNames;
    Array<String> lightParentNames;
    Array<char> drawFlags;
    Renderer* renderer;
    String name;
    Array<Ref<CoordinateKeyTable>> keyTables;
    Array<int> keyTableIndex;
    BoundingBox boundingBox;
    bool shadow = false;
    Vector3 shadowLight;
    float shadowExtrusionLength = 0;
};
