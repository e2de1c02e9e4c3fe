/*
 * Fills a mesh's neighbour words by brute force and counts the edges without a single clear
 * partner. For each face edge it lists the matching edges of the other faces, and a lone match is
 * written into both faces.
 */
#pragma once

#include <vector>

#include "render/Mesh.h"

// The winged-edge words computed the direct way: every face edge compared with every other
// face. Quadratic in the face count; the tests and the benchmark hold the mesh's own method
// against it.
struct ReferenceEdgeCounts {
    int unconnected = 0;
    int severalConnected = 0;
    // Counts matches, not edges, so one edge can add several.
    int degenerate = 0;
};

inline ReferenceEdgeCounts referenceWingedEdges(Mesh& mesh)
{
    ReferenceEdgeCounts counts;
    int faceCount = mesh.faces.getCount();
    struct Candidate {
        int face, edge;
    };
    std::vector<Candidate> list;
    for (int f = 0; f < faceCount; ++f) {
        for (int e = 0; e < 3; ++e) {
            int g = mesh.faces[f].vertexIndices[e];
            int t = mesh.faces[f].vertexIndices[(e + 1) % 3];
            list.clear();
            for (int l = 0; l < faceCount; ++l) {
                if (l == f) continue;
                const int* v = mesh.faces[l].vertexIndices;
                int shared = 0;
                for (int k = 0; k < 3; ++k) shared += (v[k] == g) + (v[k] == t);
                if (shared < 2) continue;
                int edge;
                if ((v[0] == g && v[1] == t) || (v[0] == t && v[1] == g)) {
                    edge = 0;
                } else if ((v[1] == g && v[2] == t) || (v[1] == t && v[2] == g)) {
                    edge = 1;
                } else if ((v[2] == g && v[0] == t) || (v[2] == t && v[0] == g)) {
                    edge = 2;
                } else {
                    // Two corners matched without forming the edge, as when face (5, 5, 7) meets
                    // edge 5-6. The face still counts as a match, entered as edge 0.
                    ++counts.degenerate;
                    edge = 0;
                }
                list.push_back({l, edge});
            }
            if (list.size() == 1) {
                mesh.faces[f].neighbors[e] = list[0].face + (list[0].edge << 27);
                // The other face's own turn may overwrite this, so the face order can affect the
                // result.
                mesh.faces[list[0].face].neighbors[list[0].edge] = f + (e << 27);
            } else if (list.empty()) {
                mesh.faces[f].neighbors[e] = 0xFFFF;
                ++counts.unconnected;
            } else {
                // The word is left alone and keeps any value written earlier from the other side.
                ++counts.severalConnected;
            }
        }
    }
    mesh.wingedEdgesToCompute = false;
    return counts;
}
