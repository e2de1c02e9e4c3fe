/*
 * Keeps a scene's nodes, lights, cameras, interpolators, sensors and routes in lists, links them
 * by name, and then animates and draws them. The add functions store elements together with the
 * names of their parents; prepare turns the names into links, shares equal data and sets up bones
 * and displays, so it has to run after the adding and before the drawing. From then on setTime
 * moves sensors, vertices and skins, and render draws the nodes where their world matrices put
 * them. Lists that run in parallel are tied together by index alone.
 */
#include "scene/MeshContainer.h"

#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/diagnostics.h"
#include "render/Renderer.h"
#include "render/StencilShadow.h"

namespace {

// The index returned is the new last position; it stays right as long as nothing is removed from
// the list.
template <class T>
int appendRef(Array<Ref<T>>& list, const Ref<T>& element)
{
    *list.append() = element;
    return list.getCount() - 1;
}

bool hasFaces(const Ref<Mesh>& mesh) { return mesh && mesh->getNumFaces() > 0; }

// A node with the source "noSource" holds a mesh of its own; another source is the mesh name that
// shareMeshes looks for.
bool isOwnMesh(OneMesh& node) { return node.getSource() == "noSource"; }

// The nodes of each name, in list order: linking by name looks there instead of comparing every
// name with every other.
std::unordered_map<std::string, std::vector<int>> nodesByName(const Array<Ref<OneMesh>>& nodes)
{
    std::unordered_map<std::string, std::vector<int>> index;
    for (int k = 0; k < nodes.getCount(); ++k) index[nodes[k]->getName().getText()].push_back(k);
    return index;
}

} // namespace

MeshContainer::MeshContainer(Renderer* renderer, const String& name) : renderer(renderer), name(name) {}

MeshContainer::~MeshContainer() = default;

// ---- building ----------------------------------------------------------------------------

int MeshContainer::addMesh(const Ref<Mesh>& mesh, const String& nodeName, const String& parentName)
{
    return addOneMesh(Ref<OneMesh>(new OneMesh(mesh, nodeName)), parentName);
}

// The parent name, the draw flag and the node share one index, and linkParents and render rely on
// that. Whatever inserts or removes a node has to change all three lists alike.
int MeshContainer::addOneMesh(const Ref<OneMesh>& node, const String& parentName)
{
    *nodeParentNames.append() = parentName;
    *drawFlags.append() = 1;
    return appendRef(nodes, node);
}

int MeshContainer::addOneLight(const Ref<OneLight>& light, const String& parentName)
{
    *lightParentNames.append() = parentName;
    return appendRef(lights, light);
}

int MeshContainer::addOneCamera(const Ref<OneCamera>& camera) { return appendRef(cameras, camera); }

int MeshContainer::addPositionInterpolator(const Ref<PositionInterpolator>& interpolator)
{
    return appendRef(positionInterpolators, interpolator);
}

int MeshContainer::addOrientationInterpolator(const Ref<OrientationInterpolator>& interpolator)
{
    return appendRef(orientationInterpolators, interpolator);
}

// Each interpolator gets an entry of its own, even when two already hold the same table. The entry
// refers to the table held at this moment: keys added to it later are seen, but a table swapped in
// afterwards is put back to this one by relinkKeyTables.
int MeshContainer::addCoordinateInterpolator(const Ref<CoordinateInterpolator>& interpolator)
{
    *keyTableIndex.append() = appendRef(keyTables, interpolator->getKeyTable());
    return appendRef(coordinateInterpolators, interpolator);
}

int MeshContainer::addTimeSensor(const Ref<TimeSensor>& sensor) { return appendRef(timeSensors, sensor); }

int MeshContainer::addRoute(const String& fromNode, const String& toNode, const String& fromField,
                            const String& toField)
{
    return appendRef(routes, Ref<Route>(new Route(fromNode, toNode, fromField, toField)));
}

// ---- preparing ---------------------------------------------------------------------------

void MeshContainer::prepare()
{
    // Routes go first, because setupBones and buildDisplays below read the coordinate links they
    // set.
    for (const Ref<Route>& route : routes) resolveRoute(route);
    // Parents have to be linked before the bounding box, which asks the nodes for their world
    // matrices.
    linkParents();
    linkLights();
    // A node that borrows its mesh must receive it before the box, the bones and the displays are
    // made, since those steps go through the nodes' meshes.
    shareMeshes();
    shareKeyTables();
    relinkKeyTables();
    computeBoundingBox(Matrix());
    // Bones come before the displays, as a skinned node needs dynamic buffers.
    setupBones();
    buildDisplays();
}

// The call below is qualified because the plain name would find this member instead of the free
// function. The container passes itself as the target, the role served by the name getters and
// link functions at the end of the file.
void MeshContainer::resolveRoute(const Ref<Route>& route)
{
    if (!route) return;
    RouteSources sources{timeSensors, positionInterpolators, orientationInterpolators, coordinateInterpolators};
    ::resolveRoute(*route, sources, *this);
}

bool MeshContainer::reaches(OneMesh* from, OneMesh* target) const
{
    // The links are kept free of cycles, so the walk ends at a root; the bound only guards it.
    int steps = 0;
    // The walk starts with the node itself, so a node reaches itself; linkParents relies on this
    // to refuse a node as its own parent.
    for (OneMesh* n = from; n && steps <= nodes.getCount(); n = n->getParent(), ++steps) {
        if (n == target) return true;
    }
    return false;
}

// The last node of the parent's name wins, except one that would close a cycle (the node
// itself, or a node whose parent chain already leads back to it): the match before it is taken.
// Un-DEF'd VRML Transforms all take the same name, so such candidates occur in ordinary files.
void MeshContainer::linkParents()
{
    std::unordered_map<std::string, std::vector<int>> byName = nodesByName(nodes);
    for (int j = 0; j < nodes.getCount(); ++j) {
        OneMesh* node = nodes[j].get();
        const String& parentName = nodeParentNames[j];
        bool matched = false;
        auto named = byName.find(parentName.getText());
        // Without a node of that name the parent is left as it was.
        if (named == byName.end()) continue;
        // Links set earlier in this loop already count. Say nodes 1, 3 and 5 are all named T and
        // node 3 asks for parent T: node 5 is tried first, and if its chain leads to node 3, node
        // 3 itself is refused next and node 1 is tried last.
        for (auto k = named->second.rbegin(); k != named->second.rend(); ++k) {
            OneMesh* candidate = nodes[*k].get();
            matched = true;
            if (reaches(candidate, node)) continue;
            node->setParent(candidate);
            matched = false;
            break;
        }
        // Still set only when the name was found but every candidate would have closed a cycle.
        if (matched) {
            debugLog(String("MeshContainer::prepare - parent would make a cycle, node left without parent:") +
                     node->getName());
            node->setParent(nullptr);
        }
    }
}

void MeshContainer::linkLights()
{
    std::unordered_map<std::string, std::vector<int>> byName = nodesByName(nodes);
    for (int j = 0; j < lights.getCount(); ++j) {
        OneLight* light = lights[j].get();
        light->setRenderer(renderer);
        auto named = byName.find(lightParentNames[j].getText());
        // The last node of the name wins, as for nodes. No cycle test is needed, because a light
        // is not in the node list and so cannot be a parent there.
        if (named != byName.end()) light->setParent(nodes[named->second.back()].get());
    }
}

// The last node whose mesh bears the source's name; the nodes of each mesh name are kept in a
// set that follows every mesh handed on, since a node that takes a mesh becomes a match too.
void MeshContainer::shareMeshes()
{
    std::unordered_map<std::string, std::set<int>> byMeshName;
    for (int k = 0; k < nodes.getCount(); ++k) {
        if (nodes[k]->getMesh()) byMeshName[nodes[k]->getMesh()->getName().getText()].insert(k);
    }
    for (int j = 0; j < nodes.getCount(); ++j) {
        auto named = byMeshName.find(nodes[j]->getSource().getText());
        // A name can stay in the map with an empty set once its last node has taken another mesh.
        if (named == byMeshName.end() || named->second.empty()) continue;
        Ref<Mesh> candidate = nodes[*named->second.rbegin()]->getMesh();
        // The erase has to precede the insert: when the old and the new mesh bear the same name,
        // the other order would drop this node from the set.
        if (Ref<Mesh> old = nodes[j]->getMesh()) byMeshName[old->getName().getText()].erase(j);
        nodes[j]->setMesh(candidate);
        byMeshName[candidate->getName().getText()].insert(j);
    }
}

void MeshContainer::shareKeyTables()
{
    int count = coordinateInterpolators.getCount();
    // Example: interpolators 0, 1 and 2 use entries 0, 1 and 2, and tables 0 and 2 are equal. The
    // indices become 0, 1, 0 and entry 2 is emptied. Entries are emptied rather than removed so
    // that the other indices stay valid.
    for (int i = 0; i < count; ++i) {
        int x = keyTableIndex[i];
        if (x < 0 || x >= keyTables.getCount() || !keyTables[x]) continue;
        Ref<CoordinateKeyTable> table = keyTables[x];
        for (int j = 0; j < count; ++j) {
            int y = keyTableIndex[j];
            if (y == x || y < 0 || y >= keyTables.getCount() || !keyTables[y]) continue;
            if (!table->equals(*keyTables[y])) continue;
            // Every user of the entry moves with it, or a second one would point at it emptied.
            for (int k = 0; k < count; ++k) {
                if (keyTableIndex[k] != y) continue;
                keyTableIndex[k] = x;
                coordinateInterpolators[k]->setKeyTable(table);
            }
            keyTables[y] = nullptr;
        }
    }
}

// Gives each interpolator the table its index names, which also covers indices that shared an
// entry before shareKeyTables ran and so were not touched by it.
void MeshContainer::relinkKeyTables()
{
    for (int j = 0; j < coordinateInterpolators.getCount(); ++j) {
        int x = keyTableIndex[j];
        if (x >= 0 && x < keyTables.getCount() && keyTables[x]) coordinateInterpolators[j]->setKeyTable(keyTables[x]);
    }
}

void MeshContainer::computeBoundingBox(const Matrix& m)
{
    Vector3 lo(10000, 10000, 10000);
    Vector3 hi(-10000, -10000, -10000);
    for (const Ref<OneMesh>& node : nodes) {
        Ref<Mesh> mesh = node->getMesh();
        if (!hasFaces(mesh)) continue;
        Matrix placement = node->getWorldMatrix();
        placement.multiply(m);
        // A mesh has a single box, so nodes that share a mesh overwrite it in turn; it has to be
        // merged into the total before the next node is handled.
        mesh->generateBoundingBox(placement);
        const BoundingBox& box = mesh->getBoundingBox();
        lo.set(std::fmin(lo.x, box.min.x), std::fmin(lo.y, box.min.y), std::fmin(lo.z, box.min.z));
        hi.set(std::fmax(hi.x, box.max.x), std::fmax(hi.y, box.max.y), std::fmax(hi.z, box.max.z));
    }
    // If no node has a mesh with faces, the start values remain: the minimum lies above the
    // maximum, the centre is the origin and the radius comes to about 17320.
    boundingBox.min = lo;
    boundingBox.max = hi;
    boundingBox.center = (lo + hi) * 0.5f;
    float radius = 0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number choose the upper or lower bound per axis: corner 5,
        // binary 101, is hi.x, lo.y, hi.z.
        Vector3 c((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        float d = (c - boundingBox.center).length();
        if (d > radius) radius = d;
    }
    boundingBox.radius = radius;
    // The first loop left placed boxes in the meshes. Those of nodes with their own mesh are made
    // again in the mesh's own space.
    for (const Ref<OneMesh>& node : nodes) {
        Ref<Mesh> mesh = node->getMesh();
        if (hasFaces(mesh) && isOwnMesh(*node)) mesh->generateBoundingBox(Matrix());
    }
}

void MeshContainer::setupBones()
{
    // Puts the scene into its pose at time 0 before the skin weights are generated.
    setTime(0);
    Array<OneMesh*> bones;
    for (const Ref<OneMesh>& node : nodes) {
        // The test ignores case and accepts the word anywhere in the name: LeftBone01 is a bone,
        // and so is Trombone.
        if (node->getName().toLower().find("bone") >= 0) *bones.append() = node.get();
    }
    // Without bones no node is marked as skinned. With even one, every node that is not a bone is.
    if (bones.getCount() == 0) return;
    for (OneMesh* bone : bones) bone->setBone(true);
    for (const Ref<OneMesh>& node : nodes) {
        if (node->isBone()) continue;
        node->setSkinned(true);
        Ref<Mesh> mesh = node->getMesh();
        if (!mesh) continue;
        // Nodes may share a mesh, and prepare may run again, so the list is emptied first to keep
        // bones from being entered twice.
        mesh->bones.clear();
        for (OneMesh* bone : bones) *mesh->bones.append() = bone;
        mesh->skinnedNode = node.get();
        mesh->generateSkinWeights();
    }
}

// Every mesh with faces is displayed by the node that owns it, with dynamic buffers when its
// vertices move every frame. A node whose source names no mesh keeps its own mesh; it gets a
// display as well, since drawing a mesh without one is an error in every frame.
void MeshContainer::buildDisplays()
{
    for (const Ref<OneMesh>& node : nodes) {
        Ref<Mesh> mesh = node->getMesh();
        // Owners go first, so that for a shared mesh the owner's links decide whether its buffers
        // are dynamic; the second loop skips meshes that have a display by then.
        if (!hasFaces(mesh) || !isOwnMesh(*node)) continue;
        mesh->createMeshDisplay(renderer, node->getCoordinateLink() || node->isSkinned());
    }
    for (const Ref<OneMesh>& node : nodes) {
        Ref<Mesh> mesh = node->getMesh();
        if (!hasFaces(mesh) || mesh->getDisplay()) continue;
        mesh->createMeshDisplay(renderer, node->getCoordinateLink() || node->isSkinned());
    }
}

// ---- access ------------------------------------------------------------------------------

Ref<OneCamera> MeshContainer::getOneCamera(int index) const
{
    // An index out of range gives an empty reference, without an error.
    if (index < 0 || index >= cameras.getCount()) return Ref<OneCamera>();
    return cameras[index];
}

// The first node of the name is returned, whereas linkParents and linkLights take the last: with
// two nodes named Box at 2 and 7, this finds 2 and a child is attached to 7.
Ref<OneMesh> MeshContainer::getOneMeshByName(const String& nodeName) const
{
    for (const Ref<OneMesh>& node : nodes) {
        if (node->getName() == nodeName) return node;
    }
    fatalError(String("MeshContainer::getOneMeshByName - mesh:") + nodeName + " not found");
    return Ref<OneMesh>();
}

// Searches by the name of the node, not of the mesh. The result is empty, without an error, when
// the node found has no mesh.
Ref<Mesh> MeshContainer::getMeshByName(const String& nodeName) const
{
    for (const Ref<OneMesh>& node : nodes) {
        if (node->getName() == nodeName) return node->getMesh();
    }
    fatalError(String("MeshContainer::getMeshByName - mesh:") + nodeName + " not found");
    return Ref<Mesh>();
}

Ref<OneLight> MeshContainer::getOneLightByName(const String& lightName) const
{
    for (const Ref<OneLight>& light : lights) {
        if (light->getName() == lightName) return light;
    }
    fatalError(String("MeshContainer::getOneLightByName - light:") + lightName + " not found");
    return Ref<OneLight>();
}

Ref<OneCamera> MeshContainer::getOneCameraByName(const String& cameraName) const
{
    for (const Ref<OneCamera>& camera : cameras) {
        if (camera->getName() == cameraName) return camera;
    }
    fatalError(String("MeshContainer::getOneCameraByName - camera:") + cameraName + " not found");
    return Ref<OneCamera>();
}

// ---- animation, drawing and shadows ------------------------------------------------------

void MeshContainer::startTimeSensors(double time)
{
    for (const Ref<TimeSensor>& sensor : timeSensors) sensor->start(time);
}

void MeshContainer::setTime(double time)
{
    // Sensors go first, since the fractions read below come from them.
    for (const Ref<TimeSensor>& sensor : timeSensors) sensor->setCurrentTime(time);
    for (const Ref<OneMesh>& node : nodes) {
        Ref<Mesh> mesh = node->getMesh();
        if (!hasFaces(mesh)) continue;
        if (CoordinateInterpolator* coordinates = node->getCoordinateLink()) {
            TimeSensor* sensor = coordinates->getTimeSensor();
            // An interpolator without a sensor is held at fraction 0.
            coordinates->setFraction(sensor ? sensor->getFraction() : 0.0f);
            mesh->setVerticesFromInterpolator(*coordinates);
        }
        // Skinning follows the vertex animation, so it runs after the new points are in the mesh.
        if (node->isSkinned()) mesh->updateSkin();
    }
}

void MeshContainer::setLoop(bool loop)
{
    for (const Ref<TimeSensor>& sensor : timeSensors) sensor->setLoop(loop);
}

void MeshContainer::setLightsOn(bool on)
{
    for (const Ref<OneLight>& light : lights) light->setOn(on);
}

void MeshContainer::placeLights(const Matrix& world)
{
    // The matrix holds this placement only while the lights are set again. It returns to identity
    // at the end, so nothing carries over to a light set outside this call.
    sceneLightMatrix = world;
    if (renderer) sceneLightMatrix.multiply(renderer->getObjectPreTransform());
    for (const Ref<OneLight>& light : lights) light->setAgain();
    sceneLightMatrix.setIdentity();
}

// The matrix is taken by value, so the transforms set in the loop cannot alter it even if the
// caller passed one that belongs to the renderer. The lights are placed even without a renderer.
void MeshContainer::render(Matrix world)
{
    placeLights(world);
    if (!renderer) return;
    // The caller's matrix without the pre-transform, which setObjectTransform adds again.
    Matrix saved = renderer->getCallerObjectTransform(0);
    bool casting = shadow && stencilShadow;
    for (int i = 0; i < nodes.getCount(); ++i) {
        OneMesh* node = nodes[i].get();
        Ref<Mesh> mesh = node->getMesh();
        // Bones are neither drawn nor do they cast a shadow; they only move the skin.
        if (!hasFaces(mesh) || node->isBone()) continue;
        Matrix placement = node->getWorldMatrix();
        placement.multiply(world);
        renderer->setObjectTransform(placement, 0);
        // The draw flag governs drawing alone: a node switched off still casts its shadow. A false
        // callPreRender skips the mesh, but callPostRender runs all the same.
        if (drawFlags[i]) {
            if (node->callPreRender()) mesh->renderMeshDisplay();
            node->callPostRender();
        }
        if (casting) stencilShadow->addCaster(mesh, shadowLight, shadowExtrusionLength);
    }
    // The loop has overwritten the object transform, so the caller's is put back.
    renderer->setObjectTransform(saved, 0);
}

// Only stores the values; they take effect in the next render, and only if a stencil shadow object
// is set as well.
void MeshContainer::setShadow(const Vector3& lightPosition, float extrusionLength, bool on)
{
    shadowLight = lightPosition;
    shadowExtrusionLength = extrusionLength;
    shadow = on;
}

// The flag is inverted: false switches shadows on again with the light position and length last
// given to setShadow.
void MeshContainer::setShadowOff(bool value) { shadow = !value; }

void MeshContainer::generateShadowData()
{
    for (const Ref<OneMesh>& node : nodes) {
        Ref<Mesh> mesh = node->getMesh();
        if (hasFaces(mesh)) mesh->generateShadowData();
    }
}

// ---- RouteTargets ------------------------------------------------------------------------

String MeshContainer::getCameraName(int index) const { return cameras[index]->getName(); }

// The index is not checked in these getters, nor in the link functions below, so it must come from
// the matching list.
String MeshContainer::getNodeName(int index) const { return nodes[index]->getName(); }

String MeshContainer::getNodeCoordName(int index) const { return nodes[index]->getCoord(); }

String MeshContainer::getLightName(int index) const { return lights[index]->getName(); }

int MeshContainer::getLightKind(int index) const { return lights[index]->getKind(); }

void MeshContainer::linkPosition(RouteTarget target, int index, RouteField field, PositionInterpolator* source)
{
    switch (target) {
    case RouteTarget::camera:
        // A camera takes the source as its position whatever the field says.
        cameras[index]->setPositionLink(source);
        break;
    case RouteTarget::node:
        if (field == RouteField::scale) {
            nodes[index]->setScaleLink(source);
        } else {
            // Every field other than scale counts as the translation.
            nodes[index]->setTranslationLink(source);
        }
        break;
    case RouteTarget::light: {
        OneLight* light = lights[index].get();
        // The kind picks the class for the casts, which are not checked at run time. Every kind
        // but pointKind must therefore be a DirectionalLight or derive from it. A location for a
        // light that is neither point nor spot is dropped.
        int kind = light->getKind();
        if (field == RouteField::color) {
            if (kind == OneLight::pointKind) static_cast<PointLight*>(light)->setColorLink(source);
            else static_cast<DirectionalLight*>(light)->setColorLink(source);
        } else if (kind == OneLight::pointKind) {
            static_cast<PointLight*>(light)->setLocationLink(source);
        } else if (kind == OneLight::spotKind) {
            static_cast<SpotLight*>(light)->setLocationLink(source);
        }
        break;
    }
    }
}

void MeshContainer::linkOrientation(RouteTarget target, int index, RouteField field, OrientationInterpolator* source)
{
    switch (target) {
    case RouteTarget::camera:
        cameras[index]->setOrientationLink(source);
        break;
    case RouteTarget::node:
        if (field == RouteField::scaleOrientation) {
            nodes[index]->setScaleOrientationLink(source);
        } else {
            nodes[index]->setRotationLink(source);
        }
        break;
    case RouteTarget::light: {
        OneLight* light = lights[index].get();
        // A point light has no rotation link, so a route to it is ignored here.
        if (light->getKind() != OneLight::pointKind) static_cast<DirectionalLight*>(light)->setRotationLink(source);
        break;
    }
    }
}

void MeshContainer::linkCoordinate(int nodeIndex, CoordinateInterpolator* source)
{
    // This link also makes buildDisplays choose dynamic buffers, so it has to be set before the
    // displays are made.
    nodes[nodeIndex]->setCoordinateLink(source);
}
