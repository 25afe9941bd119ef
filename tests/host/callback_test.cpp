#include "base/callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Callback, EmptyIsFalseAndCallingItDoesNothing) {
    const base::Callback<int> none;
    const base::Callback<int> null = nullptr;
    EXPECT_FALSE(none);
    EXPECT_FALSE(null);
    none(1);
    null(2);
}

TEST(Callback, CallsTheLambdaWithItsArguments) {
    std::vector<std::string> seen;
    const base::Callback<const std::string&, int> record = [&seen](const std::string& s, int n) {
        seen.push_back(s + std::to_string(n));
    };
    ASSERT_TRUE(record);
    record("a", 1);
    record("b", 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2"}));
}

// What the forms keep: a lambda that outlives the expression that made it,
// copied and reassigned, capturing four words: an object, a member function
// pointer (two words) and a reference.
struct Target {
    int calls = 0;
    void Hit() { ++calls; }
};

TEST(Callback, CopiesKeepTheirOwnCapturesAfterTheOriginalIsGone) {
    Target target;
    int extra = 0;
    base::Callback<> copy;
    {
        void (Target::*hit)() = &Target::Hit;
        const base::Callback<> original = [&target, hit, &extra] {
            (target.*hit)();
            extra += 5;
        };
        copy = original;
        original();
    }
    copy();
    base::Callback<> moved = std::move(copy);
    moved();
    EXPECT_EQ(target.calls, 3);
    EXPECT_EQ(extra, 15);
    moved = nullptr;
    EXPECT_FALSE(moved);
}

}  // namespace
