#pragma once

#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "render/Mesh.h"

class PositionInterpolator;
class OrientationInterpolator;
class CoordinateInterpolator;
class OneMesh;

// Called by MeshContainer::render with the node and the values given with the function: the
// pre-render callback just before the node's mesh would be drawn (the mesh is drawn only when
// it returns true; it may draw by itself and return false), the post-render callback after it.
using PreRenderCallback = bool (*)(OneMesh* node, void* object, int value);
using PostRenderCallback = void (*)(OneMesh* node, void* object, int value);

// One node of a scene: a named transform (translation, rotation, scale along a scale
// orientation), an optional mesh of its own or shared with other nodes, links to the
// interpolators that animate it, a parent whose world matrix it inherits, and the callbacks
// through which the scene's owner takes part in drawing it. The animated getters pull their
// values from the linked interpolators at every read; nothing is cached between reads.
class OneMesh : public Object, public SkinNode {
public:
    OneMesh();
    OneMesh(const Ref<Mesh>& mesh, const String& name);

    String getName() const { return name; }
    void setName(const String& value) { name = value; }
    // The name of the mesh this node shares; "noSource" for a node with its own mesh or none.
    String getSource() const { return source; }
    void setSource(const String& value) { source = value; }
    // The name under which routes address the node's vertex animation; "noCoord" without one.
    String getCoord() const { return coord; }
    void setCoord(const String& value) { coord = value; }

    void setMesh(const Ref<Mesh>& value) { mesh = value; }
    // The node's own reference to its mesh (empty for a node without geometry).
    Ref<Mesh>* getMeshRef() { return &mesh; }
    Ref<Mesh> getMesh() const { return mesh; }

    void setTranslation(const Vector3& value) { translation = value; }
    void setRotation(const Vector4& value) { rotation = value; }
    void setScale(const Vector3& value) { scale = value; }
    void setScaleOrientation(const Vector4& value) { scaleOrientation = value; }
    // The current values: a linked interpolator's value is stored first. An animated scale is
    // multiplied by (10, 10, -10), undoing the scene-space conversion the VRML builder applies
    // to every position interpolator.
    Vector3 getTranslation();
    Vector4 getRotation();
    Vector3 getScale();
    Vector4 getScaleOrientation();

    // worldMatrix = inverse(SO) x S x SO x R with the translation row, times the parent's world
    // matrix (computed anew up to the root, for every node on the way). A parent chain may be of
    // any depth; one that closes a cycle (linked by hand) is cut where it closes, with a log line.
    void computeWorldMatrix();
    Matrix getWorldMatrix();

    void setSphere(bool value) { sphere = value; }
    bool isSphere() const { return sphere; }
    void setRadius(float value) { radius = value; }
    float getRadius() const { return radius; }
    bool isSkinned() const { return skinned; }
    void setSkinned(bool value) { skinned = value; }
    bool isBone() const { return bone; }
    void setBone(bool value) { bone = value; }

    OneMesh* getParent() const { return parent; }
    void setParent(OneMesh* node) { parent = node; }

    // The links routes make (MeshContainer::resolveRoute).
    void setTranslationLink(PositionInterpolator* link) { translationLink = link; }
    void setRotationLink(OrientationInterpolator* link) { rotationLink = link; }
    void setScaleLink(PositionInterpolator* link) { scaleLink = link; }
    void setScaleOrientationLink(OrientationInterpolator* link) { scaleOrientationLink = link; }
    void setCoordinateLink(CoordinateInterpolator* link) { coordinateLink = link; }
    PositionInterpolator* getTranslationLink() const { return translationLink; }
    OrientationInterpolator* getRotationLink() const { return rotationLink; }
    PositionInterpolator* getScaleLink() const { return scaleLink; }
    OrientationInterpolator* getScaleOrientationLink() const { return scaleOrientationLink; }
    CoordinateInterpolator* getCoordinateLink() const { return coordinateLink; }

    // A null function removes the callback.
    void setPreRenderCallback(PreRenderCallback function, int value, void* object);
    void setPostRenderCallback(PostRenderCallback function, int value, void* object);
    // Calls the pre-render callback; true (draw the mesh) without one.
    bool callPreRender();
    void callPostRender();
    bool hasPreRenderCallback() const { return preRender != nullptr; }
    bool hasPostRenderCallback() const { return postRender != nullptr; }

    // Record: name, source, coord, worldMatrix, rotation, translation, scale, scaleOrientation,
    // a mesh tag (0 none, 1 own mesh record follows, 2 shared), sphere, radius, skinned, bone.
    void serialize(wFile& file) override;
    // The same record; a node with a source writes its mesh as well when meshRecord is set,
    // for a mesh that reading back would not find again by the source's name.
    void serialize(wFile& file, bool meshRecord);
    void import(wFile& file) override;

    // The skinning view of the node.
    Matrix getSkinWorldMatrix() override { return getWorldMatrix(); }
    Mesh* getSkinMesh() override { return mesh.get(); }

private:
    Matrix localMatrix();

    Ref<Mesh> mesh;
    String name;
    String source;
    String coord;
    Matrix worldMatrix;
    Vector4 rotation{1, 0, 0, 0};
    Vector3 translation;
    Vector3 scale;
    Vector4 scaleOrientation{1, 0, 0, 0};
    PositionInterpolator* translationLink = nullptr;
    OrientationInterpolator* rotationLink = nullptr;
    PositionInterpolator* scaleLink = nullptr;
    OrientationInterpolator* scaleOrientationLink = nullptr;
    CoordinateInterpolator* coordinateLink = nullptr;
    OneMesh* parent = nullptr;
    bool sphere = false;
    float radius = 0;
    bool skinned = false;
    bool bone = false;
    PreRenderCallback preRender = nullptr;
    void* preRenderObject = nullptr;
    int preRenderValue = 0;
    PostRenderCallback postRender = nullptr;
    void* postRenderObject = nullptr;
    int postRenderValue = 0;
    bool depthLogged = false;
};
