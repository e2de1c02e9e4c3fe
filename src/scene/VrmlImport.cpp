#include "scene/VrmlImport.h"

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "io/dataPath.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isSingle(char c)
{
    return c == '(' || c == ')' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// Skips blanks and comments; false at the end of the text.
bool skipSpace(const char* text, int32_t length, int32_t& p)
{
    for (;;) {
        while (p < length && isBlank(text[p])) ++p;
        if (p >= length) return false;
        if (text[p] != '#') return true;
        while (p < length && text[p] != '\r' && text[p] != '\n') ++p;
        if (p < length) ++p;
    }
}

} // namespace

VrmlImport::VrmlImport(Renderer* renderer) : renderer(renderer) {}

VrmlImport::~VrmlImport() = default;

void VrmlImport::loadVrml(const String& name)
{
    fileName = name;
    String path;
    if (!makeDataPath(path, name, "wrl", "vrml")) {
        fatalError(String("VrmlImport::loadVrml - file not found:") + name);
        // Nothing to read: the tree is left empty, so the scene built from it is empty too.
        root = new VrmlSectionList;
        return;
    }
    wFile file(path, false);
    int length = file.size(true);
    if (length < 0) length = 0;
    Array<uint8_t> content;
    content.allocate(length);
    if (length > 0) file.read(content.data(), length);
    file.close();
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
    nestingReported = false;
    long long replacedBefore = nonFiniteReplacements();
    for (;;) {
        scan(position);
        if (atEnd()) break;
        offerTopLevel();
    }
    if (nonFiniteReplacements() != replacedBefore)
        debugLog(String("VrmlImport::parse - numbers that are not finite read as 0 in:") + fileName);
    currentList = nullptr;
}

void VrmlImport::shiftToken(const String& token)
{
    previousToken = static_cast<String&&>(lastToken);
    lastToken = token;
}

void VrmlImport::readToken(String& token, int32_t* at)
{
    if (scan(*at)) {
        token = lastToken;
    } else {
        token = String();
    }
}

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

const String& VrmlImport::nextToken()
{
    static const String none;
    return scan(position) ? lastToken : none;
}

VrmlSectionList* VrmlImport::getSectionByName(const String& name, const char* typeName)
{
    if (root) {
        Array<VrmlSectionList*> queue;
        *queue.append() = root.get();
        for (int q = 0; q < queue.getCount(); ++q) {
            VrmlSectionList* list = queue[q];
            for (int i = 0; i < list->getCount(); ++i) {
                const VrmlSection& s = (*list)[i];
                VrmlSectionList* nodeList = s.getNodeList();
                if (!nodeList) continue;
                bool fits = !typeName || (s.typeName == typeName && !isOpen(nodeList));
                if (fits && s.name == name) return nodeList;
                *queue.append() = nodeList;
            }
        }
    }
    debugLog("VrmlImport::getSectionByName - section not found");
    return nullptr;
}

bool VrmlImport::isOpen(const VrmlSectionList* list) const
{
    for (int i = 0; i < openLists.getCount(); ++i) {
        if (openLists[i] == list) return true;
    }
    return false;
}

bool VrmlImport::openNode(const String& name, const char* typeName)
{
    if (openLists.getCount() >= maximumNesting) {
        if (!nestingReported) {
            fatalError(String("VrmlImport::parse - nodes nested deeper than ") + String(maximumNesting) +
                       " levels:" + fileName);
            nestingReported = true;
        }
        return false;
    }
    auto* list = new VrmlSectionList;
    VrmlSection* s = currentList->append();
    s->name = name;
    s->typeName = typeName;
    s->setNode(list);
    *openLists.append() = list;
    currentList = list;
    return true;
}

void VrmlImport::closeNode()
{
    openLists.setSize(openLists.getCount() - 1);
    currentList = openLists.getCount() > 0 ? openLists[openLists.getCount() - 1] : root.get();
}

void VrmlImport::readNodeBody(void (VrmlImport::*offer)())
{
    for (;;) {
        nextToken();
        if (atEnd() || lastToken == "}") break;
        (this->*offer)();
    }
}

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
