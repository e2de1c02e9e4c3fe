#pragma once

// Small meshes for the display, particle and shadow tests, built the way effects build theirs.

#include <cstring>

#include "render/Mesh.h"

namespace testmeshes {

// An axis-aligned cube of 8 shared vertices and 12 triangles, every side wound clockwise as
// seen from outside (the front faces of the renderer's default culling). Vertex v lies at the
// corner whose x, y and z are positive for bits 0, 1 and 2 of v. With coordinates, channel 0
// holds 4 coordinates per side, shared by the side's two triangles. With perTriangleNormals,
// triangle t names normal t at all three corners.
inline void makeCube(Mesh& mesh, float half = 1, Vector3 centre = Vector3(), bool coordinates = true,
                     bool perTriangleNormals = false)
{
    mesh.setNumberOfVertices(8);
    for (int v = 0; v < 8; v++)
        mesh.vertices[v] = Vector3(centre.x + ((v & 1) ? half : -half), centre.y + ((v & 2) ? half : -half),
                                   centre.z + ((v & 4) ? half : -half));
    if (mesh.getNumMaterials() == 0) mesh.setNumberOfMaterials(1);
    mesh.setNumberOfFaces(12);
    mesh.setNumberOfTextureSets(coordinates ? 1 : 0);
    if (coordinates) {
        mesh.getTexCoordSet(0)->setCount(24, 2);
        mesh.getTexFaceSet(0)->setCount(12);
    }
    if (perTriangleNormals) mesh.setNumberOfNormals(12);

    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int s = 0; s < 6; s++) {
        Vector3 n = normals[s];
        Vector3 up = n.y != 0 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        Vector3 right;
        right.setCross(n, up);
        // Corners clockwise seen from outside: top left, top right, bottom right, bottom left.
        Vector3 corners[4] = {n - right + up, n + right + up, n + right - up, n - right - up};
        int index[4];
        for (int k = 0; k < 4; k++)
            index[k] = (corners[k].x > 0 ? 1 : 0) + (corners[k].y > 0 ? 2 : 0) + (corners[k].z > 0 ? 4 : 0);
        mesh.faces[2 * s].setVertexIndices(index[0], index[1], index[2]);
        mesh.faces[2 * s + 1].setVertexIndices(index[2], index[3], index[0]);
        if (coordinates) {
            TexCoordSet* set = mesh.getTexCoordSet(0);
            set->get(4 * s)->set(0, 0, 0, 0);
            set->get(4 * s + 1)->set(1, 0, 0, 0);
            set->get(4 * s + 2)->set(1, 1, 0, 0);
            set->get(4 * s + 3)->set(0, 1, 0, 0);
            mesh.getTexFaceSet(0)->get(2 * s)->setIndices(4 * s, 4 * s + 1, 4 * s + 2);
            mesh.getTexFaceSet(0)->get(2 * s + 1)->setIndices(4 * s + 2, 4 * s + 3, 4 * s);
        }
    }
    for (int t = 0; t < 12; t++) {
        if (perTriangleNormals) {
            mesh.faces[t].setNormalIndices(t, t, t);
            mesh.normals[t] = normals[t / 2];
        }
    }
}

// A square in the plane y = height, of half edge `half`, facing up (clockwise seen from above).
inline void makeFloor(Mesh& mesh, float half, float height)
{
    mesh.setNumberOfVertices(4);
    mesh.vertices[0] = Vector3(-half, height, half);
    mesh.vertices[1] = Vector3(half, height, half);
    mesh.vertices[2] = Vector3(half, height, -half);
    mesh.vertices[3] = Vector3(-half, height, -half);
    if (mesh.getNumMaterials() == 0) mesh.setNumberOfMaterials(1);
    mesh.setNumberOfFaces(2);
    mesh.faces[0].setVertexIndices(0, 1, 2);
    mesh.faces[1].setVertexIndices(2, 3, 0);
}

// Paints every vertex of a mesh in one colour.
inline void paint(Mesh& mesh, Color colour)
{
    mesh.colors.setSize(1);
    mesh.colors[0] = colour;
    for (Face& f : mesh.faces) f.setColorIndices(0, 0, 0);
}

inline float floatAt(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

inline uint32_t wordAt(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace testmeshes
