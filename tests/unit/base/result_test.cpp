// Reading the side of a Result that is not there ends the process with a message.
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using base::Failure;
using base::Result;

TEST(Result, ValueAndFailureSides) {
    Result<std::string> value = std::string("v");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "v");
    EXPECT_EQ(value->size(), 1u);

    const Result<std::string> failed = Failure{"why"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description, "why");
    // A failure made from plain text is not marked as worded; already_worded sets that mark and
    // leaves the kind at Failed.
    EXPECT_FALSE(failed.error().worded);

    // Without a value type, a default-made Result is the success.
    const Result<> done;
    EXPECT_TRUE(done);
    const Result<> not_done = Failure::already_worded("déjà dit");
    ASSERT_FALSE(not_done);
    EXPECT_TRUE(not_done.error().worded);
    EXPECT_EQ(not_done.error().kind, base::FailureKind::Failed);
}

TEST(Result, MoveOnlyValueMovesOut) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    // The move makes the dereference yield something that can be moved from; a unique_ptr could
    // not be copied out.
    std::unique_ptr<int> taken = *std::move(owned);
    EXPECT_EQ(*taken, 7);
}

TEST(ResultDeathTest, ReadingTheMissingSideIsACheckedFailure) {
    const Result<int> failed = Failure{"why"};
    // The statement runs in a child process and the pattern is a regular expression matched
    // against its error output, hence the escaped parentheses.
    EXPECT_DEATH((void)failed.value(), "value\\(\\) read on a failure");
    EXPECT_DEATH((void)*failed, "value\\(\\) read on a failure");

    Result<std::string> failed_text = Failure{"why"};
    // The arrow goes through the same check as value() and gives the same message.
    EXPECT_DEATH((void)failed_text->size(), "value\\(\\) read on a failure");

    const Result<int> value = 1;
    EXPECT_DEATH((void)value.error(), "error\\(\\) read on a success");

    const Result<> done;
    EXPECT_DEATH((void)done.error(), "error\\(\\) read on a success");
}

}  // namespace
