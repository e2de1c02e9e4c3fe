// The VRML reader on arbitrary text: the parse, then every lookup the scene builder makes (each
// DEF name found in the tree), and a walk over every section through the typed accessors.
#include <cstddef>
#include <cstdint>

#include "../core/silentSink.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/diagnostics.h"
#include "scene/VrmlImport.h"

namespace {

// Sums every value so that reading each section cannot be optimised away.
float walk(VrmlImport& vrml, const VrmlSectionList* list, int depth)
{
    float sum = 0;
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        sum += float(s.getBool()) + s.getFloat() + float(s.getInt());
        if (const Vector3* v = s.getVector()) sum += v->x + v->y + v->z;
        if (const Vector4* q = s.getQuaternion()) sum += q->w;
        if (const String* t = s.getString()) sum += float(t->getLength());
        if (s.isNode() && depth < 4) vrml.getSectionByName(s.name, s.typeName.getText());
        sum += walk(vrml, s.getArray(), depth + 1);
        sum += walk(vrml, s.getNodeList(), depth + 1);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    setDebugSink(&sink);
    VrmlImport vrml;
    vrml.parseText(reinterpret_cast<const char*>(data), int(size));
    volatile float sum = walk(vrml, vrml.getRoot(), 0);
    (void)sum;
    clearQuit();
    return 0;
}
