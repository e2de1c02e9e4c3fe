/*
 * Parses short VRML texts with VrmlImport and compares the resulting section tree with a compact
 * one-line dump, so that each expectation can stand beside its input as a string. The dump is
 * built by two functions that call each other, one for a section and one for a list of sections.
 * Where the dump cannot tell two equal nodes from one shared node, the tests walk the lists
 * themselves and compare pointers and reference counts. A CaptureLog built ahead of the importer
 * collects messages and the quit state. The last test goes through the configured folder and real
 * files instead of text in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Vector3.h"
#include "core/Vector4.h"
#include "io/IniFile.h"
#include "scene/VrmlImport.h"
#include "support/captureLog.h"

namespace {

// "%g" rounds to six significant digits and drops trailing zeros, so a float widened to double
// prints as it was written: 0.1f comes out as 0.1 and 50 as 50. The expected trees depend on this.
std::string number(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

// Declared ahead because dumpSection needs it for arrays and nodes, while dumpList needs
// dumpSection for its elements.
std::string dumpList(const VrmlSectionList* list);

// One section as text: nodes as name/type{...}, values as name=value (with :type when the type
// is not the usual one of the value), arrays as name[...].
std::string dumpSection(const VrmlSection& s)
{
    // Indexed by the numeric value of the kind, so the order must follow the enumeration in
    // VrmlSection. There are ten entries, for kinds 0 to 9; a new kind needs its entry here.
    static const char* usual[] = {"", "Bool", "Float", "Int", "", "Vector", "Array", "", "String", "Quaternion"};
    std::string name = s.name.getText();
    // Nodes are left out because their type is printed after the slash anyway. For a value, the
    // type shows only when it is unusual: a string section of type USE named geometry prints as
    // geometry:USE="Box01", while one of type String prints without the suffix.
    if (s.getKind() != VrmlSection::nodeKind && s.getKind() != VrmlSection::emptyKind && !s.typeName.isEmpty() &&
        s.typeName != usual[s.getKind()]) {
        name += std::string(":") + s.typeName.getText();
    }
    // Array elements carry no name and so print as bare values, which gives key[0 0.5 1] and not
    // key[=0 =0.5 =1].
    std::string prefix = name.empty() ? "" : name + "=";
    switch (s.getKind()) {
    case VrmlSection::boolKind:
        return prefix + (s.getBool() ? "T" : "F");
    case VrmlSection::floatKind:
        return prefix + number(s.getFloat());
    case VrmlSection::intKind:
        return prefix + std::to_string(s.getInt());
    case VrmlSection::vectorKind: {
        const Vector3* v = s.getVector();
        return prefix + "(" + number(v->x) + "," + number(v->y) + "," + number(v->z) + ")";
    }
    case VrmlSection::quaternionKind: {
        const Vector4* v = s.getQuaternion();
        return prefix + "(" + number(v->x) + "," + number(v->y) + "," + number(v->z) + "," + number(v->w) + ")";
    }
    // The text is put between quotes without escaping, so braces inside a string, as in "A
    // {view}", reach the dump unchanged.
    case VrmlSection::stringKind:
        return prefix + "\"" + s.getString()->getText() + "\"";
    case VrmlSection::arrayKind:
        return name + "[" + dumpList(s.getArray()) + "]";
    // The slash is printed even when there is nothing to tell about the name, so a node can be
    // told from a value or an array in the dump.
    case VrmlSection::nodeKind:
        return name + "/" + s.typeName.getText() + "{" + dumpList(s.getNodeList()) + "}";
    // A section of any other kind still leaves a mark, so it makes a comparison fail instead of
    // vanishing from the tree.
    default:
        return "?";
    }
}

std::string dumpList(const VrmlSectionList* list)
{
    std::string out;
    // A null list dumps as an empty string, just as a list without sections does. A test that must
    // tell the two apart has to check the pointer itself.
    for (int i = 0; list && i < list->getCount(); ++i) {
        if (i) out += " ";
        out += dumpSection((*list)[i]);
    }
    return out;
}

// Returns a copy in text form, while the tree stays with the importer. Callers can therefore go on
// to inspect the same importer after the comparison.
std::string parsed(VrmlImport& vrml, const std::string& text)
{
    vrml.parseText(text.data(), int(text.size()));
    return dumpList(vrml.getRoot());
}

// Each row pins the whole result of one parse: tree, message and quit state. A row can be fatal
// and still have a tree, since what was read is kept: ROUTE A.b C.d E posts a quit, yet leaves a
// ROUTE with From "A.b" and To "E".
TEST(VrmlReader, ParsesTheAcceptedSubset)
{
    // In the expected trees a node without DEF is often named by the token before it. In a
    // children list, a TimeSensor right after the bracket is named "[", and a Viewpoint after a
    // closing brace is named "}". Shapes are named "shape" wherever they stand. Nodes that are
    // skipped leave nothing behind, but a Transform inside a Group still surfaces at the top
    // level.
    struct Case {
        const char* text;
        const char* tree;
        const char* log;  // a line the parse must log, or ""
        // Whether the parse must post a quit. Text that merely ends too early does not: "color 1"
        // at the end of the input gives (1,0,0) with no quit.
        bool fatal;
    } cases[] = {
        // Tokens and comments.
        {"#VRML V2.0 utf8\n", "", "", false},
        {"  \t\r\n # only a comment\n\n#another", "", "", false},
        {"DEF a#b PointLight { }", "a#b/PointLight{}", "", false},
        {"DEF Lamp # x\nPointLight {}\n", "Lamp/PointLight{}", "", false},
        {"DEF Lamp PointLight { on TRUE } # ends in a comment", "Lamp/PointLight{on=T}", "", false},
        {"DEF T Transform{children Shape{geometry IndexedFaceSet{coord DEF P Coordinate{point[1 2 3,4 5 6]}}}}",
         "T/Transform{children/Children{shape/Shape{geometry/IndexedFaceSet{P/Coordinate{point[(1,2,3) (4,5,6)]}}}}}",
         "", false},
        {"DEF C Coordinate { point [ 1 2 3 ] }", "", "", false},
        // Nodes at the top level and their fields.
        {"DEF L PointLight { intensity 0.5 color 1 0.5 0 location 1 2 3 on FALSE radius 50 attenuation 1 0 0 }",
         "L/PointLight{intensity=0.5 color=(1,0.5,0) location=(1,2,3) on=F radius=50 attenuation=(1,0,0)}", "", false},
        {"DEF S SpotLight { intensity 1 color 1 1 1 location 0 1 0 direction 0 -1 0 cutOffAngle 0.8 beamWidth 0.5 "
         "on 1 radius 10 attenuation 1 0.1 0 }",
         "S/SpotLight{intensity=1 color=(1,1,1) location=(0,1,0) direction=(0,-1,0) cutOffAngle=0.8 beamWidth=0.5 "
         "on=T radius=10 attenuation=(1,0.1,0)}",
         "", false},
        {"DEF D DirectionalLight { intensity 0.3 color 0 0 1 direction 0 0 -1 on yes }",
         "D/DirectionalLight{intensity=0.3 color=(0,0,1) direction=(0,0,-1) on=F}", "String::getBool - fq", false},
        {"DEF Cam Viewpoint { position 0 5 10 orientation 1 0 0 -0.5 fieldOfView 0.8 description \"A {view}\" }",
         "Cam/Viewpoint{position=(0,5,10) orientation=(1,0,0,-0.5) fieldOfView=0.8 description=\"A {view}\"}", "", false},
        {"DEF Clock TimeSensor { loop TRUE cycleInterval 4 }", "Clock/TimeSensor{loop=T cycleInterval=4}", "", false},
        {"DEF M PositionInterpolator { key [ 0, 0.5, 1 ] keyValue [ 0 0 0, 1 2 3 4 5 6 ] }",
         "M/PositionInterpolator{key[0 0.5 1] keyValue[(0,0,0) (1,2,3) (4,5,6)]}", "", false},
        {"DEF K ColorInterpolator { key [0 1] keyValue [1 0 0 0 1 0] }",
         "K/ColorInterpolator{key[0 1] keyValue[(1,0,0) (0,1,0)]}", "", false},
        {"DEF R OrientationInterpolator { key [0 1] keyValue [0 1 0 0, 0 1 0 3.14] }",
         "R/OrientationInterpolator{key[0 1] keyValue[(0,1,0,0) (0,1,0,3.14)]}", "", false},
        {"DEF W CoordinateInterpolator { key [0 1] keyValue [0 0 0 1 1 1] }",
         "W/CoordinateInterpolator{key[0 1] keyValue[(0,0,0) (1,1,1)]}", "", false},
        {"ROUTE A.b TO C.d", "ROUTE/ROUTE{From=\"A.b\" To=\"C.d\"}", "", false},
        {"ROUTE A.b C.d E", "ROUTE/ROUTE{From=\"A.b\" To=\"E\"}",
         "VrmlImport::readRoute - buggin (no to in the middle)", true},
        // Transforms, children and shapes.
        {"DEF T Transform { translation 1 2 3 rotation 0 1 0 1.57 scale 2 2 2 scaleOrientation 0 0 1 0.5 "
         "children [ DEF Lamp PointLight { } ] ROUTE X.y TO T.set_translation }",
         "T/Transform{translation=(1,2,3) rotation=(0,1,0,1.57) scale=(2,2,2) scaleOrientation=(0,0,1,0.5) "
         "children/Children{Lamp/PointLight{}} ROUTE/ROUTE{From=\"X.y\" To=\"T.set_translation\"}}",
         "", false},
        {"DEF T Transform { translation 1, 2, 3 }", "T/Transform{translation=(1,0,2)}", "", false},
        {"DEF T Transform { children Transform { } }", "T/Transform{children/Children{children/Transform{}}}", "", false},
        {"DEF T Transform { children [ ] }", "T/Transform{children/Children{}}", "", false},
        {"DEF T Transform { children [ TimeSensor { } Viewpoint { } PositionInterpolator { } SpotLight { } "
         "DirectionalLight { } DEF U Transform { } ] }",
         "T/Transform{children/Children{[/TimeSensor{} }/Viewpoint{} }/PositionInterpolator{} }/SpotLight{} "
         "}/DirectionalLight{} U/Transform{}}}",
         "", false},
        {"DEF T Transform { children [ Shape { appearance Appearance { material DEF Red Material { "
         "diffuseColor 1 0 0 ambientIntensity 0.5 specularColor 1 1 1 shininess 0.2 transparency 0.5 "
         "emissiveColor 0 0 0.1 } texture ImageTexture { url [ \"maps/wood.jpg\" \"other.jpg\" ] } "
         "textureTransform TextureTransform { rotation 0.1 scale 2 3 translation 0.5 0.25 } } "
         "geometry IndexedFaceSet { ccw TRUE solid FALSE colorPerVertex FALSE normalPerVertex TRUE "
         "coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
         "texCoord DEF TC TextureCoordinate { point [ 0 0, 1 0, 0 1 ] } "
         "normal Normal { vector [ 0 0 1 ] } color Color { color [ 1 1 1 ] } "
         "coordIndex [ 0, 1, 2, -1 ] texCoordIndex [ 0 1 2 -1 ] colorIndex [ 0 ] normalIndex [ 0 ] } } ] }",
         "T/Transform{children/Children{shape/Shape{appearance/Appearance{Red/Material{diffuseColor=(1,0,0) "
         "ambientIntensity=0.5 specularColor=(1,1,1) shininess=0.2 transparency=0.5 emissiveColor=(0,0,0.1)} "
         "texture/ImageTexture{url=\"maps/wood.jpg\"} textureTransform/TextureTransform{rotation=0.1 "
         "scale=(2,3,0) translation=(0.5,0.25,0)}} geometry/IndexedFaceSet{ccw=T solid=F colorPerVertex=F "
         "normalPerVertex=T P/Coordinate{point[(0,0,0) (1,0,0) (0,1,0)]} TC/TextureCoordinate{point[(0,0,0) "
         "(1,0,0) (0,1,0)]} normal/Normal{vector[(0,0,1)]} color/Color{color[(1,1,1)]} coordIndex[0 1 2 -1] "
         "texCoordIndex[0 1 2 -1] colorIndex[0] normalIndex[0]}}}}",
         "", false},
        {"DEF T Transform { children Shape { geometry Sphere { radius 2 } } }",
         "T/Transform{children/Children{shape/Shape{geometry/Sphere{radius=2}}}}", "", false},
        // A Sphere with a DEF name of its own is not recognised; its brace ends the Shape.
        {"DEF T Transform { children [ Shape { geometry DEF Ball Sphere { radius 2 } } ] }",
         "T/Transform{children/Children{shape/Shape{}}}", "", false},
        {"DEF T Transform { children Shape { geometry USE Box01 } }",
         "T/Transform{children/Children{shape/Shape{geometry:USE=\"Box01\"}}}", "", false},
        // Nodes in the wrong place.
        {"Shape { geometry Sphere { } }", "", "", false},
        {"Group { children [ DEF In Transform { } ] }", "In/Transform{}", "", false},
        {"DEF T Transform { children [ Switch { } ] }", "T/Transform{children/Children{}}", "", false},
        {"DEF S Switch { whichChoice 1 choice [ DEF A Transform { } ] ROUTE A.b TO C.d }",
         "S/Switch{whichChoice=1 choice/Choice{A/Transform{}} ROUTE/ROUTE{From=\"A.b\" To=\"C.d\"}}", "", false},
        // Broken arrays.
        {"DEF T Transform { children Shape { geometry IndexedFaceSet { coordIndex 0 1 2 -1 ] } } }",
         "T/Transform{children/Children{shape/Shape{geometry/IndexedFaceSet{coordIndex[1 2 -1]}}}}",
         "VrmlImport::readArrayCoordIndex - couldn't read array", true},
        {"DEF C ColorInterpolator { key 0 1 ] }", "C/ColorInterpolator{key[1]}",
         "VrmlImport::readArrayKey - couldn't read array", true},
        // Cut short anywhere.
        {"DEF T Transform { children [ Shape { geometry IndexedFaceSet { coordIndex [ 0 1",
         "T/Transform{children/Children{shape/Shape{geometry/IndexedFaceSet{coordIndex[0]}}}}", "", false},
        {"DEF V Viewpoint { description \"no end", "V/Viewpoint{description=\"no end\"}", "", false},
        {"DEF V Viewpoint { description ", "V/Viewpoint{description=\"\"}", "", false},
        {"DEF L PointLight { color 1", "L/PointLight{color=(1,0,0)}", "", false},
    };
    for (const Case& c : cases) {
        // A new capture for each row clears the quit state, so a fatal row cannot affect the next
        // one. Being declared before the importer, it is also destroyed after it and still
        // receives what the importer might write while it is torn down.
        CaptureLog log;
        VrmlImport vrml;
        EXPECT_EQ(parsed(vrml, c.text), c.tree) << c.text;
        // The message must appear in exactly one line, so reporting the same problem twice fails
        // as well. Rows without a message do not check what else was logged.
        if (*c.log) {
            EXPECT_EQ(log.count(c.log), 1) << c.text << "\n" << log.joined();
        }
        // Compared in both directions: a missing quit fails a fatal row, and an unexpected quit
        // fails an ordinary one.
        EXPECT_EQ(log.quit(), c.fatal) << c.text;
    }
}

// A USE resolves only to a node that is already closed and has the type the field wants. Pts is a
// Coordinate and so cannot serve as a material, T is still open while its children are read, and
// Later is defined after its use.
TEST(VrmlReader, UseSharesOnlyAFinishedNodeOfTheFieldsType)
{
    // Ends inside the open children list, after the first complete Shape. The text of each case
    // continues from there, so the two parts only balance together.
    const char* prefix =
        "DEF Red Material { diffuseColor 1 0 0 }\n"  // a top-level Material is skipped
        "DEF T Transform { children [ Shape { appearance Appearance { material DEF Red Material { "
        "diffuseColor 1 0 0 } } geometry IndexedFaceSet { coord DEF Pts Coordinate { point [ 1 2 3 ] } "
        "texCoord DEF UV TextureCoordinate { point [ 0.5 0.5 ] } } }\n";
    struct Case {
        const char* use;
        const char* tree;  // the second Shape
        // False means that the field is left out of the tree and the failed search is logged.
        bool found;
    } cases[] = {
        {"appearance Appearance { material USE Red }", "appearance/Appearance{Red/Material{diffuseColor=(1,0,0)}}", true},
        {"geometry IndexedFaceSet { coord USE Pts texCoord USE UV }",
         "geometry/IndexedFaceSet{Pts/Coordinate{point[(1,2,3)]} UV/TextureCoordinate{point[(0.5,0.5,0)]}}", true},
        {"appearance Appearance { material USE Pts }", "appearance/Appearance{}", false},
        {"geometry IndexedFaceSet { coord USE UV }", "geometry/IndexedFaceSet{}", false},
        {"geometry IndexedFaceSet { coord USE T }", "geometry/IndexedFaceSet{}", false},  // the enclosing node
        {"geometry IndexedFaceSet { coord USE Later } } Shape { geometry IndexedFaceSet { coord DEF Later Coordinate { } ",
         "geometry/IndexedFaceSet{}", false},
    };
    for (const Case& c : cases) {
        CaptureLog log;
        VrmlImport vrml;
        // Wraps the case as the body of the second Shape, then closes that Shape, the children
        // list and the Transform. The case with Later closes its Shape itself and opens a third
        // one, which takes these closing tokens instead.
        std::string text = std::string(prefix) + "Shape { " + c.use + " } ] }\n";
        vrml.parseText(text.data(), int(text.size()));
        // Index 0 is the Transform T, because the top-level Material before it leaves no section.
        const VrmlSection& t = (*vrml.getRoot())[0];
        // T has no fields of its own, so its first section is the children node, whose list holds
        // the Shapes.
        const VrmlSectionList* children = (*t.getNodeList())[0].getNodeList();
        // At least two, not exactly two, since one case adds a third Shape. The check must come
        // before index 1 is read.
        ASSERT_GE(children->getCount(), 2) << c.use;
        EXPECT_EQ(dumpList((*children)[1].getNodeList()), c.tree) << c.use;
        EXPECT_EQ(log.contains("VrmlImport::getSectionByName - section not found"), !c.found) << c.use;
        // A name that cannot be resolved is only logged; it does not post a quit.
        EXPECT_FALSE(log.quit());
    }
}

// The Material sections in the order of the text; a list met again is a USE of it.
void materialsInTextOrder(const VrmlSectionList* list, std::vector<const VrmlSectionList*>& out)
{
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        // Lists are collected and not sections, because a USE has a section of its own but shares
        // the list of its DEF, so equal pointers reveal it. The search goes down into other nodes
        // as it meets them, which gives the order of the text, and it does not look inside a
        // Material.
        if (s.typeName == "Material") out.push_back(s.getNodeList());
        else if (s.isNode()) materialsInTextOrder(s.getNodeList(), out);
    }
}

// Several finished nodes may bear the same name. The one nearest the top wins, and among those at
// equal depth the earliest in the text. Only nodes of the wanted type compete: in the last case a
// Transform named M stands nearer the top than the Material, and the Material is still found.
TEST(VrmlReader, UseOfARepeatedNameTakesTheFirstFinishedNodeBreadthFirst)
{
    // Shapes in the children of a top-level Transform; a deep one stands one Transform further
    // down. Each use is known by the shininess of the material it found.
    auto shape = [](const std::string& material, bool deep = false) {
        // Each Shape ends with a space so that the pieces can be joined in any order.
        std::string s = "Shape { appearance Appearance { material " + material + " } } ";
        return deep ? "Transform { children [ " + s + "] } " : s;
    };
    // All definitions share the name M and differ only in shininess, which is what identifies the
    // one that was found.
    auto def = [&](int shininess, bool deep = false) {
        return shape("DEF M Material { shininess " + std::to_string(shininess) + " }", deep);
    };
    std::string use = shape("USE M");
    struct Case {
        const char* what;
        std::string shapes;
        // One digit for each USE. With a deep 1, a deep USE, a near 2 and a near USE, the first
        // USE can only find 1, and the last takes 2 because it is nearer the top: "12". If the
        // first USE stands near the top instead, it comes before the 2 at the same depth, so the
        // last USE finds 1 through it: "11".
        const char* found;  // the shininess each USE found, in order
    } cases[] = {
        {"two at one depth", def(1) + def(2) + use, "1"},
        {"a later one nearer the top", def(1, true) + def(2) + use, "2"},
        // A use is itself a node of that name where it stands, so a later use may find it.
        {"a use between, as near as the later one", def(1, true) + use + def(2) + use, "11"},
        {"a use between, deeper than the later one", def(1, true) + shape("USE M", true) + def(2) + use, "12"},
        {"an earlier one nearer the top", def(1) + def(2, true) + use + use, "11"},
        {"inside the node that uses it", shape("DEF M Material { shininess 3 }") +
                                             "DEF M Transform { children [ " + use + "] } " + use,
         "33"},
    };
    for (const Case& c : cases) {
        VrmlImport vrml;
        std::string text = "DEF T Transform { children [ " + c.shapes + "] }";
        vrml.parseText(text.data(), int(text.size()));
        std::vector<const VrmlSectionList*> materials;
        materialsInTextOrder(vrml.getRoot(), materials);
        std::string found;
        for (size_t i = 0; i < materials.size(); ++i) {
            // Looks only at the entries before i. For lists a, a, b, b the second and fourth are
            // repeats, so only they count as uses and add their digit. A USE that found nothing
            // has no Material section and would leave the result one digit short.
            bool seen = std::find(materials.begin(), materials.begin() + long(i), materials[i]) != materials.begin() + long(i);
            // Index 0 is shininess, the only field these materials have.
            if (seen) found += std::to_string(int((*materials[i])[0].getFloat()));
        }
        EXPECT_EQ(found, c.found) << c.what;
    }
}

// A list shared by USE must live until its last holder is gone and be freed exactly once, whatever
// the order in which the holders are deleted.
TEST(VrmlReader, ReferencedListsDieWithTheirLastHolder)
{
    std::string text =
        "DEF T Transform { children [ Shape { appearance Appearance { material DEF M Material { } } } "
        "Shape { appearance Appearance { material USE M } } Shape { appearance Appearance { material USE M } } ] }";
    // Created with new so that the tree can be destroyed inside the test, at a chosen point. The
    // list pointers taken below lead into that tree and must not be used after the delete.
    auto* vrml = new VrmlImport;
    vrml->parseText(text.data(), int(text.size()));
    VrmlSectionList* children = (*(*vrml->getRoot())[0].getNodeList())[0].getNodeList();
    VrmlSectionList* shared = nullptr;
    for (int i = 0; i < 3; ++i) {
        VrmlSectionList* shape = (*children)[i].getNodeList();
        // Appearance is the only section of its Shape, and the material the only one of its
        // Appearance, so index 0 is right on each level.
        VrmlSectionList* appearance = (*shape)[0].getNodeList();
        VrmlSectionList* material = (*appearance)[0].getNodeList();
        // The first Shape holds the DEF; the other two must point to the very same list, not to an
        // equal copy.
        if (i == 0) shared = material;
        EXPECT_EQ(material, shared);
    }
    // Three holders, counted as holders - 1; the sanitizer sees a double delete or a leak.
    EXPECT_EQ(shared->getReferenceCount(), 2);
    delete vrml;

    // Either holder may go first.
    for (bool nodeFirst : {true, false}) {
        // Built by hand, without a parse, to control which holder dies first. Two holders give a
        // count of 1, and deleting either one brings it to 0 while the list stays alive.
        auto* list = new VrmlSectionList;
        list->append()->setFloat(1.0f);
        auto* nodeHolder = new VrmlSectionList;
        auto* referenceHolder = new VrmlSectionList;
        nodeHolder->append()->setNode(list);
        referenceHolder->append()->setReference(list);
        EXPECT_EQ(list->getReferenceCount(), 1);
        delete (nodeFirst ? nodeHolder : referenceHolder);
        EXPECT_EQ(list->getReferenceCount(), 0);
        // Reads the content after the first holder is gone, which would fail or be caught by the
        // sanitizer if that holder had freed the list.
        EXPECT_FLOAT_EQ((*list)[0].getFloat(), 1.0f);
        // The last holder takes the list with it, so list may not be touched from here on.
        delete (nodeFirst ? referenceHolder : nodeHolder);
    }
}

// The nested Same comes first in the text, but the one at the top level is found, as its
// translation of 2 shows.
TEST(VrmlReader, GetSectionByNameSearchesBreadthFirst)
{
    CaptureLog log;
    VrmlImport vrml;
    std::string text =
        "DEF Outer Transform { children [ DEF Same Transform { translation 1 0 0 } ] }\n"
        "DEF Same Transform { translation 2 0 0 }\n";
    vrml.parseText(text.data(), int(text.size()));
    VrmlSectionList* found = vrml.getSectionByName("Same");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(dumpList(found), "translation=(2,0,0)");
    // A field has a name too, but only nodes are found by name. The next line shows that the case
    // of the letters matters.
    EXPECT_EQ(vrml.getSectionByName("translation"), nullptr);
    EXPECT_EQ(vrml.getSectionByName("same"), nullptr);
    // One message for each of the two misses and none for the successful search.
    EXPECT_EQ(log.count("VrmlImport::getSectionByName - section not found"), 2);
}

// Every repetition opens two node levels, the Transform and its children node, so 400 of them ask
// for 800 levels, well beyond the limit.
TEST(VrmlReader, DeepNestingIsRefusedOnce)
{
    CaptureLog log;
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Transform { children [ ";
    text += "DEF Deep PointLight { }";
    for (int i = 0; i < 400; ++i) text += " ] }";
    VrmlImport vrml;
    vrml.parseText(text.data(), int(text.size()));
    int depth = 0;
    const VrmlSectionList* list = vrml.getRoot();
    // Each level has a single chain to follow, so taking the first section is enough. Every step
    // goes down one node level, and the walk ends at a list that is null or empty.
    while (list && list->getCount() > 0) {
        list = (*list)[0].getNodeList();
        ++depth;
    }
    EXPECT_EQ(depth, VrmlImport::maximumNesting);
    // Exactly one message: the refusal must not be repeated for the remaining levels or while the
    // parser returns from the ones it has open.
    EXPECT_EQ(log.count("VrmlImport::parse - nodes nested deeper than 256 levels"), 1);
    EXPECT_TRUE(log.quit());
}

// Names and strings may be thousands of characters long. Both lengths are checked in full, and the
// log must stay empty, so cutting a token short fails even if it were reported.
TEST(VrmlReader, LongTokensAreKeptWhole)
{
    CaptureLog log;
    std::string name(5000, 'n');
    std::string url(3000, 'u');
    std::string text = "DEF " + name + " Viewpoint { description \"" + url + "\" }";
    VrmlImport vrml;
    vrml.parseText(text.data(), int(text.size()));
    const VrmlSection& v = (*vrml.getRoot())[0];
    EXPECT_EQ(v.name.getLength(), 5000);
    EXPECT_EQ(v.getNodeList()->getSection(0)->getString()->getLength(), 3000);
    EXPECT_TRUE(log.lines().empty());
}

TEST(VrmlReader, LoadsTheFileOfTheVrmlFolder)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/vrmlXXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    {
        // The inner scope closes the stream, so the content is on disk before the importer opens
        // the file.
        std::ofstream out(folder / "lamp.wrl", std::ios::binary);
        out << "#VRML V2.0 utf8\nDEF Lamp PointLight { on TRUE }\n";
    }
    // demoConfig is shared by the whole process, so the former folder is kept here and put back at
    // the end for the tests that follow.
    String saved = demoConfig.getString("vrmlPath");
    demoConfig.setString("vrmlPath", (folder.string() + "/").c_str());
    {
        CaptureLog log;
        VrmlImport vrml;
        // Only the bare name is given: the folder comes from vrmlPath, and the importer finds
        // lamp.wrl from "lamp".
        vrml.loadVrml("lamp");
        EXPECT_EQ(dumpList(vrml.getRoot()), "Lamp/PointLight{on=T}");
        EXPECT_EQ(vrml.getFileName(), "lamp");
        EXPECT_FALSE(log.quit());
    }
    {
        // A missing file is fatal and leaves an empty tree; nothing is read.
        CaptureLog log;
        VrmlImport vrml;
        vrml.loadVrml("nothere");
        // The dump would look the same for a null root and an empty one, so the pointer is checked
        // on its own.
        ASSERT_NE(vrml.getRoot(), nullptr);
        EXPECT_EQ(vrml.getRoot()->getCount(), 0);
        EXPECT_EQ(log.count("VrmlImport::loadVrml - file not found:nothere"), 1);
        EXPECT_FALSE(log.contains("wFile"));
        EXPECT_TRUE(log.quit());
    }
    demoConfig.setString("vrmlPath", saved);
    std::filesystem::remove_all(folder);
}

} // namespace
