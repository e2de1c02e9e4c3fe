#pragma once

#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class Renderer;
class MeshContainer;

// Text as three-dimensional letters: the nodes of one font scene, each named after the
// character it shows ('A' to 'Z' by themselves, digits as "_" and the digit, the signs
// ( ) , . ? ! + - as "_AUF", "_ZU", "_COMMA", "_POINT", "_FRAGEZEICHEN", "_AUSRUFEZEICHEN",
// "_PLUS", "_MINUS"). The caller places object transform 0 for each character and advances the
// place itself; a character without a node is a fatal lookup miss.
class MeshFont : public Object {
public:
    explicit MeshFont(Renderer* renderer);

    // Takes the scene from rmObject and prepares it once more.
    void load(const String& name);
    // Draws the character at the caller's object transform with its node's rotation and scale
    // (not its position in the font scene); a space draws nothing.
    void renderChar(char c);

    // The node name of a character; empty for a character the font has no node for.
    static String getNodeName(char c);
    Ref<MeshContainer> getScene() const { return scene; }

private:
    Renderer* renderer;
    Ref<MeshContainer> scene;
};
