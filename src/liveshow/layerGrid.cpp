/*
 * Builds a flat, regular grid mesh in memory: it sizes all arrays first, then fills the vertices
 * row by row, then two triangles per cell. Both counts must be at least 1, because the positions
 * divide by them.
 */
#include "liveshow/layerGrid.h"

#include "render/Mesh.h"

Ref<Mesh> makeLayerGrid(int columns, int rows, float halfWidth, float halfHeight, float z, float textureScale,
                        int channels)
{
    Ref<Mesh> grid(new Mesh);
    Mesh& m = *grid;
    // A grid of 4 columns and 2 rows has 3 * 5 = 15 vertices and 16 faces.
    const int points = (rows + 1) * (columns + 1);
    const int faces = 2 * rows * columns;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = false;
    m.setNumberOfTextureSets(channels);
    m.setNumberOfVertices(points);
    m.setNumberOfNormals(points);
    m.addColors(points, false);
    for (int channel = 0; channel < channels; channel++) {
        m.getTexCoordSet(channel)->setCount(points, 2);
        m.getTexFaceSet(channel)->setCount(faces);
    }
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            const int v = j + i * (columns + 1);
            // With 4 columns and halfWidth 0.5, column 1 lies at 0.25 - 0.5 = -0.25.
            m.getVertex(v)->set(float(j) * halfWidth * 2 / float(columns) - halfWidth,
                                halfHeight - float(i) * halfHeight * 2 / float(rows), z);
            m.getNormal(v)->set(0, 0, -1);
            m.getColor(v)->set(1, 1, 1, 1);
            for (int channel = 0; channel < channels; channel++)
                m.getTexCoordSet(channel)->get(v)->set(float(j) / float(columns) * textureScale,
                                                       float(i) / float(rows) * textureScale, 0, 0);
        }
    }
    m.setNumberOfFaces(faces);
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            // b is the cell's top left vertex and e its first face. For row 1, column 2 of 4
            // columns, b is 7, the other corners are 8, 13 and 12, and the faces are 12 and 13.
            const int b = j + i * (columns + 1);
            const int e = (j + i * columns) * 2;
            m.getFace(e)->setVertexIndices(b, b + 1, b + columns + 2)->normalIndicesFromVertices()
                ->colorIndicesFromVertices()->setMaterial(0);
            m.getFace(e + 1)->setVertexIndices(b + columns + 2, b + columns + 1, b)->normalIndicesFromVertices()
                ->colorIndicesFromVertices()->setMaterial(0);
            // Coordinates are stored one per vertex, so the texture faces reuse the vertex
            // indices.
            for (int channel = 0; channel < channels; channel++) {
                m.getTexFaceSet(channel)->get(e)->setIndices(b, b + 1, b + columns + 2);
                m.getTexFaceSet(channel)->get(e + 1)->setIndices(b + columns + 2, b + columns + 1, b);
            }
        }
    }
    return grid;
}
