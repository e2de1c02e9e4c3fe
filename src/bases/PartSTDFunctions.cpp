/*
 * Gives the queries of a part owner harmless answers, each logged, so a class overrides only those
 * it can answer.
 */
#include "bases/PartSTDFunctions.h"

#include "core/diagnostics.h"

namespace {
void notImplemented() { debugLog("PartSTDFunctions - function not implemented"); }
} // namespace

int PartSTDFunctions::getLastKey()
{
    notImplemented();
    return 0;
}

int PartSTDFunctions::getKey(int)
{
    notImplemented();
    return 0;
}

float PartSTDFunctions::getController(int)
{
    notImplemented();
    return 0.0f;
}

float PartSTDFunctions::getFloatValue()
{
    notImplemented();
    return 0.0f;
}

Renderer* PartSTDFunctions::getRenderer()
{
    // The null goes back to the caller, which must test it before using the Renderer.
    notImplemented();
    return nullptr;
}
