// The host's size query, in every program that answers it: the graph model's
// tests and the Windows tests (project_block_calls.h).
#include "graph.h"
#include "graph_reference.h"
#include "project_block_calls.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>

namespace {

TEST(ProjectBlockSizeQuery, Answers8448AndTouchesNoGraph)
{
    // Shaped graphs with stale slots behind their counts, loaded whole.
    static GraphSet shaped;
    std::mt19937 random(1);
    for (Graph &graph : shaped.graphs) {
        reference::Curve curve;
        for (reference::Point &p : curve.points)
            p = {(int16_t)(random() % 512), (int16_t)(random() % 256)};
        reference::Reset(&curve);
        for (int32_t i = 0; i < 6; i++)
            reference::Insert(&curve, 1 + (int32_t)(random() % 510), (int32_t)(random() % 256));
        reference::Delete(&curve, 1);
        reference::StoreCurve(curve, &graph);
    }
    ASSERT_EQ(LoadProjectBlock(&shaped, (int32_t)sizeof shaped), 1);

    int32_t size = -1;
    EXPECT_EQ(SaveProjectBlock(NULL, &size), 1);
    EXPECT_EQ(size, 8448);
    static GraphSet after;
    memset(&after, 0xAB, sizeof after);
    ASSERT_EQ(SaveProjectBlock(&after, NULL), 1);
    EXPECT_EQ(memcmp(&after, &shaped, sizeof after), 0) << "the size query changed the graphs";
}

}  // namespace
