#pragma once

#include "bases/PartSTDFunctions.h"

// Base of a live-show part or overlay layer: it keeps its owner (a mode or another part) and
// answers every query from it, so parts can own parts.
class PartSTD : public PartSTDFunctions {
public:
    explicit PartSTD(PartSTDFunctions* owner) : owner(owner) {}

    int getLastKey() override { return owner->getLastKey(); }
    int getKey(int index) override { return owner->getKey(index); }
    float getController(int index) override { return owner->getController(index); }
    float getFloatValue() override { return owner->getFloatValue(); }
    Renderer* getRenderer() override { return owner->getRenderer(); }

    PartSTDFunctions* getOwner() const { return owner; }

private:
    PartSTDFunctions* const owner;
};
