// The graph model: 64 piecewise-linear curves in a 512 x 256 space, their
// evaluation, the point-editing operations and the project block.
// No platform calls: this builds and runs anywhere.
#ifndef RIVO_GRAPH_GRAPH_H
#define RIVO_GRAPH_GRAPH_H

#include <stddef.h>
#include <stdint.h>

enum {
    kGraphCount = 64,       // graphs in the set
    kMaxPoints = 32,        // point slots per graph
    kGraphWidth = 512,      // x runs 0..511, the editor's width
    kGraphHeight = 256,     // y runs 0..255, the editor's height
    kMaxX = kGraphWidth - 1,
    kMaxY = kGraphHeight - 1,
    kMaxValue = 255,        // a value is 255 - y: top edge 255, bottom edge 0
    kHitRadius = 4          // a point is under the cursor within 4 pixels
};

// One control point. y is in screen sense: 0 at the top edge.
struct GraphPoint {
    int16_t x;
    int16_t y;
};

// One curve: slots 0..count-1 hold its points in ascending x order. Slots at
// and beyond count keep whatever they last held and are saved with the rest.
struct Graph {
    GraphPoint points[kMaxPoints];
    int32_t count;
};

struct GraphSet {
    Graph graphs[kGraphCount];
};

// The one set of graphs in the process, shared by the editor, the host
// callbacks and the Lua module. Zero until start-up resets it. Read-only
// here: the set changes only through the functions below, each of which
// counts what it writes (graphChanges).
extern const GraphSet &graphSet;

// The layout is the project block's format: it must never change.
static_assert(sizeof(GraphPoint) == 4, "a point is 4 bytes");
static_assert(offsetof(GraphPoint, x) == 0 && offsetof(GraphPoint, y) == 2, "point fields");
static_assert(sizeof(Graph) == 132, "a graph record is 132 bytes");
static_assert(offsetof(Graph, points) == 0 && offsetof(Graph, count) == 128, "graph fields");
static_assert(sizeof(GraphSet) == 8448, "the project block is 8448 bytes");

enum { kProjectBlockSize = (int)sizeof(GraphSet) };

// How many times each graph of the set has been written, kept beside the set
// (the project block is the set's bytes alone). What is made from a graph,
// such as its value table, keeps the count it was made from and is current
// while that is still the graph's count: a count goes up after every write of
// its graph, so a copy of the graph taken after reading the count is at least
// as new as the count. The zeroing of the set in a fresh process counts as its
// first write, so that zeroed memory matches no count. Written by this model
// alone, read atomically (GraphChangeCount). Plain C types and literal sizes,
// since the FFI of the second Lua module parses this same text.
#define GRAPH_CHANGES_FIELDS uint32_t count[64];

struct GraphChanges {
    GRAPH_CHANGES_FIELDS
};

static_assert(sizeof(((GraphChanges *)0)->count) / sizeof(uint32_t) == kGraphCount, "a count per graph");
static_assert(offsetof(GraphChanges, count) == 0 && sizeof(GraphChanges) == 256, "no padding");

extern GraphChanges graphChanges;

static inline uint32_t GraphChangeCount(size_t index)
{
    return __atomic_load_n(&graphChanges.count[index], __ATOMIC_ACQUIRE);
}

// The graph of the set with that index (0..63), for the editing operations
// below, which count their own writes. Anything else writes through
// StoreGraphSetBytes. (The set itself is no const object: only the view of it
// here is.)
static inline Graph *GraphToEdit(int32_t index)
{
    return const_cast<Graph *>(&graphSet.graphs[index]);
}

// Writes that are no edit: bytes offset..offset + size - 1 of the set's image
// (the project block's layout; within 0..8447) replaced with whatever they
// hold, nothing checked or repaired, and the count of every graph they reach
// raised. ProjectLoad writes through it, and so do tests and benchmarks that
// put a graph or a whole set of their own in place.
void StoreGraphSetBytes(int32_t offset, const void *bytes, int32_t size);

static inline void StoreGraph(int32_t index, const Graph *graph)
{
    StoreGraphSetBytes(index * (int32_t)sizeof(Graph), graph, (int32_t)sizeof(Graph));
}

static inline void StoreGraphSet(const GraphSet *graphs)
{
    StoreGraphSetBytes(0, graphs, (int32_t)sizeof(GraphSet));
}

// Whether a graph is a curve this model can edit and draw: 2..32 points,
// first at x 0, last at x 511, x strictly increasing, y within 0..255.
bool IsValidGraph(const Graph *graph);

// The editing operations below take any graph: one of the set (from
// GraphToEdit), whose count they raise after writing, or one of the
// caller's own.

// The rising diagonal (0,255)-(511,0). Slots 2..31 are left as they are.
void ResetGraph(Graph *graph);
void ResetAllGraphs();

// The value (255 - y, interpolated) at a position on the x scale. A graph
// whose count is outside 2..32 evaluates as the default diagonal. Never reads
// past slot 31 nor divides by a zero width, whatever the slots hold.
int32_t EvaluateGraph(int32_t position, const Graph *graph);

// Point editing. On a graph whose count is outside 2..32 each of these
// changes nothing (-1 / false / false / nothing).
int32_t HitTestPoint(const Graph *graph, int32_t x, int32_t y);
bool InsertPoint(Graph *graph, int32_t x, int32_t y);  // true: repaint
bool DeletePoint(Graph *graph, int32_t index);          // true: removed
void MovePoint(Graph *graph, int32_t index, int32_t x, int32_t y);

// Host callbacks that move the project block; plain C calling convention.
// The filter record and edit handle are the host's and are not used.
extern "C" int ProjectSave(void *filter, void *edit, void *data, int32_t *sizeOut);
extern "C" int ProjectLoad(void *filter, void *edit, void *data, int32_t size);

#endif
