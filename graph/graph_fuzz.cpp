// libFuzzer target: an arbitrary project block loaded with an arbitrary size,
// then an arbitrary sequence of edits, resets, loads, stored graphs and reads
// on arbitrary graphs. Built with AddressSanitizer, so any access outside the
// graph set or the block buffer stops the run. After every step the checks
// below stop it where the set differs from what the graph rules say it must
// hold (as the tests' reference, graph_reference.h, reads them, and a drag's
// clamps as the rules state them), where a graph that must be a curve is
// none, and where a read of the value tables differs from EvaluateGraph on the
// graph as it is. Each stop names the step, the graph and the rule.
//
// Input: [flags:1][size:4][block bytes...][ops: 10 bytes each...]
// flags bit 0: start from the reset set rather than the zero set as loaded.
// The block part is as long as bits 1..7 of flags say, times 128 bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graph.h"
#include "graph_reference.h"
#include "value_tables.h"

namespace {

struct Reader {
    const uint8_t *data;
    size_t size;

    bool Take(void *out, size_t n)
    {
        if (size < n)
            return false;
        memcpy(out, data, n);
        data += n;
        size -= n;
        return true;
    }
};

// Where the run is, for the message of a failed check: -1 before the steps.
int32_t step = -1;
int32_t stepGraph = -1;

void Check(bool condition, const char *rule)
{
    if (condition)
        return;
    fprintf(stderr, "graph_fuzz: step %d, graph %d: %s\n", step, stepGraph, rule);
    abort();
}

// What the set must hold after each step, by the rules, and which graphs must
// be curves: every graph reset, started or loaded, and kept so by every edit.
// A graph stored as no curve is outside the rules: edits of it promise only
// to leave one without a usable count alone, and whatever they leave in one
// with a usable count is taken as it is.
GraphSet expected;
bool mustBeCurve[kGraphCount];

reference::Curve ExpectedCurve(int32_t g)
{
    return reference::AsCurve(expected.graphs[g]);
}

void ExpectCurve(int32_t g, const reference::Curve &curve)
{
    reference::StoreCurve(curve, &expected.graphs[g]);
}

// A reset as the rules have it: the diagonal in the first two slots, the
// rest as they were.
void ExpectReset(int32_t g)
{
    reference::Curve curve = ExpectedCurve(g);
    reference::Reset(&curve);
    ExpectCurve(g, curve);
    mustBeCurve[g] = true;
}

// A load as the rules have it: the first size bytes of the block over the
// set's image (at most a whole block) and nothing after them; each record it
// touched is then a curve, the loaded bytes' own where they make one, else
// the diagonal with the rest of the slots as loaded.
void ExpectLoad(const uint8_t *block, int32_t size)
{
    if (size <= 0)
        return;
    if (size > kProjectBlockSize)
        size = kProjectBlockSize;
    memcpy(&expected, block, (size_t)size);
    for (int32_t g = 0; g * (int32_t)sizeof(Graph) < size; g++) {
        reference::Curve curve = ExpectedCurve(g);
        if (!reference::IsCurve(curve))
            reference::Reset(&curve);
        ExpectCurve(g, curve);
        mustBeCurve[g] = true;
    }
}

// A drag of a curve's point, as the rules state it: the point keeps to its
// edge (an end) or stays strictly between its neighbours, ending exactly one
// column from a neighbour it was dragged onto or beyond; its y is the
// cursor's, held within 0..255; nothing else moves.
void CheckDrag(const Graph &before, const Graph &after, int32_t index, int32_t x, int32_t y)
{
    Check(after.count == before.count, "a drag keeps the count");
    for (int32_t i = 0; i < before.count; i++)
        if (i != index)
            Check(memcmp(&after.points[i], &before.points[i], sizeof(GraphPoint)) == 0,
                  "a drag moves no other point");
    if (index < 0 || index >= before.count)
        return;
    const GraphPoint &moved = after.points[index];
    Check(moved.y == (y < 0 ? 0 : y > kMaxY ? kMaxY : y), "a dragged point takes the cursor's y within 0..255");
    if (index == 0) {
        Check(moved.x == 0, "the first point stays on the left edge");
    } else if (index == before.count - 1) {
        Check(moved.x == kMaxX, "the last point stays on the right edge");
    } else {
        int32_t left = before.points[index - 1].x, right = before.points[index + 1].x;
        if (x <= left)
            Check(moved.x == left + 1, "a point dragged onto or past its left neighbour ends one column right of it");
        else if (x >= right)
            Check(moved.x == right - 1, "a point dragged onto or past its right neighbour ends one column left of it");
        else
            Check(moved.x == x, "a point dragged between its neighbours goes to the cursor's x");
    }
}

// The set against the rules, after every step.
void CheckSet()
{
    for (int32_t g = 0; g < kGraphCount; g++) {
        stepGraph = g;
        const Graph &graph = graphSet.graphs[g];
        if (mustBeCurve[g])
            Check(reference::IsCurve(reference::AsCurve(graph)),
                  "a graph reset, started, loaded or edited since is a curve: 2..32 points, x strictly "
                  "increasing from 0 to 511, y within 0..255");
        Check(memcmp(&graph, &expected.graphs[g], sizeof graph) == 0,
              "the graph is what the rules make of it, every slot and the count");
    }
}

// The reads getvalue makes, against their definition.
void CheckRead(int32_t g, int32_t position)
{
    const Graph *graph = &graphSet.graphs[g];
    Check((int32_t)ReadGraphValue((size_t)g, position) == EvaluateGraph(position, graph),
          "a read of the value table is the graph's evaluation");
    if ((uint32_t)position < (uint32_t)kGraphWidth)
        Check((int32_t)ReadGraphColumn((size_t)g, (size_t)position) == EvaluateGraph(position, graph),
              "a column read of the value table is the graph's evaluation");
}

// Every column from first on, stride apart, and the positions outside.
void CheckGraphReads(int32_t g, int32_t first, int32_t stride)
{
    static const int32_t kOutside[] = {INT32_MIN, -70000, -1, 512, 70000, INT32_MAX};
    for (int32_t x = first; x < kGraphWidth; x += stride)
        CheckRead(g, x);
    for (int32_t position : kOutside)
        CheckRead(g, position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in = {data, size};
    uint8_t flags = 0;
    int32_t loadSize = 0;
    if (!in.Take(&flags, 1) || !in.Take(&loadSize, 4))
        return 0;
    step = -1;
    stepGraph = -1;

    static const GraphSet kZeroSet = {};
    StoreGraphSet(&kZeroSet);
    memset(&expected, 0, sizeof expected);
    memset(mustBeCurve, 0, sizeof mustBeCurve);
    if (flags & 1) {
        ResetAllGraphs();
        for (int32_t g = 0; g < kGraphCount; g++)
            ExpectReset(g);
    }
    CheckSet();

    // The host hands over at least as many bytes as it says, up to a whole
    // block; whatever the input does not supply is zero.
    static uint8_t block[kProjectBlockSize];
    size_t blockBytes = (size_t)(flags >> 1) * 128;
    memset(block, 0, sizeof block);
    if (blockBytes > in.size)
        blockBytes = in.size;
    if (blockBytes > sizeof block)
        blockBytes = sizeof block;
    in.Take(block, blockBytes);

    Check(ProjectLoad(NULL, NULL, block, loadSize) == 1, "a load answers 1");
    ExpectLoad(block, loadSize);
    CheckSet();

    // At the end, the graphs edited since their last whole read are read
    // whole, and every other one at every eighth column: all were written by
    // the load above, and starts, loads and wipes below write all again.
    uint64_t written = 0;
    struct Op {
        uint8_t kind;
        uint8_t graph;
        int32_t a;
        int16_t b;
        int16_t c;
    } __attribute__((packed)) op;
    for (step = 0; in.Take(&op, sizeof op); step++) {
        int32_t g = op.graph % kGraphCount;
        stepGraph = g;
        Graph *graph = GraphToEdit(g);
        const Graph old = *graph;
        reference::Curve curve = ExpectedCurve(g);
        bool isCurve = reference::IsCurve(curve);
        // A graph stored as no curve can still have a usable count; the
        // point operations promise nothing but safety there.
        bool usable = graph->count >= 2 && graph->count <= kMaxPoints;
        bool pointOperation = false;
        written |= (uint64_t)1 << g;
        switch (op.kind % 12) {
        case 0: {
            int32_t hit = HitTestPoint(graph, op.b, op.c);
            Check(hit >= -1 && hit < kMaxPoints, "a hit test gives -1 or a slot");
            Check(usable || hit == -1, "a graph without a usable count has no point to hit");
            if (isCurve)
                Check(hit == reference::HitTest(curve, op.b, op.c),
                      "a hit test finds the point whose 9 x 9 square holds the cursor, the higher index first");
            break;
        }
        case 1: {
            bool added = InsertPoint(graph, op.b, op.c);
            Check(!added || usable, "a graph without a usable count takes no point");
            if (isCurve)
                Check(added == reference::Insert(&curve, op.b, op.c),
                      "a Ctrl-click adds a point exactly where a free column at or left of it is");
            pointOperation = true;
            break;
        }
        case 2: {
            bool removed = DeletePoint(graph, op.a);
            Check(!removed || usable, "a graph without a usable count loses no point");
            if (isCurve)
                Check(removed == reference::Delete(&curve, op.a), "only interior points are deleted");
            pointOperation = true;
            break;
        }
        case 3:
        case 4: {
            int32_t index = op.kind % 12 == 3 ? op.a % 40 : op.a;
            MovePoint(graph, index, op.b, op.c);
            if (isCurve) {
                CheckDrag(old, *graph, index, op.b, op.c);
                reference::Move(&curve, index, op.b, op.c);
            }
            pointOperation = true;
            break;
        }
        case 5: {
            int32_t value = EvaluateGraph(op.a, graph);
            Check(value >= 0 && value <= kMaxValue, "a value is within 0..255");
            if (isCurve) {
                reference::Values values;
                reference::Evaluate(curve, &values);
                Check(value == reference::ValueAt(values, op.a),
                      "a curve's value is the line between the points either side, rounded toward the left one's");
            }
            break;
        }
        case 6:
            ResetGraph(graph);
            ExpectReset(g);
            break;
        case 7:  // start-up
            ResetAllGraphs();
            for (int32_t other = 0; other < kGraphCount; other++)
                ExpectReset(other);
            break;
        case 8:  // a load of the input's block with any size
            Check(ProjectLoad(NULL, NULL, block, op.a) == 1, "a load answers 1");
            ExpectLoad(block, op.a);
            break;
        case 9: {  // a test storing a graph of its own, as it likes
            Graph stored = *graph;
            stored.points[(uint16_t)op.b % kMaxPoints] = {(int16_t)op.a, op.c};
            stored.count = op.a >> 16;
            StoreGraph(g, &stored);
            expected.graphs[g] = stored;
            mustBeCurve[g] = reference::IsCurve(reference::AsCurve(stored));
            break;
        }
        case 10:  // a process where the plug-in never started
            StoreGraphSet(&kZeroSet);
            memset(&expected, 0, sizeof expected);
            memset(mustBeCurve, 0, sizeof mustBeCurve);
            break;
        default:
            CheckGraphReads(g, 0, 1);
            written &= ~((uint64_t)1 << g);
            break;
        }
        if (pointOperation) {
            if (isCurve)
                ExpectCurve(g, curve);
            else if (usable)  // outside the rules: taken as it is
                expected.graphs[g] = *graph;
            else
                Check(memcmp(graph, &old, sizeof old) == 0, "a graph without a usable count is left alone");
        }
        CheckSet();
        stepGraph = g;
        // The next reads see the operation, in this graph and in another.
        CheckRead(g, op.a);
        CheckRead(g, op.b);
        CheckRead((g + 1) % kGraphCount, op.c);
    }
    for (int32_t g = 0; g < kGraphCount; g++) {
        stepGraph = g;
        if (written >> g & 1)
            CheckGraphReads(g, 0, 1);
        else
            CheckGraphReads(g, g % 8, 8);
    }

    // Whatever happened, a save is the set's exact image.
    static uint8_t saved[kProjectBlockSize];
    int32_t query = 0;
    Check(ProjectSave(NULL, NULL, NULL, &query) == 1 && query == kProjectBlockSize, "a size query gives 8448");
    Check(ProjectSave(NULL, NULL, saved, NULL) == 1, "a save answers 1");
    Check(memcmp(saved, &graphSet, sizeof saved) == 0, "a save is the set's image");
    return 0;
}
