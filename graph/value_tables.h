// Each graph of the set evaluated once at every position, for getvalue, which
// scripts call per pixel or per particle: per graph a byte for each of the
// 512 columns, one for every position below 0 and one for every position past
// 511 (the evaluation is constant beyond both edges, so the table is exact
// everywhere). A graph's table is rebuilt by the first read after the graph
// changed.
//
// Every write of a graph in the set must therefore mark it, after writing:
// the editing operations and ProjectLoad do; code that writes graphSet
// directly (tests, benchmarks) calls MarkGraphChanged or MarkAllGraphsChanged
// itself. Marking a graph outside the set does nothing.
//
// The tables are read by C++ here and, under LuaJIT, by the FFI code of the
// second Lua module (lua/rivo_grapheditor_jit.lua), which receives the
// layout below as text: it is written once, as the fields' declaration.
#ifndef RIVO_GRAPH_VALUE_TABLES_H
#define RIVO_GRAPH_VALUE_TABLES_H

#include <stddef.h>
#include <stdint.h>

#include "graph.h"

enum GraphValuesState {
    kValuesStale = 0,     // what a mark stores, and the zero state of the process
    kValuesBuilding = 1,  // a build is under way; a mark during it keeps it from publishing
    kValuesCurrent = 2
};

// state is read and written atomically only; building is held by the one
// thread that builds; columns holds 512 per graph (one shift to a graph's
// row); beyond holds the value below 0, then past 511. Plain C types and
// literal sizes, since the FFI parses this same text.
#define GRAPH_VALUE_TABLES_FIELDS \
    uint32_t state[64];           \
    uint32_t building[64];        \
    uint8_t columns[64][512];     \
    uint8_t beyond[64][2];

struct GraphValueTables {
    GRAPH_VALUE_TABLES_FIELDS
};

#define GRAPH_VALUE_TABLES_TEXT_OF(fields) #fields
#define GRAPH_VALUE_TABLES_TEXT(fields) GRAPH_VALUE_TABLES_TEXT_OF(fields)
// "uint32_t state[64]; ...": the fields as the FFI declares them.
#define GRAPH_VALUE_TABLES_FIELDS_TEXT GRAPH_VALUE_TABLES_TEXT(GRAPH_VALUE_TABLES_FIELDS)

// The sizes above are the graph set's, and the layout has no padding: the
// FFI computes the same offsets on either word size.
static_assert(sizeof(((GraphValueTables *)0)->state) / sizeof(uint32_t) == kGraphCount, "a state per graph");
static_assert(sizeof(((GraphValueTables *)0)->columns) == kGraphCount * kGraphWidth, "512 columns per graph");
static_assert(sizeof(((GraphValueTables *)0)->beyond) == kGraphCount * 2, "two edges per graph");
static_assert(offsetof(GraphValueTables, state) == 0, "state first");
static_assert(offsetof(GraphValueTables, building) == 256, "building after 64 states");
static_assert(offsetof(GraphValueTables, columns) == 512, "columns after 64 build flags");
static_assert(offsetof(GraphValueTables, beyond) == 512 + 32768, "edges after the columns");
static_assert(sizeof(GraphValueTables) == 512 + 32768 + 128, "no padding at the end");

extern GraphValueTables graphValueTables;

void MarkGraphChanged(const Graph *graph);
void MarkAllGraphsChanged();

// The slow path of the reads below: brings the graph's table up to date,
// then reads it.
int32_t BuildAndReadGraphValue(size_t index, int32_t position);

static inline bool GraphValuesAreCurrent(size_t index)
{
    return __atomic_load_n(&graphValueTables.state[index], __ATOMIC_ACQUIRE) == kValuesCurrent;
}

// EvaluateGraph(column, &graphSet.graphs[index]) for index 0..63 and column
// 0..511, as the graph is at the time of the call.
static inline uint32_t ReadGraphColumn(size_t index, size_t column)
{
    if (__builtin_expect(!GraphValuesAreCurrent(index), 0))
        return (uint32_t)BuildAndReadGraphValue(index, (int32_t)column);
    return graphValueTables.columns[index][column];
}

// EvaluateGraph(position, &graphSet.graphs[index]) for index 0..63 and any
// position.
uint32_t ReadGraphValue(size_t index, int32_t position);

#endif
