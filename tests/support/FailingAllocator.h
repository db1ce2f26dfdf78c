#pragma once
// Replaces the global allocation functions of the test executable that links it, so that a
// test can make the Nth allocation from now fail with std::bad_alloc, and can see the largest
// request made. An executable that links it loses AddressSanitizer's own operator new (its
// new/delete pairing checks), so the allocation sweeps run in executables of their own.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace ardel::test::alloc {

// The allocation that many requests from now throws; a negative count disarms.
void failAt(long countdown);
// The same, counting only the requests of the calling thread (a job's, armed from inside it,
// while other threads go on allocating).
void failOnThisThreadAt(long countdown);
// True when the armed failure has happened since the last failAt.
bool failureHappened();
// Allocations requested since the program started, on any thread (for code that must make
// none).
size_t allocationCount();
// Forgets, then records, the largest single request.
void resetLargestRequest();
size_t largestRequest();

// Runs `call` with the 0th, 1st, 2nd, ... allocation failing, until a call makes fewer
// allocations than that and so runs to its end with every one granted. After each call the
// failure is disarmed and `check` is told whether an allocation failed, to judge the outcome
// that `call` kept. Returns how many allocations the complete call made (at most `limit`).
long sweepAllocationFailures(const std::function<void()>& call, const std::function<void(bool allocationFailed)>& check,
                             long limit = 100000);

// The sweep for a reader that returns a morvel::Result: every run whose allocation failed
// fails, with the text `outOfMemory` when the input reads without failures (a bad input may
// still report its own fault first), and the complete run reads as the reference run did,
// `same` comparing the two values.
template <typename Read, typename Same>
void expectAllocationFailuresReported(Read read, const std::string& outOfMemory, Same same,
                                      const std::string& what = {}) {
    auto reference = read();
    std::optional<decltype(reference)> result;
    sweepAllocationFailures(
        [&] { result.emplace(read()); },
        [&](bool allocationFailed) {
            if (allocationFailed) {
                EXPECT_TRUE(result->failed()) << what;
                if (reference.succeeded()) {
                    EXPECT_EQ(result->getError().toStdString(), outOfMemory) << what;
                }
            } else if (reference.succeeded()) {
                EXPECT_TRUE(result->succeeded() && same(result->getValue(), reference.getValue())) << what;
            } else {
                EXPECT_EQ(result->getError().toStdString(), reference.getError().toStdString()) << what;
            }
            result.reset();
        });
}

// The same over every kept input of a fuzz target (tests/data/fuzz/<target>/), `read` given
// each file's bytes.
template <typename Read, typename Same>
void expectAllocationFailuresReportedForKeptInputs(const std::string& target, Read read, const std::string& outOfMemory,
                                                   Same same) {
    const auto inputs = filesIn(dataDir() / "fuzz" / target);
    ASSERT_FALSE(inputs.empty()) << target;
    for (const auto& path : inputs) {
        const std::string bytes = readFile(path);
        expectAllocationFailuresReported([&] { return read(bytes); }, outOfMemory, same, path.filename().string());
    }
}

}  // namespace ardel::test::alloc
