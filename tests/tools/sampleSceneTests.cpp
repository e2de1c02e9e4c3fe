/*
 * Splits the show's VRML scenes into words and checks names, syntax, meshes, textures and lights
 * on the resulting token lists. vrmlTokens does the splitting, closing finds where a block ends,
 * and listAfter cuts a bracketed list out of it; the tests are built from these three. The scenes
 * are read once, on the first call to scenes(), and are shared read-only by the tests after that.
 * checkFaceSet reports its own failures and also returns the triangle count and whether the mesh
 * is closed, which the caster test uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sampleTestSupport.h"

// Checks of the scene files against the rules the importer relies on, made on the text (the
// importer itself is tested with these files by the scene folder's tests).
namespace {

// Commas count as white space and comments are dropped up to the line end. A quoted string stays
// one token with its quotes on, so a bracket or # inside it cannot upset the nesting or start a
// comment.
std::vector<std::string> vrmlTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            size_t end = text.find('"', i + 1);
            tokens.push_back(text.substr(i, end - i + 1));
            i = end + 1;
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            tokens.push_back(std::string(1, c));
            ++i;
        } else {
            // Each delimiter is handled by a branch above, so this one takes at least one
            // character and the loop moves on. A word ends at a delimiter even without a space:
            // "[0 1]" gives "[", "0", "1" and "]".
            size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
                   std::string(",{}[]\"#").find(text[i]) == std::string::npos)
                ++i;
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

// The index of the token closing the block or list opened at `open`.
size_t closing(const std::vector<std::string>& t, size_t open)
{
    // Braces and brackets share one depth, which the opening token itself raises to 1, so the
    // first return to 0 is its partner. Without a partner the result is t.size(), which still
    // works as an end bound.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i] == "{" || t[i] == "[") ++depth;
        if (t[i] == "}" || t[i] == "]") --depth;
        if (depth == 0) return i;
    }
    return t.size();
}

// The tokens inside the list following `field` between from and to.
std::vector<std::string> listAfter(const std::vector<std::string>& t, const std::string& field, size_t from, size_t to)
{
    // Takes the first match only. The + 2 skips the field name and its bracket, and the closing
    // bracket is left out. A missing field and an empty list both give an empty result.
    for (size_t i = from; i + 1 < to; ++i)
        if (t[i] == field && t[i + 1] == "[") return std::vector<std::string>(t.begin() + long(i) + 2, t.begin() + long(closing(t, i + 1)));
    return {};
}

// Keeps the raw text beside the tokens, because the header, the byte check and a few fixed phrases
// are looked up in the text as written.
struct Scene {
    std::string name;
    std::string text;
    std::vector<std::string> tokens;
    std::vector<std::string> defs; // in file order
};

std::vector<Scene> allScenes()
{
    std::vector<Scene> scenes;
    // Each entry of the folder is taken as a scene whatever its extension, so anything put there
    // has to pass the scene rules.
    for (const auto& entry : std::filesystem::directory_iterator(samplePath("data/vrml"))) {
        Scene s;
        s.name = entry.path().stem().string();
        s.text = readSampleFile("data/vrml/" + entry.path().filename().string());
        s.tokens = vrmlTokens(s.text);
        // Writing the bound as i + 1 < size leaves room for the name after DEF and does not wrap
        // around on an empty list.
        for (size_t i = 0; i + 1 < s.tokens.size(); ++i)
            if (s.tokens[i] == "DEF") s.defs.push_back(s.tokens[i + 1]);
        scenes.push_back(s);
    }
    // Directory order is not specified, so sorting by name keeps the order of failure messages the
    // same from run to run.
    std::sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.name < b.name; });
    return scenes;
}

const std::vector<Scene>& scenes()
{
    // Built on the first call and kept until the program ends, so references handed out by scene()
    // stay valid.
    static const std::vector<Scene> all = allScenes();
    return all;
}

const Scene& scene(const std::string& name)
{
    for (const Scene& s : scenes())
        if (s.name == name) return s;
    // An unknown name records a failure and yields this empty scene, so callers can go on using
    // the reference without a check of their own.
    static Scene none;
    ADD_FAILURE() << "no scene " << name;
    return none;
}

bool isNumber(const std::string& token)
{
    // Judges by the first character alone. A quoted name that begins with a digit is not taken for
    // a number, since its token begins with the quote.
    return !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.');
}

TEST(SampleScenes, everySceneOfTheShowIsThere)
{
    std::vector<std::string> wanted = {"berlinfont", "bonetest", "colorama", "envitest1", "fakelightray", "flag",
                                       "furobject", "hakenbogen", "importtest", "intro_raypoints", "lyrictest",
                                       "perolobj1", "schwarmobject", "sceneviewer", "shadowobject", "showcams",
                                       "showobject", "showroom", "viewerobject"};
    // Adds 24 names, from strophe01_zeile01 to strophe03_zeile08; each has 17 characters and fits
    // the buffer with its end mark.
    for (int s = 1; s <= 3; ++s)
        for (int l = 1; l <= 8; ++l) {
            char name[32];
            std::snprintf(name, sizeof name, "strophe%02d_zeile%02d", s, l);
            wanted.push_back(name);
        }
    // The comparison goes one way: each wanted scene must be present, but further scenes in the
    // folder are allowed.
    std::set<std::string> present;
    for (const Scene& s : scenes()) present.insert(s.name);
    for (const std::string& name : wanted) {
        EXPECT_TRUE(present.count(name)) << name;
    }
}

// Plain ASCII, the header line, fixed-point numbers, unique names, DEF'd Transforms, and
// "bone" only in the skinned scenes.
TEST(SampleScenes, namesAndSyntaxFollowTheImportersRules)
{
    for (const Scene& s : scenes()) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. It includes the line feed, so a space or carriage return after "utf8"
        // fails.
        EXPECT_EQ(s.text.rfind("#VRML V2.0 utf8\n", 0), 0u) << s.name;
        for (unsigned char c : s.text) {
            EXPECT_TRUE(c < 128) << s.name << ": non-ASCII byte";
        }
        // Filled with the scene's names before the tokens are walked, so a ROUTE may name a node
        // defined anywhere in the file. insert reports false in second when a name is already
        // there.
        std::set<std::string> seen;
        for (const std::string& def : s.defs) {
            EXPECT_TRUE(seen.insert(def).second) << s.name << ": " << def << " defined twice";
            // The lower-case copy makes the search catch "Bone01" and "BONE" alike; the names
            // themselves are compared with their case kept.
            std::string lower = def;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (s.name != "bonetest" && s.name != "viewerbones") {
                EXPECT_EQ(lower.find("bone"), std::string::npos) << s.name << ": " << def;
            }
            EXPECT_NE(def, "none");
        }
        const auto& t = s.tokens;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == "Transform") {
                // The order is DEF, name, Transform, so the keyword stands two tokens back.
                // Testing i >= 2 first keeps the index from wrapping at the start of the list.
                EXPECT_TRUE(i >= 2 && t[i - 2] == "DEF") << s.name << ": a Transform without DEF";
            }
            if (isNumber(t[i])) {
                // Rejects the exponent form: 0.00001 passes, 1e-5 does not.
                EXPECT_EQ(t[i].find_first_of("eE"), std::string::npos) << s.name << ": " << t[i];
            }
            if (t[i] == "ROUTE") {
                // A route takes four tokens, as in ROUTE Timer.fraction_changed TO
                // Mover.set_fraction. The dot is no delimiter, so node and event arrive as one
                // token and are cut apart below. The ASSERT protects the reads up to i + 3.
                ASSERT_LT(i + 3, t.size());
                EXPECT_EQ(t[i + 2], "TO") << s.name;
                std::string from = t[i + 1].substr(0, t[i + 1].find('.'));
                std::string to = t[i + 3].substr(0, t[i + 3].find('.'));
                EXPECT_TRUE(seen.count(from)) << s.name << ": route from unknown " << from;
                EXPECT_TRUE(seen.count(to)) << s.name << ": route to unknown " << to;
                // VRML also lets a route leave out the set_ prefix, but here it has to be written.
                EXPECT_NE(t[i + 3].find(".set_"), std::string::npos) << s.name << ": " << t[i + 3];
            }
            if (t[i] == "children") {
                // VRML allows a single child without brackets; these scenes must use the list form
                // even then.
                EXPECT_EQ(t[i + 1], "[") << s.name;
            }
        }
    }
}

// closed starts as true and is only ever cleared, so a face set without edges counts as closed.
struct FaceSetCheck {
    int triangles = 0;
    bool closed = true;
};

// Triangles only (three indices and -1), indices inside their arrays, every index array of
// the same triangle count, per-face normals one per triangle.
FaceSetCheck checkFaceSet(const Scene& s, size_t at, size_t end)
{
    const auto& t = s.tokens;
    FaceSetCheck result;
    // Gives the number of elements in the first such node of the range: 12 values at width 3 are 4
    // points. It returns -1 when the node is absent, which the index checks below tell apart from
    // an empty one. Whole tokens are compared, so "Coordinate" does not match "TextureCoordinate".
    auto count = [&](const std::string& node, int width) {
        for (size_t i = at; i + 2 < end; ++i)
            if (t[i] == node && t[i + 1] == "{") {
                size_t close = closing(t, i + 1);
                return int(listAfter(t, node == "Normal" ? "vector" : node == "Color" ? "color" : "point", i, close).size()) / width;
            }
        return -1;
    };
    int points = count("Coordinate", 3), normals = count("Normal", 3), uvs = count("TextureCoordinate", 2),
        colours = count("Color", 3);
    EXPECT_GT(points, 0) << s.name;
    // False matches the VRML default, where normals belong to vertices unless the field says
    // otherwise.
    bool perFace = false;
    for (size_t i = at; i + 1 < end; ++i)
        if (t[i] == "normalPerVertex") perFace = t[i + 1] == "FALSE";
    std::vector<std::string> coordIndex = listAfter(t, "coordIndex", at, end);
    EXPECT_EQ(coordIndex.size() % 4, 0u) << s.name;
    // Three indices and the -1 make four entries per triangle, so "0 1 2 -1 2 1 3 -1" holds 8 / 4
    // = 2.
    result.triangles = int(coordIndex.size() / 4);
    std::map<std::pair<int, int>, int> edges;
    for (size_t k = 0; k + 3 < coordIndex.size(); k += 4) {
        EXPECT_EQ(coordIndex[k + 3], "-1") << s.name << ": a face that is not a triangle";
        int v[3];
        for (int j = 0; j < 3; ++j) {
            v[j] = std::stoi(coordIndex[k + size_t(j)]);
            EXPECT_TRUE(v[j] >= 0 && v[j] < points) << s.name << ": coordIndex " << v[j];
        }
        // Storing the smaller index first makes an edge the same key in both directions. Triangles
        // 0 1 2 and 2 1 3 both count {1, 2}, which reaches 2. The % 3 leads from the last corner
        // back to the first.
        for (int j = 0; j < 3; ++j) ++edges[{std::min(v[j], v[(j + 1) % 3]), std::max(v[j], v[(j + 1) % 3])}];
    }
    // A count of 1 is an open border and 3 or more means extra faces on one edge; either clears
    // the flag. Corners at the same place but with different indices count as separate, so a
    // caster has to share its vertices.
    for (const auto& [edge, n] : edges) result.closed = result.closed && n == 2;
    // A negative size means the node is absent, and then its index list must be absent as well.
    // Otherwise the list must match the triangle count: 10 triangles need 10 entries with oneEach,
    // or 40 with a -1 after every three.
    auto checkIndices = [&](const char* field, int size, bool oneEach) {
        std::vector<std::string> list = listAfter(t, field, at, end);
        if (size < 0) {
            EXPECT_TRUE(list.empty()) << s.name << ": " << field << " without its node";
            return;
        }
        EXPECT_EQ(int(list.size()), result.triangles * (oneEach ? 1 : 4)) << s.name << ": " << field;
        for (size_t k = 0; k < list.size(); ++k) {
            int value = std::stoi(list[k]);
            bool separator = !oneEach && k % 4 == 3;
            if (separator) {
                EXPECT_EQ(value, -1) << s.name << ": " << field;
            }
            else {
                EXPECT_TRUE(value >= 0 && value < size) << s.name << ": " << field << " " << value;
            }
        }
    };
    checkIndices("normalIndex", normals, perFace);
    checkIndices("texCoordIndex", uvs, false);
    checkIndices("colorIndex", colours, false);
    return result;
}

// Every Shape has an Appearance, one-sided (ccw TRUE) shapes a Material, every texture url its
// picture(s), and at most two lights per scene are switched on.
TEST(SampleScenes, shapesMaterialsTexturesAndLights)
{
    for (const Scene& s : scenes()) {
        const auto& t = s.tokens;
        int lightsOn = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            if ((t[i] == "DirectionalLight" || t[i] == "PointLight" || t[i] == "SpotLight") && t[i + 1] == "{") {
                size_t close = closing(t, i + 1);
                // Adds 1 for each "on TRUE" written inside the light's block; the sum covers the
                // whole scene.
                for (size_t k = i; k + 1 < close; ++k) lightsOn += t[k] == "on" && t[k + 1] == "TRUE";
            }
            if (t[i] != "Shape" || t[i + 1] != "{") continue;
            size_t close = closing(t, i + 1);
            // A copy that ends before the Shape's closing brace, so the searches below cannot find
            // a word belonging to the next Shape.
            std::vector<std::string> body(t.begin() + long(i), t.begin() + long(close));
            auto has = [&](const std::string& word) { return std::find(body.begin(), body.end(), word) != body.end(); };
            EXPECT_TRUE(has("Appearance")) << s.name << ": a Shape without Appearance";
            auto ccw = std::find(body.begin(), body.end(), "ccw");
            if (ccw != body.end() && ccw + 1 != body.end() && ccw[1] == "TRUE") {
                EXPECT_TRUE(has("Material")) << s.name << ": a one-sided shape without material";
            }
            auto url = std::find(body.begin(), body.end(), "url");
            if (url == body.end()) continue;
            // The token still has its quotes, which are cut off here, and then everything from the
            // first dot goes. "leaf+leafmask.jpg" in quotes becomes leaf+leafmask. The url has to
            // be a plain string, not a bracketed list.
            std::string name = url[1].substr(1, url[1].size() - 2);
            name = name.substr(0, name.find('.'));
            std::vector<std::string> files;
            if (name == "notexture") continue;
            bool cube = false;
            // The marker is cut from the name before the files are looked up. Those with "senvi"
            // stand for a single picture, the other two for a cube map: "!envi-envroom" asks for
            // envroom_LF through envroom_BA.
            for (const char* marker : {"!envi2-", "!envi-", "!senvi2-", "!senvi-"}) {
                std::string m = marker;
                if (name.rfind(m, 0) == 0) {
                    name = name.substr(m.size());
                    cube = m.find("senvi") == std::string::npos;
                    break;
                }
            }
            if (cube) {
                for (const char* suffix : {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"}) files.push_back(name + suffix);
            } else if (name.find('+') != std::string::npos) {
                files.push_back(name.substr(0, name.find('+')));
                files.push_back(name.substr(name.find('+') + 1));
            } else {
                files.push_back(name);
            }
            for (const std::string& file : files)
                EXPECT_TRUE(sampleFileExists("data/textures/" + file + ".jpg")) << s.name << ": picture " << file;
        }
        EXPECT_LE(lightsOn, 2) << s.name;
    }
}

TEST(SampleScenes, faceSetsHoldValidTriangles)
{
    for (const Scene& s : scenes()) {
        const auto& t = s.tokens;
        int faceSets = 0;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == "IndexedFaceSet" && t[i + 1] == "{") {
                ++faceSets;
                // The return value is not needed here, since problems inside the face set are
                // recorded as failures by the call itself.
                checkFaceSet(s, i, closing(t, i + 1));
            }
        // showcams is the one scene that may come without a mesh.
        if (s.name != "showcams") {
            EXPECT_GT(faceSets, 0) << s.name;
        }
    }
}

// Meshes that cast stencil shadows or grow fur shells are closed: every edge, found by vertex
// index, belongs to exactly two triangles.
TEST(SampleScenes, castersAreClosedMeshes)
{
    for (const char* name : {"shadowobject", "perolobj1", "furobject", "envitest1", "berlinfont"}) {
        const Scene& s = scene(name);
        const auto& t = s.tokens;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == "IndexedFaceSet" && t[i + 1] == "{") {
                FaceSetCheck check = checkFaceSet(s, i, closing(t, i + 1));
                // The font's letters need not be closed; they are in the list for the triangle
                // limit below, which holds for each face set and not for the scene's total.
                if (std::string(name) != "berlinfont") {
                    EXPECT_TRUE(check.closed) << name;
                }
                EXPECT_LT(check.triangles, 65535) << name;
            }
    }
}

// Counts the keyword where a node is written out, so a node repeated through USE adds nothing.
int transformsOf(const Scene& s)
{
    int n = 0;
    for (const std::string& token : s.tokens) n += token == "Transform";
    return n;
}

// Looks for DEF, name, Viewpoint in a row and skips a viewpoint without a name. The empty result
// is what the table below expects for "flag".
std::string firstViewpoint(const Scene& s)
{
    for (size_t i = 0; i + 2 < s.tokens.size(); ++i)
        if (s.tokens[i + 2] == "Viewpoint" && s.tokens[i] == "DEF") return s.tokens[i + 1];
    return "";
}

// The node, camera and light names the program and the scripts look up.
TEST(SampleScenes, namesTheProgramLooksUp)
{
    // Only firstCamera depends on file order; the entries in names may be defined anywhere in the
    // scene, and others beside them are allowed.
    struct Names {
        const char* scene;
        const char* firstCamera;
        std::vector<std::string> names;
    };
    const Names table[] = {
        {"viewerobject", "ViewCam", {"Body"}},
        {"shadowobject", "ShadowCam", {}},
        {"showroom", "RoomCam", {"Pivot", "RoomSun", "RoomLamp"}},
        {"showobject", "ObjectCam", {"ObjPts"}},
        {"showcams", "WideCam", {"CamArm", "CamEye"}},
        {"sceneviewer", "Camera01", {"Camera02", "Ground", "Box01", "Pillar01", "Pillar02", "Pillar03", "Sign01", "Sign02",
                                     "tree_billboard01", "glass_alpha01", "title_rotes"}},
        {"bonetest", "BoneCam", {"Arm", "Bone01", "Bone02"}},
        {"hakenbogen", "FlyCam", {}},
        {"importtest", "ImportCam", {"ShareA", "ShareB", "ShareGeo", "MarkerBall", "Chooser", "Spot", "Lamp", "WobblePts"}},
        {"flag", "", {"flag1point0", "flag1point1", "flag2point0", "flag2point1"}},
    };
    for (const Names& entry : table) {
        const Scene& s = scene(entry.scene);
        EXPECT_EQ(firstViewpoint(s), entry.firstCamera) << entry.scene;
        for (const std::string& name : entry.names)
            EXPECT_NE(std::find(s.defs.begin(), s.defs.end(), name), s.defs.end()) << entry.scene << ": " << name;
    }
    // Searched in the raw text, so the words must be separated by exactly one space.
    EXPECT_NE(scene("importtest").text.find("geometry USE ShareGeo"), std::string::npos);
    EXPECT_NE(scene("importtest").text.find("normalPerVertex FALSE"), std::string::npos);
    EXPECT_EQ(transformsOf(scene("bonetest")), 3);
}

// The mesh font: exactly the 44 letter nodes, nothing else, and the 45-character alphabet of
// the text objects drawable with it.
TEST(SampleScenes, meshFontHasItsFortyFourLetters)
{
    const Scene& font = scene("berlinfont");
    // 26 letters, 10 digits with an underscore in front and 8 signs make 44.
    std::set<std::string> letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) letters.insert(std::string("_") + c);
    for (const char* sign : {"_AUF", "_ZU", "_COMMA", "_POINT", "_FRAGEZEICHEN", "_AUSRUFEZEICHEN", "_PLUS", "_MINUS"})
        letters.insert(sign);
    EXPECT_EQ(std::set<std::string>(font.defs.begin(), font.defs.end()), letters);
    // The set comparison finds missing and extra names but merges repeated ones, so the plain
    // count is needed to catch a letter defined twice.
    EXPECT_EQ(font.defs.size(), 44u);
    EXPECT_EQ(transformsOf(font), 44);
    // The font may hold no camera, light or timer, not even an unnamed one, so the search runs
    // over the tokens and not over the defined names.
    for (const char* absent : {"Viewpoint", "DirectionalLight", "PointLight", "TimeSensor"})
        EXPECT_EQ(std::find(font.tokens.begin(), font.tokens.end(), absent), font.tokens.end()) << absent;
}

} // namespace
