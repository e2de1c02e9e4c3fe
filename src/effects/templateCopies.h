#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Vector3.h"

class Mesh;
class MeshContainer;
class Renderer;

// Many copies of one template scene in a single mesh, each moved to a frame of its own: the
// ray copies of Effect41 and the swarm of Effect42.

// The node's mesh when it has at least one face, else none.
Mesh* meshWithFaces(MeshContainer& scene, int node);

// The frame of a copy at p: z axis towards the centre, shrunk by 1 - |p - centre| / fade (0 when
// negative, and 0 for a fade distance of 0), its z axis stretched by stretch.
Matrix templateCopyFrame(const Vector3& p, const Vector3& centre, float fadeDistance, float stretch);

// Fills copies (one material, two-sided, one texture channel, dynamic display) with
// anchorCount copies of every node of the template scene that has faces, taking one
// loading-screen step every anchorCount / 10 copies. The template vertices get the nodes'
// vertices in the scene's world space. When materialPending is set, it is cleared and the first
// node's material 0 becomes the copies' material.
void buildTemplateCopies(Renderer* renderer, Mesh& copies, MeshContainer* templateScene, int anchorCount,
                         bool& materialPending, Array<Vector3>& templateVertices);

// Moves copy k of the mesh to the frame.
void placeTemplateCopy(Mesh& copies, const Array<Vector3>& templateVertices, int k, const Matrix& frame);

// Draws the copies as placed, recorded whole for the end of the scene, with world matrix 0 as
// the caller set it.
void drawTemplateCopies(Renderer* renderer, Mesh& copies);
