// The node, field and array readers of VrmlImport: the VRML 97 subset the program accepts.

#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/diagnostics.h"
#include "scene/VrmlImport.h"

// ---- Nodes -------------------------------------------------------------------------------

void VrmlImport::readTransform()
{
    // The token before the keyword becomes the section's name: "DEF Arm Transform {" is stored as
    // "Arm". The keyword test must come before openNode, which would otherwise append a section
    // for whatever token was offered. When openNode refuses, nothing was opened, so closeNode must
    // not run either.
    if (lastToken != "Transform" || !openNode(previousToken, "Transform")) return;
    readNodeBody(&VrmlImport::offerTransform);
    closeNode();
}

// A token runs through the whole list of readers. One that matches has moved lastToken on by the
// time the next reader looks: after "translation 1 2 3" the rest compare their names with "3". A
// token that matches nothing leaves no section behind.
void VrmlImport::offerTransform()
{
    readVector("translation");
    readQuaternion("rotation");
    readVector("scale");
    readQuaternion("scaleOrientation");
    readChildren();
    readRoute();
}

void VrmlImport::readSwitch()
{
    if (lastToken != "Switch" || !openNode(previousToken, "Switch")) return;
    readNodeBody(&VrmlImport::offerSwitch);
    closeNode();
}

// The number after whichChoice is kept in the tree, but the scene builder takes nothing from a
// Switch except its ROUTE sections.
void VrmlImport::offerSwitch()
{
    readInt("whichChoice");
    readChoice();
    readRoute();
}

// The list becomes a section of type Children inside the Transform, so the builder meets it in its
// place among the placement fields.
void VrmlImport::readChildren()
{
    if (lastToken != "children" || !openNode("children", "Children")) return;
    nextToken();
    if (lastToken != "[") {
        // A single child written without brackets.
        if (!atEnd()) offerChild();
    } else {
        // A recognised child is consumed up to its closing brace within offerChild, so the
        // brackets of its own arrays are not taken for the end of this list.
        for (;;) {
            nextToken();
            // At the end of the text nextToken no longer changes lastToken, so without the atEnd
            // test an unclosed list would loop forever.
            if (atEnd() || lastToken == "]") break;
            offerChild();
        }
    }
    closeNode();
}

// Unlike readChildren, this does not look for the opening bracket: "[" is offered like any other
// token, matches no reader and is passed over.
void VrmlImport::readChoice()
{
    if (lastToken != "choice" || !openNode("choice", "Choice")) return;
    for (;;) {
        nextToken();
        if (atEnd() || lastToken == "]") break;
        offerChild();
    }
    closeNode();
}

void VrmlImport::readShape()
{
    // The section is named "shape" whatever stands before the keyword, so a DEF name of a Shape
    // does not reach the tree.
    if (lastToken != "Shape" || !openNode("shape", "Shape")) return;
    readNodeBody(&VrmlImport::offerShape);
    closeNode();
}

// The field words "appearance" and "geometry" match nothing here themselves, but they remain in
// previousToken. That is how "geometry IndexedFaceSet {" gets the name "geometry" and how
// readGeometryUse tells which field a USE belongs to.
void VrmlImport::offerShape()
{
    readAppearance();
    readSphere();
    readIndexedFaceSet();
    readGeometryUse();
}

void VrmlImport::readAppearance()
{
    if (lastToken != "Appearance" || !openNode(previousToken, "Appearance")) return;
    readNodeBody(&VrmlImport::offerAppearance);
    closeNode();
}

// "material Material { ... }" and "material USE Red" both end as a section of type Material, so
// the builder has one case to handle.
void VrmlImport::offerAppearance()
{
    readMaterial();
    readMaterialUse();
    readImageTexture();
    readTextureTransform();
}

void VrmlImport::readMaterial()
{
    if (lastToken != "Material" || !openNode(previousToken, "Material")) return;
    readNodeBody(&VrmlImport::offerMaterial);
    closeNode();
}

void VrmlImport::offerMaterial()
{
    readVector("diffuseColor");
    readFloat("ambientIntensity");
    readVector("specularColor");
    readFloat("shininess");
    readFloat("transparency");
    readVector("emissiveColor");
}

void VrmlImport::readImageTexture()
{
    if (lastToken != "ImageTexture" || !openNode(previousToken, "ImageTexture")) return;
    readNodeBody(&VrmlImport::offerImageTexture);
    closeNode();
}

void VrmlImport::offerImageTexture() { readString("url"); }

void VrmlImport::readTextureTransform()
{
    if (lastToken != "TextureTransform" || !openNode(previousToken, "TextureTransform")) return;
    readNodeBody(&VrmlImport::offerTextureTransform);
    closeNode();
}

// Transform has fields of the same names but other lengths: here rotation is one number and scale
// two. Field readers go by name alone, so the list offered must be the one of the node being read.
void VrmlImport::offerTextureTransform()
{
    readFloat("rotation");
    readVector2("scale");
    readVector2("translation");
}

void VrmlImport::readIndexedFaceSet()
{
    if (lastToken != "IndexedFaceSet" || !openNode(previousToken, "IndexedFaceSet")) return;
    readNodeBody(&VrmlImport::offerIndexedFaceSet);
    closeNode();
}

// readArrayColor must not join this list. In "color Color { color [ ... ] }" the first "color" is
// a field whose value is a node; only the one inside the Color node starts an array, and
// offerColor handles that.
void VrmlImport::offerIndexedFaceSet()
{
    readBool("ccw");
    readBool("solid");
    readBool("colorPerVertex");
    readBool("normalPerVertex");
    readCoordUse();
    readTexCoordUse();
    readColor();
    readCoordinate();
    readTextureCoordinate();
    readNormal();
    readArrayCoordIndex();
    readArrayTexCoordIndex();
    readArrayColorIndex();
    readArrayNormalIndex();
}

void VrmlImport::readSphere()
{
    // A Sphere with a DEF name of its own is not recognised.
    if (lastToken != "Sphere" || previousToken != "geometry" || !openNode("geometry", "Sphere")) return;
    readNodeBody(&VrmlImport::offerSphere);
    closeNode();
}

void VrmlImport::offerSphere() { readFloat("radius"); }

void VrmlImport::readCoordinate()
{
    if (lastToken != "Coordinate" || !openNode(previousToken, "Coordinate")) return;
    readNodeBody(&VrmlImport::offerCoordinate);
    closeNode();
}

void VrmlImport::offerCoordinate() { readArrayPoint(3); }

void VrmlImport::readTextureCoordinate()
{
    if (lastToken != "TextureCoordinate" || !openNode(previousToken, "TextureCoordinate")) return;
    readNodeBody(&VrmlImport::offerTextureCoordinate);
    closeNode();
}

// The numbers of "point" are taken in pairs here: "0 0 1 1" makes two texture points, whereas a
// Coordinate takes three numbers for each point.
void VrmlImport::offerTextureCoordinate() { readArrayPoint(2); }

void VrmlImport::readNormal()
{
    if (lastToken != "Normal" || !openNode(previousToken, "Normal")) return;
    readNodeBody(&VrmlImport::offerNormal);
    closeNode();
}

void VrmlImport::offerNormal() { readArrayVector(); }

void VrmlImport::readColor()
{
    if (lastToken != "Color" || !openNode(previousToken, "Color")) return;
    readNodeBody(&VrmlImport::offerColor);
    closeNode();
}

void VrmlImport::offerColor() { readArrayColor(); }

void VrmlImport::readViewpoint()
{
    if (lastToken != "Viewpoint" || !openNode(previousToken, "Viewpoint")) return;
    readNodeBody(&VrmlImport::offerViewpoint);
    closeNode();
}

void VrmlImport::offerViewpoint()
{
    readVector("position");
    readQuaternion("orientation");
    readFloat("fieldOfView");
    readString("description");
}

void VrmlImport::readTimeSensor()
{
    if (lastToken != "TimeSensor" || !openNode(previousToken, "TimeSensor")) return;
    readNodeBody(&VrmlImport::offerTimeSensor);
    closeNode();
}

void VrmlImport::offerTimeSensor()
{
    readBool("loop");
    readFloat("cycleInterval");
}

// One reader serves the interpolator types, which differ in the width of their key values: four
// numbers for OrientationInterpolator, three for the others. The caller passes the keyword to test
// for.
void VrmlImport::readInterpolator(const char* type)
{
    if (lastToken != type || !openNode(previousToken, type)) return;
    // This has to be decided before readNodeBody, which moves lastToken on to the tokens of the
    // body.
    bool rotations = lastToken == "OrientationInterpolator";
    readNodeBody(rotations ? &VrmlImport::offerOrientationKeys : &VrmlImport::offerPositionKeys);
    closeNode();
}

void VrmlImport::offerPositionKeys()
{
    readArrayKey();
    readArrayKeyValue(false);
}

void VrmlImport::offerOrientationKeys()
{
    readArrayKey();
    readArrayKeyValue(true);
}

void VrmlImport::readPointLight()
{
    if (lastToken != "PointLight" || !openNode(previousToken, "PointLight")) return;
    readNodeBody(&VrmlImport::offerPointLight);
    closeNode();
}

void VrmlImport::offerPointLight()
{
    readFloat("intensity");
    readVector("color");
    readVector("location");
    readBool("on");
    readFloat("radius");
    readVector("attenuation");
}

void VrmlImport::readSpotLight()
{
    if (lastToken != "SpotLight" || !openNode(previousToken, "SpotLight")) return;
    readNodeBody(&VrmlImport::offerSpotLight);
    closeNode();
}

void VrmlImport::offerSpotLight()
{
    readFloat("intensity");
    readVector("color");
    readVector("location");
    readVector("direction");
    readFloat("cutOffAngle");
    readFloat("beamWidth");
    readBool("on");
    readFloat("radius");
    readVector("attenuation");
}

void VrmlImport::readDirectionalLight()
{
    if (lastToken != "DirectionalLight" || !openNode(previousToken, "DirectionalLight")) return;
    readNodeBody(&VrmlImport::offerDirectionalLight);
    closeNode();
}

void VrmlImport::offerDirectionalLight()
{
    readFloat("intensity");
    readVector("color");
    readVector("direction");
    readBool("on");
}

// "ROUTE Clock.fraction_changed TO Path.set_fraction" becomes a ROUTE section holding two strings,
// each still node and field in one word. buildRoute splits them later.
void VrmlImport::readRoute()
{
    if (lastToken != "ROUTE") return;
    // nextToken returns a reference to the token just read, which the following calls overwrite,
    // so the text is copied.
    String from = nextToken();
    nextToken();
    if (lastToken != "TO") fatalError("VrmlImport::readRoute - buggin (no to in the middle)");
    String to = nextToken();
    auto* list = new VrmlSectionList;
    VrmlSection* s = currentList->append();
    s->name = "ROUTE";
    s->typeName = "ROUTE";
    s->setNode(list);
    // The section just appended is the last of the current list. It counts as closed at once,
    // because no node body follows.
    indexNode(currentList->getCount() - 1, true);
    // buildRoute finds the two ends by position, not by name: From must stay at index 0 and To at
    // index 1.
    VrmlSection* f = list->append();
    f->name = "From";
    f->typeName = "String";
    f->setString(from);
    VrmlSection* t = list->append();
    t->name = "To";
    t->typeName = "String";
    t->setString(to);
}

// ---- References --------------------------------------------------------------------------

void VrmlImport::readCoordUse() { readNodeUse("coord", "Coordinate"); }

void VrmlImport::readTexCoordUse() { readNodeUse("texCoord", "TextureCoordinate"); }

void VrmlImport::readMaterialUse() { readNodeUse("material", "Material"); }

// Turns "coord USE Points" into a section that shares the list of the node defined earlier. It
// carries that node's name and the type of the field, so the builder can treat it like a node
// written out in place.
void VrmlImport::readNodeUse(const char* field, const char* typeName)
{
    if (lastToken != "USE" || previousToken != field) return;
    String used = nextToken();
    // Only a finished node of the type the field takes is shared; anything else would make the
    // tree refer to itself or hand the builder a node of the wrong kind.
    VrmlSectionList* list = getSectionByName(used, typeName);
    // With no such node the reference adds no section, and the node around it is read on as if the
    // field were absent.
    if (!list) return;
    VrmlSection* s = currentList->append();
    s->name = used;
    s->typeName = typeName;
    s->setReference(list);
    indexNode(currentList->getCount() - 1, true);
}

// Here the name is stored as plain text and not looked up, so it may also refer to geometry that
// stands later in the text. The builder hands it on with setSource.
void VrmlImport::readGeometryUse()
{
    if (lastToken != "USE" || previousToken != "geometry") return;
    String used = nextToken();
    VrmlSection* s = currentList->append();
    s->name = "geometry";
    s->typeName = "USE";
    s->setString(used);
}

// ---- Fields ------------------------------------------------------------------------------

void VrmlImport::readVector(const char* field)
{
    if (lastToken != field) return;
    // Each number is read in a statement of its own. As arguments of one call the reads could
    // happen in any order, and x, y and z could be swapped.
    float x = nextFloat();
    float y = nextFloat();
    float z = nextFloat();
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Vector";
    s->setVector(Vector3(x, y, z));
}

// Stored as a three-component vector with z at 0, so two-component fields need no kind of their
// own.
void VrmlImport::readVector2(const char* field)
{
    if (lastToken != field) return;
    float x = nextFloat();
    float y = nextFloat();
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Vector";
    s->setVector(Vector3(x, y, 0));
}

// A VRML rotation is an axis followed by an angle in radians, so "0 1 0 1.57" is a quarter turn
// about y. The four numbers are kept in that order.
void VrmlImport::readQuaternion(const char* field)
{
    if (lastToken != field) return;
    float x = nextFloat();
    float y = nextFloat();
    float z = nextFloat();
    float w = nextFloat();
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Quaternion";
    s->setQuaternion(Vector4(x, y, z, w));
}

void VrmlImport::readFloat(const char* field)
{
    if (lastToken != field) return;
    float v = nextFloat();
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Float";
    s->setFloat(v);
}

void VrmlImport::readInt(const char* field)
{
    if (lastToken != field) return;
    int v = nextToken().getInt();
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Int";
    s->setInt(v);
}

void VrmlImport::readBool(const char* field)
{
    if (lastToken != field) return;
    bool v = nextToken().getBool();
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Bool";
    s->setBool(v);
}

void VrmlImport::readString(const char* field)
{
    if (lastToken != field) return;
    String v;
    // The text is read from position directly because a token would end at the first blank and a
    // '#' would start a comment. For url [ "a.png" "b.png" ] this yields a.png; the rest matches
    // no reader and is skipped.
    readQuotedString(v, &position);
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "String";
    s->setString(v);
}

// ---- Arrays ------------------------------------------------------------------------------

void VrmlImport::readArrayColor() { readArray("color", "VrmlImport::readArrayColor", VrmlSection::vectorKind, 3); }

void VrmlImport::readArrayPoint(int components)
{
    readArray("point", "VrmlImport::readArrayPoint", VrmlSection::vectorKind, components);
}

void VrmlImport::readArrayVector() { readArray("vector", "VrmlImport::readArrayVector", VrmlSection::vectorKind, 3); }

// The -1 that ends a face is stored as an element like any other index. The array is cut into
// faces only when the scene is built.
void VrmlImport::readArrayCoordIndex()
{
    readArray("coordIndex", "VrmlImport::readArrayCoordIndex", VrmlSection::intKind, 1);
}

void VrmlImport::readArrayTexCoordIndex()
{
    readArray("texCoordIndex", "VrmlImport::readArrayTexCoordIndex", VrmlSection::intKind, 1);
}

void VrmlImport::readArrayColorIndex()
{
    readArray("colorIndex", "VrmlImport::readArrayColorIndex", VrmlSection::intKind, 1);
}

void VrmlImport::readArrayNormalIndex()
{
    readArray("normalIndex", "VrmlImport::readArrayNormalIndex", VrmlSection::intKind, 1);
}

void VrmlImport::readArrayKey() { readArray("key", "VrmlImport::readArrayKey", VrmlSection::floatKind, 1); }

void VrmlImport::readArrayKeyValue(bool rotations)
{
    if (rotations) {
        readArray("keyValue", "VrmlImport::readArrayKeyValue", VrmlSection::quaternionKind, 4);
    } else {
        readArray("keyValue", "VrmlImport::readArrayKeyValue", VrmlSection::vectorKind, 3);
    }
}

// Shared by the array readers above. The elements go into a list of their own under one Array
// section named after the field; reader serves only the text of the error report.
void VrmlImport::readArray(const char* field, const char* reader, int32_t elementKind, int components)
{
    if (lastToken != field) return;
    nextToken();
    // Without the bracket the token just read is lost and the following ones are read as
    // elements all the same.
    if (lastToken != "[") fatalError(String(reader) + " - couldn't read array");
    auto* elements = new VrmlSectionList;
    VrmlSection* s = currentList->append();
    s->name = field;
    s->typeName = "Array";
    s->setArray(elements);
    for (;;) {
        // The next token has to be seen before it is known whether another element follows. As
        // readElement starts by reading a token itself, position is set back to the mark so that
        // the element's first number is not lost.
        int32_t mark = position;
        nextToken();
        if (atEnd() || lastToken == "]") break;
        // Commas are dropped between elements: "[0, 1, 2, -1]" gives the four integers 0, 1, 2 and
        // -1.
        if (lastToken == ",") continue;
        position = mark;
        readElement(*elements->append(), elementKind, components);
    }
}

// Consumes exactly the tokens of one element: one for an integer or a float, four for a rotation,
// and two or three for a vector depending on components.
void VrmlImport::readElement(VrmlSection& element, int32_t elementKind, int components)
{
    switch (elementKind) {
    case VrmlSection::intKind:
        element.setInt(nextToken().getInt());
        break;
    case VrmlSection::floatKind:
        element.setFloat(nextFloat());
        break;
    case VrmlSection::quaternionKind: {
        float x = nextFloat();
        float y = nextFloat();
        float z = nextFloat();
        float w = nextFloat();
        element.setQuaternion(Vector4(x, y, z, w));
        break;
    }
    default: {
        float x = nextFloat();
        float y = nextFloat();
        float z = components > 2 ? nextFloat() : 0.0f;
        element.setVector(Vector3(x, y, z));
        break;
    }
    }
}
