/*
 * Tests for the plug-in's graph code: the shared graph set and its reset, the validity check,
 * evaluation, the mouse edits, and the change counts each write must raise. Most tests use fixed
 * tables of inputs and answers. The rest draw random graphs, clicks and drags and compare the
 * plug-in with the reference model in graph_reference.h, value for value and record byte for byte,
 * stale slots included. Cases that need a valid graph build it with MakeGraph or ResetGraph. Tests
 * that call ResetAllGraphs rewrite the global set that later tests read.
 */
#include "graph.h"
#include "graph_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <string.h>

namespace {

// A graph holding the given points in slots 0 onward and their number as its count; the caller
// passes no more points than a graph has slots.
Graph MakeGraph(std::initializer_list<GraphPoint> points)
{
    Graph graph;
    // Zeroed first so that stale slots and padding are fixed: SamePoints compares whole records
    // with memcmp, so two graphs made from the same list must match byte for byte.
    memset(&graph, 0, sizeof graph);
    int32_t n = 0;
    for (const GraphPoint &p : points)
        graph.points[n++] = p;
    graph.count = n;
    return graph;
}

// The count and every slot, the stale ones after a bar.
std::string Describe(const reference::Curve &graph)
{
    // For count 2 the text reads "count 2: (0,255) (511,0) | (…" with the bar before slot 2, the
    // first slot past the count.
    std::string text = "count " + std::to_string(graph.count) + ":";
    for (int32_t i = 0; i < kMaxPoints; i++)
        text += (i == graph.count ? " | (" : " (") + std::to_string(graph.points[i].x) + "," +
                std::to_string(graph.points[i].y) + ")";
    return text;
}

// The whole record, count and every slot past the count included, so a test using it also catches
// writes into stale slots.
bool SamePoints(const Graph &a, const Graph &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// --- graph set ---------------------------------------------------------

TEST(GraphSet, IsZeroUntilResetThenHoldsTheDiagonalEverywhere)
{
    // This test binary never starts the plug-in, so the set is as loaded.
    for (const Graph &graph : graphSet.graphs)
        EXPECT_EQ(graph.count, 0);

    // The first loop holds only while nothing earlier in the binary has written the set; from here
    // on every graph is the diagonal, which later tests rely on.
    ResetAllGraphs();
    for (const Graph &graph : graphSet.graphs) {
        ASSERT_EQ(graph.count, 2);
        EXPECT_EQ(graph.points[0].x, 0);
        EXPECT_EQ(graph.points[0].y, 255);
        EXPECT_EQ(graph.points[1].x, 511);
        EXPECT_EQ(graph.points[1].y, 0);
        EXPECT_TRUE(reference::IsCurve(reference::AsCurve(graph)));
    }
}

TEST(GraphSet, ResetKeepsTheSlotsBeyondTheTwoEnds)
{
    // Five points in, so that a reset writing only slots 0 and 1 and the count leaves slots 2 to 4
    // as they were.
    Graph graph = MakeGraph({{0, 10}, {100, 20}, {200, 30}, {300, 40}, {511, 50}});
    ResetGraph(&graph);
    EXPECT_EQ(graph.count, 2);
    EXPECT_EQ(graph.points[0].x, 0);
    EXPECT_EQ(graph.points[0].y, 255);
    EXPECT_EQ(graph.points[1].x, 511);
    EXPECT_EQ(graph.points[1].y, 0);
    EXPECT_EQ(graph.points[2].x, 200);
    EXPECT_EQ(graph.points[3].x, 300);
    EXPECT_EQ(graph.points[4].x, 511);
    EXPECT_EQ(graph.points[4].y, 50);
}

TEST(GraphSet, ValidityCheckNamesEveryBrokenInvariant)
{
    struct Case {
        const char *what;
        Graph graph;
        bool valid;
    } cases[] = {
        {"diagonal", MakeGraph({{0, 255}, {511, 0}}), true},
        {"three points", MakeGraph({{0, 0}, {1, 255}, {511, 0}}), true},
        {"one point", MakeGraph({{0, 0}}), false},
        {"first not at 0", MakeGraph({{1, 0}, {511, 0}}), false},
        {"last not at 511", MakeGraph({{0, 0}, {510, 0}}), false},
        {"equal x", MakeGraph({{0, 0}, {100, 0}, {100, 0}, {511, 0}}), false},
        {"x going back", MakeGraph({{0, 0}, {200, 0}, {100, 0}, {511, 0}}), false},
        {"y below 0", MakeGraph({{0, -1}, {511, 0}}), false},
        {"y above 255", MakeGraph({{0, 0}, {511, 256}}), false},
    };
    // The checker takes a pointer and must judge each case from its slots alone.
    for (const Case &c : cases)
        EXPECT_EQ(IsValidGraph(&c.graph), c.valid) << c.what;

    // Valid points but a count outside 2..32, including zero, negative values and INT32_MIN, must
    // each fail before any slot is read.
    Graph graph = MakeGraph({{0, 0}, {511, 0}});
    for (int32_t count : {-5, 0, 1, 33, 1000, INT32_MIN}) {
        graph.count = count;
        EXPECT_FALSE(IsValidGraph(&graph)) << count;
    }
}

// --- evaluation --------------------------------------------------------

struct Expected {
    int32_t position;
    int32_t value;
};

// Each position's value from EvaluateGraph against the table, with the table's name and the
// position in any failure.
void ExpectValues(const Graph &graph, std::initializer_list<Expected> table, const char *what)
{
    for (const Expected &e : table)
        EXPECT_EQ(EvaluateGraph(e.position, &graph), e.value) << what << " at " << e.position;
}

TEST(EvaluateGraph, InterpolatesWithTruncationTowardTheLeftPoint)
{
    // Value is 255 - y, so this line runs from 0 to 255; at 255 the part is 255 * 255 / 511 =
    // 127.25, truncated to 127, and at 510 it is 130050 / 511 = 254.5, giving 254.
    ExpectValues(MakeGraph({{0, 255}, {511, 0}}),
                 {{0, 0}, {1, 0}, {255, 127}, {256, 127}, {510, 254}, {511, 255}, {-1, 0}, {600, 255}},
                 "rising diagonal");
    // Falling from 255 to 0, truncation rounds up: at 3 the drop is 765 / 511 = 1.49, taken as 1,
    // so 254; at 255 the drop is 127, giving 128.
    ExpectValues(MakeGraph({{0, 0}, {511, 255}}),
                 {{0, 255}, {1, 255}, {3, 254}, {255, 128}, {511, 0}},
                 "falling diagonal");
    // Values 0, 200 and 255 at x 0, 100 and 511: at 300 the rise is 55 * 200 / 411 = 26.8, giving
    // 226; at 101 it is 55 / 411, truncated to 0, so 200.
    ExpectValues(MakeGraph({{0, 255}, {100, 55}, {511, 0}}),
                 {{50, 100}, {99, 198}, {100, 200}, {101, 200}, {300, 226}, {511, 255}},
                 "three points");
    // Any position below 0 reads the first point's value and any at or past 512 the last point's,
    // even at the int32_t extremes.
    ExpectValues(MakeGraph({{0, 255}, {511, 0}}),
                 {{INT32_MIN, 0}, {INT32_MAX, 255}, {512, 255}},
                 "far outside");
}

TEST(EvaluateGraph, AGraphWithoutAUsableCountEvaluatesAsTheDiagonal)
{
    Graph graph = MakeGraph({{0, 100}, {300, 7}, {511, 100}});
    for (int32_t count : {-5, 0, 1, 33, 1000, INT32_MIN}) {
        graph.count = count;
        // Evaluation takes a pointer to the graph; the copy checks it writes nothing, not even to
        // fix the count.
        Graph before = graph;
        ExpectValues(graph, {{0, 0}, {255, 127}, {511, 255}, {-1, 0}, {600, 255}}, "bad count");
        EXPECT_TRUE(SamePoints(graph, before));
    }
}

TEST(EvaluateGraph, ForeignSlotsGiveAValueInRangeWithoutDividingByZero)
{
    struct Case {
        const char *what;
        Graph graph;
    } cases[] = {
        {"all points on one x", MakeGraph({{5, 0}, {5, 255}, {5, 10}})},
        {"x going back", MakeGraph({{511, 0}, {0, 255}})},
        {"extreme coordinates", MakeGraph({{-32768, 32767}, {32767, -32768}})},
        {"extreme y, close x", MakeGraph({{0, -32768}, {1, 32767}, {2, -32768}})},
    };
    // Slots that break the rules but have a usable count: equal x on every point, x running
    // backward and extreme int16_t values must still give values in 0..255.
    for (const Case &c : cases) {
        for (int32_t position = -2; position <= 513; position++) {
            int32_t value = EvaluateGraph(position, &c.graph);
            ASSERT_GE(value, 0) << c.what << " at " << position;
            ASSERT_LE(value, 255) << c.what << " at " << position;
        }
    }

    // Slots of pure noise with every usable count: the search stays within
    // the curve's own slots and the arithmetic within its width.
    std::mt19937 random(99);
    for (int32_t round = 0; round < 3000; round++) {
        Graph graph;
        for (GraphPoint &p : graph.points)
            p = {(int16_t)random(), (int16_t)random()};
        // Counts cycle through 2..kMaxPoints, so every usable count meets noise in both its own
        // slots and the stale ones.
        graph.count = 2 + round % (kMaxPoints - 1);
        for (int32_t position = -2; position <= 513; position++) {
            int32_t value = EvaluateGraph(position, &graph);
            ASSERT_TRUE(value >= 0 && value <= 255) << "round " << round << " at " << position;
        }
    }
}

// A valid graph of count points, its x and y drawn from the given ranges
// of the editor's, and the slots beyond count filled with noise.
Graph RandomValidGraph(std::mt19937 &random, int32_t count, int32_t xLow, int32_t xHigh)
{
    // Every slot starts as noise; slots 0..count-1 are then overwritten, so the stale slots stay
    // noise and a reader that strays past the count is caught.
    Graph graph;
    for (GraphPoint &p : graph.points)
        p = {(int16_t)random(), (int16_t)random()};
    // The inner x: the first count - 2 of the range's columns shuffled.
    int32_t columns[kGraphWidth], span = xHigh - xLow + 1;
    for (int32_t i = 0; i < span; i++)
        columns[i] = xLow + i;
    // Slot 0 keeps x 0 from this initializer and slot count-1 gets kMaxX below, so only the inner
    // slots are drawn.
    int32_t xs[kMaxPoints] = {0};
    for (int32_t n = 1; n < count - 1; n++) {
        // A partial shuffle: the pick comes from the columns not yet used and is swapped into
        // position n-1, so the inner x are distinct; e.g. for n 1 any of the span's columns may be
        // chosen. This needs span >= count - 2, which holds for every shape below.
        int32_t pick = n - 1 + (int32_t)(random() % (uint32_t)(span - (n - 1)));
        std::swap(columns[n - 1], columns[pick]);
        xs[n] = columns[n - 1];
    }
    // Only the inner x are sorted, slots 1..count-2; with xLow >= 1 and xHigh <= 510 they stay
    // strictly between 0 and the last x. For count 2 the range is empty.
    std::sort(xs + 1, xs + count - 1);
    xs[count - 1] = kMaxX;
    for (int32_t i = 0; i < count; i++) {
        uint32_t r = random();
        // Extremes often, so that steep and flat segments both come up.
        int32_t y = r % 4 == 0 ? 0 : r % 4 == 1 ? kMaxY : (int32_t)(r / 4 % kGraphHeight);
        graph.points[i] = {(int16_t)xs[i], (int16_t)y};
    }
    graph.count = count;
    return graph;
}

TEST(EvaluateGraph, AgreesWithTheReferenceOnEveryValidGraph)
{
    // Four shapes, 40 rounds and every count from 2 to kMaxPoints; crowded shapes give segments
    // one column wide and steep ones.
    std::mt19937 random(5150);
    struct Shape {
        const char *what;
        int32_t xLow, xHigh;
    } shapes[] = {
        {"spread", 1, 510},
        {"crowded at the left", 1, 40},
        {"crowded at the right", 470, 510},
        {"crowded in the middle", 240, 280},
    };
    for (const Shape &shape : shapes) {
        for (int32_t round = 0; round < 40; round++) {
            for (int32_t count = 2; count <= kMaxPoints; count++) {
                Graph graph = RandomValidGraph(random, count, shape.xLow, shape.xHigh);
                ASSERT_TRUE(reference::IsCurve(reference::AsCurve(graph)));
                reference::Values values;
                reference::Evaluate(reference::AsCurve(graph), &values);
                // The range reaches well past both ends, so below and beyond values are compared
                // too.
                for (int32_t position = -600; position <= 1200; position++)
                    ASSERT_EQ(EvaluateGraph(position, &graph), reference::ValueAt(values, position))
                        << shape.what << ", " << count << " points, at " << position;
            }
        }
    }
}

// --- point editing -----------------------------------------------------

TEST(HitTestPoint, FindsThePointWithinFourPixelsAndPrefersTheHigherIndex)
{
    // The squares of the points at x 100 and 105 overlap: at (101, 104) both are within 4, and
    // index 2 wins since the search runs from the highest index down.
    Graph graph = MakeGraph({{0, 255}, {100, 100}, {105, 100}, {511, 0}});
    struct Case {
        int32_t x, y, index;
    } cases[] = {
        {0, 255, 0},   {4, 251, 0},   {5, 255, -1},  {0, 250, -1}, {-4, 259, 0},
        {96, 100, 1},  {100, 104, 1}, {101, 104, 2}, {109, 96, 2}, {110, 100, -1},
        {507, 4, 3},   {511, 5, -1},  {300, 128, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HitTestPoint(&graph, c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(InsertPoint, TakesTheLargestFreeXAtOrLeftOfTheClick)
{
    struct Case {
        const char *what;
        Graph graph;
        int32_t x, y;
        bool result;
        Graph after;
    } cases[] = {
        {"on the last point's column", MakeGraph({{0, 255}, {511, 0}}), 511, 10, true,
         MakeGraph({{0, 255}, {510, 10}, {511, 0}})},
        {"on the first point's column", MakeGraph({{0, 255}, {511, 0}}), 0, 10, false,
         MakeGraph({{0, 255}, {511, 0}})},
        {"two taken columns", MakeGraph({{0, 0}, {100, 0}, {101, 0}, {511, 0}}), 101, 50, true,
         MakeGraph({{0, 0}, {99, 50}, {100, 0}, {101, 0}, {511, 0}})},
        {"in the middle", MakeGraph({{0, 255}, {511, 0}}), 200, 100, true,
         MakeGraph({{0, 255}, {200, 100}, {511, 0}})},
        {"every column left of it taken", MakeGraph({{0, 0}, {1, 0}, {2, 0}, {511, 0}}), 2, 9, false,
         MakeGraph({{0, 0}, {1, 0}, {2, 0}, {511, 0}})},
        {"y above the window", MakeGraph({{0, 255}, {511, 0}}), 20, -40, true,
         MakeGraph({{0, 255}, {20, 0}, {511, 0}})},
        {"y below the window", MakeGraph({{0, 255}, {511, 0}}), 20, 9000, true,
         MakeGraph({{0, 255}, {20, 255}, {511, 0}})},
        {"x left of the window", MakeGraph({{0, 255}, {511, 0}}), -3, 9, false,
         MakeGraph({{0, 255}, {511, 0}})},
        {"x right of the last point", MakeGraph({{0, 255}, {511, 0}}), 600, 9, false,
         MakeGraph({{0, 255}, {511, 0}})},
    };
    // On failure the graph must equal its case's unchanged copy: a refused insert writes nothing.
    for (Case &c : cases) {
        EXPECT_EQ(InsertPoint(&c.graph, c.x, c.y), c.result) << c.what;
        EXPECT_TRUE(SamePoints(c.graph, c.after)) << c.what;
    }
}

TEST(InsertPoint, AFullGraphRefusesMore)
{
    Graph graph = MakeGraph({{0, 255}, {511, 0}});
    // Thirty inserts at x 10 to 300, all in free columns, bring the count from 2 to 32.
    for (int32_t i = 0; i < 30; i++)
        ASSERT_TRUE(InsertPoint(&graph, 10 + i * 10, i));
    ASSERT_EQ(graph.count, 32);
    Graph before = graph;
    EXPECT_FALSE(InsertPoint(&graph, 400, 3));
    EXPECT_TRUE(SamePoints(graph, before));
    EXPECT_TRUE(reference::IsCurve(reference::AsCurve(graph)));
}

TEST(DeletePoint, RemovesInteriorPointsOnlyAndKeepsTheStaleLastSlot)
{
    Graph graph = MakeGraph({{0, 255}, {100, 1}, {200, 2}, {511, 0}});
    Graph before = graph;
    for (int32_t index : {-1, 0, 3, 4, 32, INT32_MIN}) {
        EXPECT_FALSE(DeletePoint(&graph, index)) << index;
        EXPECT_TRUE(SamePoints(graph, before)) << index;
    }
    // Slots after the deleted one shift down one place, so the count drops to 3 while slot 3 is
    // not rewritten.
    EXPECT_TRUE(DeletePoint(&graph, 1));
    EXPECT_EQ(graph.count, 3);
    EXPECT_EQ(graph.points[1].x, 200);
    EXPECT_EQ(graph.points[2].x, 511);
    EXPECT_EQ(graph.points[3].x, 511);  // the old last slot is left behind
    EXPECT_EQ(graph.points[3].y, 0);
}

TEST(MovePoint, ClampsToTheWindowAndBetweenTheNeighbours)
{
    // Index 2 sits between neighbours at x 10 and 20.
    const Graph shaped = MakeGraph({{0, 255}, {10, 200}, {15, 128}, {20, 100}, {511, 0}});
    struct Case {
        const char *what;
        int32_t index, x, y;
        GraphPoint stored;
    } cases[] = {
        {"first point stays on the left edge", 0, 300, -20, {0, 0}},
        {"last point stays on the right edge", 4, 50, 400, {511, 255}},
        {"left of the left neighbour", 2, 5, 30, {11, 30}},
        {"right of the right neighbour", 2, 25, 30, {19, 30}},
        {"between", 2, 15, 30, {15, 30}},
        {"on the left neighbour", 2, 10, 30, {11, 30}},
        {"on the right neighbour", 2, 20, 30, {19, 30}},
        {"far outside", 2, -32768, 32767, {11, 255}},
    };
    for (const Case &c : cases) {
        // A fresh copy per case; index 2 may only land in columns 11..19, and y is clamped to
        // 0..255, so (5, 30) stores (11, 30) and (-32768, 32767) stores (11, 255).
        Graph graph = shaped;
        MovePoint(&graph, c.index, c.x, c.y);
        EXPECT_EQ(graph.points[c.index].x, c.stored.x) << c.what;
        EXPECT_EQ(graph.points[c.index].y, c.stored.y) << c.what;
        // Putting the dragged slot back makes the comparison check that every other slot and the
        // count are untouched.
        graph.points[c.index] = shaped.points[c.index];
        EXPECT_TRUE(SamePoints(graph, shaped)) << c.what << ": only the dragged point changes";
    }
}

TEST(MovePoint, AnIndexBeyondTheCurveWritesNothing)
{
    Graph graph = MakeGraph({{0, 255}, {100, 1}, {511, 0}});
    // A stale slot with a value unlike its neighbours, so a write to index 5 past the count shows.
    graph.points[5] = {77, 77};
    Graph before = graph;
    for (int32_t index : {-1, 3, 5, 31, 32, INT32_MAX}) {
        MovePoint(&graph, index, 50, 50);
        EXPECT_TRUE(SamePoints(graph, before)) << index;
    }
}

TEST(PointEditing, AGraphWithoutAUsableCountIsLeftAlone)
{
    Graph graph = MakeGraph({{0, 255}, {100, 1}, {511, 0}});
    for (int32_t count : {-5, 0, 1, 33, 1000, INT32_MIN}) {
        graph.count = count;
        Graph before = graph;
        // (100, 1) is a point's own spot, so -1 here comes from the count check and not from a
        // miss.
        EXPECT_EQ(HitTestPoint(&graph, 100, 1), -1);
        EXPECT_FALSE(InsertPoint(&graph, 50, 50));
        EXPECT_FALSE(DeletePoint(&graph, 1));
        MovePoint(&graph, 1, 50, 50);
        EXPECT_TRUE(SamePoints(graph, before)) << count;
    }
}

// The editing operations against the reference, driven by the same random
// clicks and drags: the same answers, and the same record byte for byte,
// stale slots included, after every step.
TEST(PointEditing, RandomClicksAndDragsKeepTheInvariantsAndMatchTheReference)
{
    std::mt19937 random(20261211);
    // A quarter of the draws land far outside, a quarter near 0, a quarter near the span's high
    // edge and a quarter inside, so clamping at both edges is exercised.
    auto coordinate = [&](int32_t span) {
        switch (random() % 4) {
        case 0: return (int32_t)(random() % 40000) - 20000;  // far outside
        case 1: return (int32_t)(random() % 20) - 10;        // near the low edge
        case 2: return span - 10 + (int32_t)(random() % 20);  // near the high edge
        default: return (int32_t)(random() % span);
        }
    };
    for (int32_t round = 0; round < 200; round++) {
        // Zeroed and then reset, with the model copied from it, so both start with the same stale
        // slots.
        Graph graph = MakeGraph({});
        ResetGraph(&graph);
        reference::Curve model = reference::AsCurve(graph);
        for (int32_t step = 0; step < 300; step++) {
            int32_t x = coordinate(kGraphWidth), y = coordinate(kGraphHeight);
            // Indices from -1 to 32, so ends, indices past the count and out-of-range ones all
            // come up.
            int32_t index = (int32_t)(random() % 34) - 1;
            switch (random() % 4) {
            case 0: {
                int32_t hit = HitTestPoint(&graph, x, y);
                ASSERT_EQ(hit, reference::HitTest(model, x, y)) << "round " << round << " step " << step;
                // A click as the editor handles it: a miss inserts and a hit deletes, with the hit
                // found by both sides first and compared.
                if (hit == -1)
                    ASSERT_EQ(InsertPoint(&graph, x, y), reference::Insert(&model, x, y))
                        << "round " << round << " step " << step << ": insert at " << x << "," << y;
                else
                    ASSERT_EQ(DeletePoint(&graph, hit), reference::Delete(&model, hit))
                        << "round " << round << " step " << step << ": delete " << hit;
                break;
            }
            case 1:
                ASSERT_EQ(DeletePoint(&graph, index), reference::Delete(&model, index))
                    << "round " << round << " step " << step << ": delete " << index;
                break;
            default:
                MovePoint(&graph, index, x, y);
                reference::Move(&model, index, x, y);
                break;
            }
            // After every step the graph must stay valid and equal the model in every byte, so an
            // edit that breaks the rules or touches a stale slot fails at once.
            ASSERT_TRUE(reference::IsCurve(reference::AsCurve(graph))) << "round " << round << " step " << step;
            ASSERT_EQ(memcmp(&graph, &model, sizeof model), 0)
                << "round " << round << " step " << step << ": " << Describe(reference::AsCurve(graph))
                << ", expected " << Describe(model);
        }
        reference::Values values;
        reference::Evaluate(model, &values);
        for (int32_t position = -3; position <= 514; position++)
            ASSERT_EQ(EvaluateGraph(position, &graph), reference::ValueAt(values, position))
                << "round " << round << " at " << position;
    }
}

// --- change counts -----------------------------------------------------

// Whatever is made from a graph is remade when its count moves: every write
// of the set must raise the count of each graph it may have written, and a
// call that writes nothing, or writes another graph, must leave it alone.
TEST(GraphChanges, EveryWriteRaisesTheCountsOfTheGraphsItWroteAndNoOther)
{
    // Each graph starts as the diagonal, so the edits of graphs 6 and 7 below have points to work
    // on.
    ResetAllGraphs();
    static unsigned char noise[kProjectBlockSize];
    std::mt19937 random(5);
    for (unsigned char &byte : noise)
        byte = (unsigned char)random();
    // Static, like noise, because the cases are lambdas without captures, taken as plain function
    // pointers.
    static Graph local;
    // Cases run in this order and share the set: graph 6 gets a point at index 1, which is then
    // dragged and deleted; the noisy loads are undone by "start-up" before the refused edits on
    // graph 7 expect the diagonal. With 132-byte records, bytes 1420..1483 fall in records 10 and
    // 11.
    struct Case {
        const char *what;
        void (*write)();
        int32_t first, last;  // the graphs written; none where first > last
    } cases[] = {
        {"reset", [] { ResetGraph(GraphToEdit(5)); }, 5, 5},
        {"insert", [] { InsertPoint(GraphToEdit(6), 100, 100); }, 6, 6},
        {"drag", [] { MovePoint(GraphToEdit(6), 1, 120, 30); }, 6, 6},
        {"drag of an end", [] { MovePoint(GraphToEdit(6), 2, 0, 30); }, 6, 6},
        {"delete", [] { DeletePoint(GraphToEdit(6), 1); }, 6, 6},
        {"stored graph", [] { StoreGraph(63, &graphSet.graphs[0]); }, 63, 63},
        {"load of one byte", [] { ProjectLoad(NULL, NULL, noise, 1); }, 0, 0},
        {"load of two records and a byte", [] { ProjectLoad(NULL, NULL, noise, 2 * 132 + 1); }, 0, 2},
        {"load of a block but a byte", [] { ProjectLoad(NULL, NULL, noise, kProjectBlockSize - 1); }, 0, 63},
        {"load of more than a block", [] { ProjectLoad(NULL, NULL, noise, INT32_MAX); }, 0, 63},
        {"start-up", [] { ResetAllGraphs(); }, 0, 63},
        {"stored set", [] { StoreGraphSet(&graphSet); }, 0, 63},
        {"bytes stored across two records", [] { StoreGraphSetBytes(10 * 132 + 100, noise, 64); }, 10, 11},
        {"bytes stored in the last record", [] { StoreGraphSetBytes(kProjectBlockSize - 1, noise, 1); }, 63, 63},
        {"no bytes stored", [] { StoreGraphSetBytes(132, noise, 0); }, 1, 0},
        {"refused insert left of the first point", [] { InsertPoint(GraphToEdit(7), 0, 5); }, 1, 0},
        {"refused delete of an end", [] { DeletePoint(GraphToEdit(7), 0); }, 1, 0},
        {"drag of a point the graph no longer has", [] { MovePoint(GraphToEdit(7), 9, 50, 50); }, 1, 0},
        {"load of nothing", [] { ProjectLoad(NULL, NULL, noise, 0); }, 1, 0},
        {"load without data", [] { ProjectLoad(NULL, NULL, NULL, kProjectBlockSize); }, 1, 0},
        {"save", [] { ProjectSave(NULL, NULL, noise, NULL); }, 1, 0},
        {"reads", [] {
             // A hit test and a read of graph 8 change nothing, so no count may rise.
             HitTestPoint(&graphSet.graphs[8], 0, 255);
             EvaluateGraph(100, &graphSet.graphs[8]);
         }, 1, 0},
        {"edits of a graph of the caller's own", [] {
             // A graph outside the set, even edited through every operation, must raise no count.
             ResetGraph(&local);
             InsertPoint(&local, 300, 3);
             MovePoint(&local, 1, 200, 4);
             DeletePoint(&local, 1);
         }, 1, 0},
    };
    for (const Case &c : cases) {
        // A copy of every count, so each graph's rise is measured from just before the call.
        const GraphChanges before = graphChanges;
        c.write();
        for (int32_t g = 0; g < kGraphCount; g++) {
            // Held as uint32_t, the rise is compared with 1 for the graphs in the case's range and
            // with 0 for all others.
            uint32_t raised = GraphChangeCount((size_t)g) - before.count[g];
            if (g >= c.first && g <= c.last)
                EXPECT_GE(raised, 1u) << c.what << ": graph " << g;
            else
                EXPECT_EQ(raised, 0u) << c.what << ": graph " << g;
        }
    }
}

}  // namespace
