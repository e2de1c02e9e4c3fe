/*
 * Reads VRML text into a tree of sections, working token by token. parse offers each top-level
 * token to a row of readers, and readNodeBody does the same inside a node until its closing brace.
 * openNode and closeNode move currentList down and up the tree and keep openLists and the index's
 * openPath in step with it. The name index answers getSectionByName without walking the tree, and
 * is renewed whenever root is.
 */
#include "scene/VrmlImport.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "io/dataPath.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Each of these is a token by itself even without blanks around it: "point[1,2]" gives six tokens.
bool isSingle(char c)
{
    return c == '(' || c == ')' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// Skips blanks and comments; false at the end of the text.
bool skipSpace(const char* text, int32_t length, int32_t& p)
{
    // Repeated because a comment may be followed by more blanks or another comment.
    for (;;) {
        while (p < length && isBlank(text[p])) ++p;
        if (p >= length) return false;
        if (text[p] != '#') return true;
        while (p < length && text[p] != '\r' && text[p] != '\n') ++p;
        if (p < length) ++p;
    }
}

// Where a node section stands: its index in each list from the top level down. Breadth-first
// order is shorter paths first, then paths in order; a section never moves once appended.
using TreePath = std::vector<int32_t>;

// So {5} comes before {0, 1}, and {0, 1} before {0, 2}.
bool comesBefore(const TreePath& a, const TreePath& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

std::string keyOf(const String& s) { return std::string(s.getText() ? s.getText() : "", size_t(s.getLength())); }

} // namespace

// The entries hold plain pointers to lists in the section tree, so an index must not be used with
// a later tree.
struct VrmlImport::NameIndex {
    struct Entry {
        VrmlSectionList* list = nullptr;
        TreePath path;
    };
    // By name, every node section; by type, a zero byte and name, the closed ones only.
    std::unordered_map<std::string, Entry> byName;
    // The zero byte keeps type "ab" with name "c" apart from type "a" with name "bc".
    std::unordered_map<std::string, Entry> byTypeAndName;
    // The path of the innermost open node.
    TreePath openPath;

    // Sections are not added in breadth-first order, so a later one may displace an earlier: a
    // name first met at {0, 3} gives way to {7}. A new entry has an empty path, which nothing
    // comes before, hence the test of added.
    static void keepFirst(std::unordered_map<std::string, Entry>& map, std::string key, VrmlSectionList* list,
                          const TreePath& path)
    {
        auto [entry, added] = map.try_emplace(std::move(key));
        if (added || comesBefore(path, entry->second.path)) {
            entry->second.list = list;
            entry->second.path = path;
        }
    }

    void add(const VrmlSection& s, const TreePath& path, bool named, bool closed)
    {
        if (named) keepFirst(byName, keyOf(s.name), s.getNodeList(), path);
        if (closed) keepFirst(byTypeAndName, keyOf(s.typeName) + '\0' + keyOf(s.name), s.getNodeList(), path);
    }
};

VrmlImport::VrmlImport(Renderer* renderer) : renderer(renderer), names(new NameIndex) {}

VrmlImport::~VrmlImport() = default;

void VrmlImport::loadVrml(const String& name)
{
    fileName = name;
    String path;
    if (!makeDataPath(path, name, "wrl", "vrml")) {
        fatalError(String("VrmlImport::loadVrml - file not found:") + name);
        // Nothing to read: the tree is left empty, so the scene built from it is empty too.
        root = new VrmlSectionList;
        names.reset(new NameIndex);
        return;
    }
    wFile file(path, false);
    int length = file.size(true);
    // A negative size is treated as an empty file.
    if (length < 0) length = 0;
    Array<uint8_t> content;
    content.allocate(length);
    if (length > 0) file.read(content.data(), length);
    file.close();
    // The parser works on this buffer without copying it, so content has to live until parseText
    // returns.
    parseText(reinterpret_cast<const char*>(content.data()), length);
}

void VrmlImport::parseText(const char* data, int length)
{
    text = data;
    textLength = data && length > 0 ? length : 0;
    parse();
    text = nullptr;
    textLength = 0;
}

void VrmlImport::parse()
{
    position = 0;
    root = new VrmlSectionList;
    currentList = root.get();
    openLists.clear();
    names.reset(new NameIndex);
    nestingReported = false;
    long long replacedBefore = nonFiniteReplacements();
    for (;;) {
        scan(position);
        if (atEnd()) break;
        offerTopLevel();
    }
    // The counter is not reset for each parse, so the difference tells whether this text raised
    // it.
    if (nonFiniteReplacements() != replacedBefore)
        debugLog(String("VrmlImport::parse - numbers that are not finite read as 0 in:") + fileName);
    currentList = nullptr;
}

void VrmlImport::shiftToken(const String& token)
{
    previousToken = static_cast<String&&>(lastToken);
    lastToken = token;
}

// With a cursor other than position this looks ahead without moving the parser, yet lastToken and
// previousToken still shift.
void VrmlImport::readToken(String& token, int32_t* at)
{
    if (scan(*at)) {
        token = lastToken;
    } else {
        token = String();
    }
}

// At the end of the text lastToken keeps its former value, so a caller must test the result or
// atEnd, not the token. A '#' starts a comment only where a token could begin; within "a#b" it is
// an ordinary character.
bool VrmlImport::scan(int32_t& at)
{
    int32_t p = at;
    if (!skipSpace(text, textLength, p)) {
        at = textLength;
        return false;
    }
    int32_t start = p;
    if (isSingle(text[p])) {
        ++p;
    } else {
        while (p < textLength && !isBlank(text[p]) && !isSingle(text[p])) ++p;
    }
    at = p;
    previousToken = static_cast<String&&>(lastToken);
    lastToken = String(text + start, p - start);
    return true;
}

void VrmlImport::readQuotedString(String& result, int32_t* at)
{
    int32_t p = *at;
    // Comments are skipped first so that a quote inside one is not taken for the opening quote.
    // Other text before the quote is passed over.
    if (!skipSpace(text, textLength, p)) {
        *at = textLength;
        result = String();
        return;
    }
    while (p < textLength && text[p] != '"') ++p;
    if (p >= textLength) {
        *at = textLength;
        result = String();
        shiftToken(result);
        return;
    }
    int32_t start = ++p;
    while (p < textLength && text[p] != '"') ++p;
    result = String(text + start, p - start);
    // Steps over the closing quote; a string that is never closed runs to the end of the text,
    // where there is none.
    if (p < textLength) ++p;
    *at = p;
    shiftToken(result);
}

float VrmlImport::nextFloat()
{
    float value = nextToken().getFloat();
    keepFinite(&value, 1);
    return value;
}

// The reference is to lastToken, so its text changes with the next token read; copy it to keep it.
const String& VrmlImport::nextToken()
{
    static const String none;
    return scan(position) ? lastToken : none;
}

// With a type only closed nodes are found, so a node cannot refer to itself or to one still open
// around it. Without a type open nodes count too. Null when nothing matches.
VrmlSectionList* VrmlImport::getSectionByName(const String& name, const char* typeName)
{
    const auto& map = typeName ? names->byTypeAndName : names->byName;
    auto found = map.find(typeName ? std::string(typeName) + '\0' + keyOf(name) : keyOf(name));
    if (found != map.end()) return found->second.list;
    debugLog("VrmlImport::getSectionByName - section not found");
    return nullptr;
}

// The section's name, type and node list must be set before this call, as the index reads them.
void VrmlImport::indexNode(int index, bool closed)
{
    TreePath path = names->openPath;
    path.push_back(index);
    names->add((*currentList)[index], path, true, closed);
}

bool VrmlImport::openNode(const String& name, const char* typeName)
{
    if (openLists.getCount() >= maximumNesting) {
        if (!nestingReported) {
            fatalError(String("VrmlImport::parse - nodes nested deeper than ") + String(maximumNesting) +
                       " levels:" + fileName);
            nestingReported = true;
        }
        // Nothing has been appended or opened here, so no closeNode may follow a false answer.
        return false;
    }
    auto* list = new VrmlSectionList;
    VrmlSection* s = currentList->append();
    s->name = name;
    s->typeName = typeName;
    s->setNode(list);
    indexNode(currentList->getCount() - 1, false);
    // Pushed only after indexNode, which adds the index to openPath itself; the other way round
    // the path would hold it twice.
    names->openPath.push_back(currentList->getCount() - 1);
    *openLists.append() = list;
    currentList = list;
    return true;
}

// Needs an open node. The parent list is restored first because the last index in openPath counts
// within it, and the path is popped last because the index entry needs it whole.
void VrmlImport::closeNode()
{
    openLists.setSize(openLists.getCount() - 1);
    currentList = openLists.getCount() > 0 ? openLists[openLists.getCount() - 1] : root.get();
    // Only now may a reference of the node's type point to it.
    names->add((*currentList)[names->openPath.back()], names->openPath, false, true);
    names->openPath.pop_back();
}

// Ends at the first "}" it reads itself, so a reader that takes a nested node has to consume that
// node's closing brace. The end of the text also ends the body.
void VrmlImport::readNodeBody(void (VrmlImport::*offer)())
{
    for (;;) {
        nextToken();
        if (atEnd() || lastToken == "}") break;
        (this->*offer)();
    }
}

// Routes and switches are offered here but not in offerChild; shapes are offered there but not
// here.
void VrmlImport::offerTopLevel()
{
    readViewpoint();
    readTimeSensor();
    readInterpolator("CoordinateInterpolator");
    readInterpolator("PositionInterpolator");
    readInterpolator("OrientationInterpolator");
    readInterpolator("ColorInterpolator");
    readRoute();
    readSwitch();
    readTransform();
    readPointLight();
    readDirectionalLight();
    readSpotLight();
}

void VrmlImport::offerChild()
{
    readTimeSensor();
    readViewpoint();
    readInterpolator("CoordinateInterpolator");
    readInterpolator("PositionInterpolator");
    readInterpolator("OrientationInterpolator");
    readInterpolator("ColorInterpolator");
    readPointLight();
    readSpotLight();
    readDirectionalLight();
    readShape();
    readTransform();
}
