// The undo history alone: which typed steps join into one.
#include "job/edit_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkelo {
namespace {

// The steps that Undo would take back, newest first.
std::vector<EditStep> StepsTakenBack(EditHistory& history) {
    // Each step is copied as it is taken back, so the list does not depend on the history's
    // pointers staying valid.
    std::vector<EditStep> steps;
    while (const EditStep* step = history.TakeBack()) steps.push_back(*step);
    return steps;
}

TEST(EditHistory, TypingJoinsOnlyTypingThatGoesOnWhereTheLastTypingEnded) {
    // Two characters typed at offset 3 end at offset 5, the only place where more typing can join
    // them.
    const EditStep typedAb{3, "", "ab", true};
    struct Case {
        const char* name;
        EditStep first, second;
        std::size_t steps;
        const char* newestInserted;
    };
    // Each row but the first breaks one condition for joining: the place, an empty selection in
    // either step, or typing in both. Joined steps read "abc"; otherwise the newest is "c" alone.
    const Case cases[] = {
        {"typed right after", typedAb, {5, "", "c", true}, 1, "abc"},
        {"typed elsewhere", typedAb, {4, "", "c", true}, 2, "c"},
        {"typed over a selection", typedAb, {5, "x", "c", true}, 2, "c"},
        {"pasted right after", typedAb, {5, "", "c", false}, 2, "c"},
        {"typed right after a paste", {3, "", "ab", false}, {5, "", "c", true}, 2, "c"},
        {"typed after typing over a selection", {3, "x", "ab", true}, {5, "", "c", true}, 2, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditHistory history;
        history.Record(c.first);
        history.Record(c.second);
        const std::vector<EditStep> steps = StepsTakenBack(history);
        ASSERT_EQ(steps.size(), c.steps);
        EXPECT_EQ(steps.front().inserted, c.newestInserted);
        // The oldest step starts at 3 in both outcomes, as a joined step keeps the first one's
        // place.
        EXPECT_EQ(steps.back().at, 3u);
    }
}

}  // namespace
}  // namespace tarkelo
