// The frame worker's one pending slot, delivery on the message thread, and destruction while
// a job runs or waits. Jobs block on gates so that every order is forced, not timed.
#include "app/render/worker/FrameWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/framework/system/LoopPump.h"

namespace ardel {
namespace {

using morvel::Image;

// A one-shot latch a job waits on.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Jobs that record that they ran; "A" waits for its gate once started.
struct Journal {
    std::mutex mutex;
    std::vector<char> ran, delivered;
    std::vector<bool> deliveredNull, onMessageThread;
    std::atomic<bool> aStarted{false}, aFinished{false};
    Gate gateA;
    const std::thread::id messageThread = std::this_thread::get_id();

    FrameWorker::Job job(char name, bool nullImage = false) {
        return [this, name, nullImage] {
            if (name == 'A') {
                aStarted = true;
                gateA.wait();
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ran.push_back(name);
            }
            if (name == 'A')
                aFinished = true;
            return nullImage ? Image() : Image(Image::ARGB, 2, 2, true);
        };
    }
    FrameWorker::Done done(char name) {
        return [this, name](Image image) {
            std::lock_guard<std::mutex> lock(mutex);
            delivered.push_back(name);
            deliveredNull.push_back(image.isNull());
            onMessageThread.push_back(std::this_thread::get_id() == messageThread);
        };
    }
    std::vector<char> ranSoFar() {
        std::lock_guard<std::mutex> lock(mutex);
        return ran;
    }
    std::size_t deliveredCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return delivered.size();
    }
};

void drainMessages() {
    auto& loop = morvel::MessageLoop::getInstance();
    while (loop.dispatchPending() > 0) {
    }
}

TEST(FrameWorker, RequestsDuringAJobCoalesceToTheNewest) {
    Journal journal;
    FrameWorker worker;
    EXPECT_FALSE(worker.busy());
    worker.submit(journal.job('A'), journal.done('A'));
    EXPECT_TRUE(worker.busy());
    ASSERT_TRUE(test::pumpUntil([&] { return journal.aStarted.load(); }));
    auto bCaptured = std::make_shared<int>(0);
    worker.submit([job = journal.job('B'), bCaptured] { return job(); }, journal.done('B'));
    EXPECT_EQ(bCaptured.use_count(), 2);
    worker.submit(journal.job('C', true), journal.done('C'));
    EXPECT_EQ(bCaptured.use_count(), 1);  // the replaced pair is destroyed, not kept
    EXPECT_TRUE(worker.busy());
    journal.gateA.open();

    // Idle once C has returned, before anything is delivered: nobody pumps yet.
    while (worker.busy())
        std::this_thread::yield();
    EXPECT_EQ(journal.ranSoFar(), (std::vector<char>{'A', 'C'}));
    EXPECT_EQ(journal.deliveredCount(), 0u);

    ASSERT_TRUE(test::pumpUntil([&] { return journal.deliveredCount() == 2; }));
    drainMessages();
    EXPECT_EQ(journal.delivered, (std::vector<char>{'A', 'C'}));
    EXPECT_EQ(journal.deliveredNull, (std::vector<bool>{false, true}));  // a null picture is a result too
    EXPECT_EQ(journal.onMessageThread, (std::vector<bool>{true, true}));
}

// Destroys the worker on another thread while A holds it; A is let go only once the
// destructor has had every chance to return early.
void destroyWhileAHolds(Journal& journal, std::unique_ptr<FrameWorker>& worker) {
    ASSERT_TRUE(test::pumpUntil([&] { return journal.aStarted.load(); }));
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        worker.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    journal.gateA.open();
    destroyer.join();
    EXPECT_TRUE(journal.aFinished.load());
    drainMessages();  // A's result was posted before the thread ended
}

TEST(FrameWorker, DestructionWaitsForTheRunningJobAndDropsItsResult) {
    Journal journal;
    auto worker = std::make_unique<FrameWorker>();
    worker->submit(journal.job('A'), journal.done('A'));
    destroyWhileAHolds(journal, worker);
    EXPECT_EQ(journal.ranSoFar(), (std::vector<char>{'A'}));
    EXPECT_EQ(journal.deliveredCount(), 0u);
}

TEST(FrameWorker, DestructionNeverRunsThePendingJob) {
    Journal journal;
    auto worker = std::make_unique<FrameWorker>();
    worker->submit(journal.job('A'), journal.done('A'));
    ASSERT_TRUE(test::pumpUntil([&] { return journal.aStarted.load(); }));
    auto bCaptured = std::make_shared<int>(0);
    worker->submit([job = journal.job('B'), bCaptured] { return job(); }, journal.done('B'));
    destroyWhileAHolds(journal, worker);
    EXPECT_EQ(journal.ranSoFar(), (std::vector<char>{'A'}));
    EXPECT_EQ(journal.deliveredCount(), 0u);
    EXPECT_EQ(bCaptured.use_count(), 1);
}

TEST(FrameWorker, ResultsPostedBeforeDestructionAreDropped) {
    Journal journal;
    auto worker = std::make_unique<FrameWorker>();
    worker->submit(journal.job('D'), journal.done('D'));
    while (worker->busy())
        std::this_thread::yield();
    worker.reset();
    drainMessages();
    EXPECT_EQ(journal.ranSoFar(), (std::vector<char>{'D'}));
    EXPECT_EQ(journal.deliveredCount(), 0u);
}

}  // namespace
}  // namespace ardel
