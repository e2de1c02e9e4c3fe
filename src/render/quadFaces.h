#pragma once

class Mesh;

// The two triangles of a quad over four vertices in order round its edge: 0 1 2 and 2 3 0,
// colour 0 at every corner. With appended set, the indices count from the mesh's append bases
// (after an addVertices/addFaces with the base flag), as when one mesh holds many quads.
void setQuadFaces(Mesh& mesh, int material, bool appended);
// The same two triangles on the texture faces of one channel.
void setQuadTexFaces(Mesh& mesh, int channel, bool appended);
