/*
 * Checks the queues that run tasks on threads of their own: SerialQueue, one task at a time in
 * order, and WorkerPool, spread over several threads. Results are read after the queue's
 * destructor, which finishes what is queued, or after sync. Where timing matters, a task spins on
 * an atomic flag, which holds the queue's thread at a known point while the test stops the queue
 * or cancels what is pending.
 */
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <vector>

#include "platform/dispatch/serial_queue.h"
#include "platform/dispatch/worker_pool.h"

namespace dispatch {
namespace {

std::string threadName() {
    // Linux thread names hold 15 characters and a closing zero, which is why the test below
    // expects "Movie Reading Q".
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(SerialQueue, RunsInOrderOnItsOwnNamedThread) {
    std::vector<int> seen;
    std::string name;
    {
        SerialQueue q("Movie Reading Queue");
        // seen needs no lock: only the queue's thread appends to it, and this thread reads it
        // after the destructor has finished.
        for (int i = 0; i < 1000; ++i) q.async([&seen, i] { seen.push_back(i); });
        q.sync([&] { name = threadName(); EXPECT_TRUE(q.isCurrent()); });
        EXPECT_FALSE(q.isCurrent());
    }
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_EQ(name, "Movie Reading Q");
}

TEST(SerialQueue, DestructorRunsWhatIsQueued) {
    std::atomic<int> ran = 0;
    {
        SerialQueue q("drain");
        // Keeps the thread busy so that the ten tasks behind it are still queued when the
        // destructor begins.
        q.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 10; ++i) q.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(SerialQueue, StopDropsPendingWaitsForRunningAndRefusesNewWork) {
    SerialQueue q("stop");
    std::atomic<bool> started = false, release = false, finished = false, stopped = false;
    std::atomic<int> later = 0;
    q.async([&] {
        started = true;
        while (!release) std::this_thread::yield();
        finished = true;
    });
    // The held task occupies the only thread, so none of these five can start before the stop
    // drops them.
    for (int i = 0; i < 5; ++i) q.async([&] { ++later; });
    while (!started) std::this_thread::yield();
    std::thread stopper([&] {
        q.stop();
        stopped = true;
    });
    // Once the stop has dropped what was pending the queue refuses work; it still waits for the
    // running task.
    while (q.async([] {})) std::this_thread::yield();
    // release is still false, so the running task cannot end and stop cannot have returned.
    EXPECT_FALSE(stopped);
    release = true;
    stopper.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(later.load(), 0);
    EXPECT_FALSE(q.async([&] { ++later; }));
    q.sync([&] { ++later; });  // refused, returns at once
    EXPECT_EQ(later.load(), 0);
}

TEST(SerialQueue, CancelPendingCountsDroppedTasks) {
    SerialQueue q("cancel");
    std::atomic<bool> started = false, release = false;
    q.async([&] {
        started = true;
        while (!release) std::this_thread::yield();
    });
    while (!started) std::this_thread::yield();
    // Queued only after the first task has started. Before that it could itself be pending, and
    // the count would be 4 instead of 3.
    for (int i = 0; i < 3; ++i) q.async([] {});
    EXPECT_EQ(q.cancelPending(), 3u);
    release = true;
}

TEST(WorkerPool, RunsEveryTaskAcrossThreads) {
    std::atomic<int> sum = 0;
    {
        WorkerPool pool(3, "pool");
        EXPECT_EQ(pool.size(), 3);
        for (int i = 1; i <= 100; ++i) pool.async([&sum, i] { sum += i; });
    }
    // 1 + 2 + ... + 100 = 100 * 101 / 2 = 5050. sum is atomic because three threads add to it.
    EXPECT_EQ(sum.load(), 5050);
}

}  // namespace
}  // namespace dispatch
