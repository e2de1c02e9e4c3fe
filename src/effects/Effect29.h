#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class SphereMapTexture;

// Where the plant's turtle stands: its frame (rotation and position, forward is local +y) and
// the length of the segments it draws.
class TurtleState : public Object {
public:
    Matrix frame;
    float segmentLength = 10;
};

// A plant grown from a bracketed L-system and drawn as a chain of thin three-sided spikes,
// sphere-mapped with "tronic2" and blended additively, three times turned about the y axis into
// a bush. Each turn of the turtle has a fixed random angle, drawn the first time that turn is
// met, and a slow sine sway on top of it; the plant is regenerated from the time in every
// drawing pass, so it waves while its branching never changes.
//
// Symbols: "F" draws a segment, "+" and "-" turn (alike), "[" pushes the turtle, "]" pops it;
// every other symbol draws nothing. A letter is drawn at its own level and replaced by its rule
// at the next one, down to the depth.
class Effect29 : public Effect {
public:
    explicit Effect29(Renderer* renderer);
    ~Effect29() override;

    // Time 0, depth 4, the axiom "F" with its one rule, a new one-material mesh, the texture,
    // the first generation and a dynamic display.
    void init();
    void setAxiom(const String& text) { axiom = text; }
    // The replacement of every later occurrence of the symbol.
    void setRule(char symbol, const String& replacement);
    // Rebuilds the plant mesh from the axiom with the current time.
    void generate();

    // Passes 1 and 16: regenerated, additive, deferred, three copies. Pass 4: the last
    // generation once, unblended.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Mesh* getMesh() const { return plant.get(); }
    int getTurnCount() const { return turns.getCount(); }
    const Vector3& getTurn(int index) const { return turns[index]; }
    int getTurtleStackDepth() const { return stack.getCount(); }
    int getDepth() const { return depth; }

private:
    void expand(uint8_t symbol, int level);
    void interpret(uint8_t symbol);
    void turn();
    void appendSpike(const Vector3& end);
    void drawOnce(const Matrix& world);

    Array<String> rules;
    int32_t depth = 4;
    String axiom;
    TurtleState turtle;
    Array<TurtleState> stack;
    Array<Vector3> turns;
    int32_t turnIndex = 0;
    int32_t sides = 3;
    Ref<Mesh> plant;
    Ref<SphereMapTexture> texture;
    // The vertex and face counts the display was built for: updating positions in place is
    // only right while the generation keeps that topology.
    int displayVertices = -1;
    int displayFaces = -1;
};
