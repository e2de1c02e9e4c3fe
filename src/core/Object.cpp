/*
 * Default record operations that log a message and leave the file untouched, for classes without a
 * record of their own.
 */
#include "core/Object.h"

#include "core/diagnostics.h"

Object::~Object() = default;

void Object::serialize(wFile&)
{
    debugLog("Object::serialize - called but not implemented");
}

void Object::import(wFile&)
{
    debugLog("Object::import - called but not implemented");
}
