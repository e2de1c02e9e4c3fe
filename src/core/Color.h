#pragma once

#include <cstdint>

#include "core/Object.h"

// A colour of four float components, nominally 0 to 1. Used as a plain value.
class Color : public Object {
public:
    Color() = default;
    Color(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
    Color(const Color& other) = default;
    Color& operator=(const Color& other)
    {
        r = other.r;
        g = other.g;
        b = other.b;
        a = other.a;
        return *this;
    }

    float getR() const { return r; }
    float getG() const { return g; }
    float getB() const { return b; }
    float getA() const { return a; }
    void setR(float v) { r = v; }
    void setG(float v) { g = v; }
    void setB(float v) { b = v; }
    void setA(float v) { a = v; }
    void set(float nr, float ng, float nb, float na)
    {
        r = nr;
        g = ng;
        b = nb;
        a = na;
    }

    // 0xAARRGGBB, each component times 255 truncated; nothing is clamped or masked, so callers
    // whose values may leave 0..1 clamp first.
    uint32_t toARGB() const;
    // Limits every component to 0..1; a component that is not a number becomes 0.
    void clamp();

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    float r = 0, g = 0, b = 0, a = 1;
};

// (0, 0, 0, 0): the clear colour of modes, layers and filters.
extern const Color blackColor;
