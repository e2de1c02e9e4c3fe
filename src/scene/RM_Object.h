#pragma once

#include "core/Ref.h"
#include "core/String.h"

class Renderer;
class MeshContainer;

// The scene manager. Every call loads and prepares the scene anew, so each caller owns a scene
// of its own to animate, light and decorate. The packed scene file is read in preference to the
// VRML file; after a VRML import the configuration may ask for the packed file to be written
// (generateQLN, with shadow data for ConvQLNWithShadowInformation) and read back (checkQLN);
// vrmlEveryTime imports the VRML file even when a packed file exists. An import that met a fatal
// report is not packed, and its old packed file is removed, so that no later run plays it.
class RM_Object {
public:
    RM_Object() = default;
    RM_Object(const RM_Object&) = delete;
    RM_Object& operator=(const RM_Object&) = delete;
    virtual ~RM_Object() = default;

    // Set by every mode constructor; every scene made is given this renderer.
    void setRenderer(Renderer* value) { renderer = value; }
    Renderer* getRenderer() const { return renderer; }

    // The scene of that name, lower-cased. Empty after the fatal "Object not found" report when
    // the scene exists in neither form, and empty without a report when only the packed file
    // exists but vrmlEveryTime asks for the VRML file. A packed file that is refused as corrupt
    // gives an empty scene.
    Ref<MeshContainer> getObject(String name);
    Ref<MeshContainer> loadObjectIntern(const String& name);

private:
    Renderer* renderer = nullptr;
};

// The program's scene manager.
extern RM_Object rmObject;
