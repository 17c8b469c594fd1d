// The project block is the byte image of the graph set: 64 records of 132
// bytes, little-endian, with nothing before, between or after them.
#include <string.h>

#include "graph.h"

extern "C" int ProjectSave(void *, void *, void *data, int32_t *sizeOut)
{
    if (data == NULL) {  // the host asks how large the block is
        if (sizeOut != NULL)
            *sizeOut = kProjectBlockSize;
        return 1;
    }
    memcpy(data, &graphSet, kProjectBlockSize);
    return 1;
}

extern "C" int ProjectLoad(void *, void *, void *data, int32_t size)
{
    if (data == NULL || size <= 0)
        return 1;
    if (size > kProjectBlockSize)  // never write past the set
        size = kProjectBlockSize;

    // Record by record: each one the copy touches takes the bytes it covers
    // over what it held. Nothing in the block vouches for its contents: a
    // record that is then no curve of ours becomes the default line, so the
    // editor and scripts only ever see valid graphs. Untouched records keep
    // what they had.
    const unsigned char *bytes = (const unsigned char *)data;
    for (int32_t g = 0; g * (int32_t)sizeof(Graph) < size; g++) {
        int32_t start = g * (int32_t)sizeof(Graph);
        size_t covered = (size_t)(size - start);
        Graph record;
        if (covered < sizeof record)
            record = graphSet.graphs[g];  // the part the copy does not reach stays
        else
            covered = sizeof record;
        memcpy(&record, bytes + start, covered);
        if (!IsValidGraph(&record))
            ResetGraph(&record);
        StoreGraph(g, &record);
    }
    return 1;
}
