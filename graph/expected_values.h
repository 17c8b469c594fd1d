// What a read of a graph in the set must give at each position, for the tests
// of the reads (the value tables, getvalue): a curve's value as the tests'
// reference has it; for what is no curve (a set before start-up, a test's
// direct writing), EvaluateGraph's, the plug-in's own choice there.
#ifndef RIVO_GRAPH_EXPECTED_VALUES_H
#define RIVO_GRAPH_EXPECTED_VALUES_H

#include "graph.h"
#include "graph_reference.h"

struct ExpectedValues {
    const Graph *graph;
    bool isCurve;
    reference::Values values;
};

// The graph as it is now; read again after it changes.
inline ExpectedValues ExpectedValuesOf(const Graph *graph)
{
    ExpectedValues expected;
    expected.graph = graph;
    reference::Curve curve = reference::AsCurve(*graph);
    expected.isCurve = reference::IsCurve(curve);
    reference::Evaluate(curve, &expected.values);
    return expected;
}

inline int32_t ExpectedAt(const ExpectedValues &expected, int32_t position)
{
    return expected.isCurve ? reference::ValueAt(expected.values, position)
                            : EvaluateGraph(position, expected.graph);
}

#endif
