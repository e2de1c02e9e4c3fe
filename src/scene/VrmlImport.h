#pragma once

#include <cstdint>
#include <memory>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "scene/VrmlSection.h"

class Renderer;
class MeshContainer;

// Turns a VRML 97 text into a scene in two passes: loadVrml reads the file and parses it into a
// tree of VrmlSection records, createMeshContainer builds a MeshContainer from that tree.
//
// The reader is a token scanner with one reader per supported node type, not a general VRML
// parser: a reader recognises its keyword as the token read last, appends a section for it and
// consumes tokens up to the node's closing brace, offering each token to the readers of its
// fields and child nodes. Every token no reader recognises is skipped, so malformed text never
// stops the parse.
class VrmlImport : public Object {
public:
    // Deeper nesting of nodes is refused with a fatal report; the refused node is skipped.
    static constexpr int maximumNesting = 256;

    explicit VrmlImport(Renderer* renderer = nullptr);
    ~VrmlImport() override;

    // Reads the VRML file of that name (extension "wrl", data kind "vrml") and parses it. A
    // missing file is fatal and leaves an empty tree.
    void loadVrml(const String& name);
    // Parses a text held in memory into a new tree; the text is not kept.
    void parseText(const char* data, int length);
    // A new scene built from the tree, not yet referenced; the caller takes it into a Ref and
    // prepares it.
    MeshContainer* createMeshContainer();

    // The top-level list of the tree; null before the first parse.
    VrmlSectionList* getRoot() const { return root.get(); }
    Renderer* getRenderer() const { return renderer; }
    String getFileName() const { return fileName; }
    const String& getLastToken() const { return lastToken; }
    const String& getPreviousToken() const { return previousToken; }

    // Parses the current text into a new tree.
    void parse();
    // The next word, or one of ( ) , [ ] { } as a token of its own; the empty token at the end
    // of the text. Blanks, tabs, line ends and comments from '#' to the line end separate tokens.
    void readToken(String& token, int32_t* position);
    // The next text between double quotes, without escapes; whatever stands before the opening
    // quote is passed over.
    void readQuotedString(String& text, int32_t* position);
    // The list of the first node section of that name, breadth first over the tree read so far;
    // null with a log line when there is none. With a type, only a node of that type that has
    // been closed counts, so a reference can never point into a node still being read.
    VrmlSectionList* getSectionByName(const String& name, const char* typeName = nullptr);

private:
    bool atEnd() const { return position >= textLength; }
    void shiftToken(const String& token);
    // Reads the next token into lastToken, shifting the old one into previousToken; false at
    // the end of the text, where both stay as they are.
    bool scan(int32_t& at);
    // The token just read, or the empty token at the end of the text.
    const String& nextToken();
    // The next token as a number; one that is not finite (1e999) reads as 0.
    float nextFloat();

    bool openNode(const String& name, const char* typeName);
    void closeNode();
    void readNodeBody(void (VrmlImport::*offer)());
    // Enters the node section at that index of the current list into the name index: under its
    // name at once, under its type and name when it is closed.
    void indexNode(int index, bool closed);

    void offerTopLevel();
    void offerChild();
    void offerTransform();
    void offerSwitch();
    void offerShape();
    void offerAppearance();
    void offerMaterial();
    void offerImageTexture();
    void offerTextureTransform();
    void offerIndexedFaceSet();
    void offerSphere();
    void offerCoordinate();
    void offerTextureCoordinate();
    void offerNormal();
    void offerColor();
    void offerViewpoint();
    void offerTimeSensor();
    void offerPositionKeys();
    void offerOrientationKeys();
    void offerPointLight();
    void offerSpotLight();
    void offerDirectionalLight();

    // Node readers: each does nothing unless its keyword is the token read last.
    void readTransform();
    void readSwitch();
    void readShape();
    void readAppearance();
    void readMaterial();
    void readImageTexture();
    void readTextureTransform();
    void readIndexedFaceSet();
    void readCoordinate();
    void readTextureCoordinate();
    void readNormal();
    void readColor();
    void readViewpoint();
    void readTimeSensor();
    void readPointLight();
    void readSpotLight();
    void readDirectionalLight();
    void readInterpolator(const char* type);
    void readSphere();
    void readChildren();
    void readChoice();
    void readRoute();

    // "USE name" after the field name.
    void readCoordUse();
    void readTexCoordUse();
    void readMaterialUse();
    void readGeometryUse();
    void readNodeUse(const char* field, const char* typeName);

    // Field readers: each does nothing unless the token read last is its field name.
    void readVector(const char* field);
    void readVector2(const char* field);
    void readQuaternion(const char* field);
    void readFloat(const char* field);
    void readInt(const char* field);
    void readBool(const char* field);
    void readString(const char* field);

    // Array readers: "[", elements with optional commas, "]".
    void readArrayColor();
    void readArrayPoint(int components);
    void readArrayVector();
    void readArrayCoordIndex();
    void readArrayTexCoordIndex();
    void readArrayColorIndex();
    void readArrayNormalIndex();
    void readArrayKey();
    void readArrayKeyValue(bool rotations);
    void readArray(const char* field, const char* reader, int32_t elementKind, int components);
    void readElement(VrmlSection& element, int32_t elementKind, int components);

    const char* text = nullptr;
    int32_t textLength = 0;
    Ref<VrmlSectionList> root;
    VrmlSectionList* currentList = nullptr;
    String lastToken;
    String previousToken;
    int32_t position = 0;
    Renderer* renderer;
    String fileName;
    // The node lists being read, innermost last.
    Array<VrmlSectionList*> openLists;
    // The first node section of each name (and of each type and name among closed ones) in
    // breadth-first order, kept up to date as the tree grows.
    struct NameIndex;
    std::unique_ptr<NameIndex> names;
    bool nestingReported = false;
};
