/*
 * Writes the local corner numbers into faces 0 and 1 first and, for an appended quad, then adds
 * the bases to both, so with a vertex base of 4 the faces read 4 5 6 and 6 7 4.
 */
#include "render/quadFaces.h"

#include "render/Mesh.h"

void setQuadFaces(Mesh& mesh, int material, bool appended)
{
    Face* first = mesh.getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(material);
    Face* second = mesh.getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(material);
    if (!appended) return;
    first->addMeshBases(&mesh);
    second->addMeshBases(&mesh);
}

void setQuadTexFaces(Mesh& mesh, int channel, bool appended)
{
    TexFaceSet* set = mesh.getTexFaceSet(channel);
    TexFace* first = set->get(0)->setIndices(0, 1, 2);
    TexFace* second = set->get(1)->setIndices(2, 3, 0);
    if (!appended) return;
    first->addSetBase(&mesh, channel);
    second->addSetBase(&mesh, channel);
}
