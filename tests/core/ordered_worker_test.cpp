// The ordered worker: pieces run one at a time, in the order each thread posted them, off the
// poster's thread; Wait returns only once what was posted has run; destroying the worker does
// everything posted before, even what was queued while a long piece ran.
#include "core/ordered_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace tarkelo {
namespace {

using namespace std::chrono_literals;

// Counts the pieces running at once; the most seen tells whether two ever overlapped.
struct Overlap {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    void Enter() {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() { --running; }
};

// A gate a piece waits at until another thread opens it, a little later, while the test's thread
// is already blocked in the call under test.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> open = opened.get_future().share();
    std::thread opener;
    void OpenSoon() {
        opener = std::thread([this] {
            std::this_thread::sleep_for(50ms);
            opened.set_value();
        });
    }
    ~Gate() {
        if (opener.joinable())
            opener.join();
    }
};

TEST(OrderedWorker, PiecesRunOneAtATimeInEachPostersOrderOffItsThread) {
    struct Piece {
        int poster;
        int number;
    };
    constexpr int kPosters = 4;
    constexpr int kPieces = 500;
    std::vector<Piece> ran;
    Overlap overlap;
    std::atomic<int> onPostersThread{0};
    OrderedWorker worker(QStringLiteral("test-worker"));
    auto post = [&](int poster) {
        const QThread* posterThread = QThread::currentThread();
        for (int number = 0; number < kPieces; ++number) {
            worker.Post([&, poster, number, posterThread] {
                overlap.Enter();
                if (QThread::currentThread() == posterThread || !worker.OnWorkerThread())
                    ++onPostersThread;
                // Early pieces take longer, so that a pool of threads would finish them last.
                if (number < 3)
                    std::this_thread::sleep_for(2ms);
                ran.push_back({poster, number});
                overlap.Leave();
            });
        }
    };
    std::vector<std::thread> posters;
    for (int poster = 1; poster < kPosters; ++poster) posters.emplace_back(post, poster);
    post(0);
    for (std::thread& poster : posters) poster.join();
    worker.Wait();

    EXPECT_EQ(overlap.most.load(), 1);
    EXPECT_EQ(onPostersThread.load(), 0);
    ASSERT_EQ(ran.size(), std::size_t{kPosters * kPieces});
    for (int poster = 0; poster < kPosters; ++poster) {
        SCOPED_TRACE(poster);
        std::vector<int> numbers;
        for (const Piece& piece : ran) {
            if (piece.poster == poster)
                numbers.push_back(piece.number);
        }
        ASSERT_EQ(numbers.size(), std::size_t{kPieces});
        for (int number = 0; number < kPieces; ++number) ASSERT_EQ(numbers[number], number);
    }
}

TEST(OrderedWorker, WaitReturnsOnlyOnceThePiecesPostedHaveRun) {
    OrderedWorker worker(QStringLiteral("test-worker"));
    Gate gate;
    std::atomic<int> done{0};
    worker.Post([&] {
        gate.open.wait();
        ++done;
    });
    worker.Post([&] { ++done; });
    gate.OpenSoon();
    worker.Wait();
    EXPECT_EQ(done.load(), 2);

    // A worker with nothing to do answers at once, and again after a wait.
    worker.Wait();
    worker.Post([&] { ++done; });
    worker.Wait();
    EXPECT_EQ(done.load(), 3);
}

TEST(OrderedWorker, DestroyingItDoesEverythingPostedBefore) {
    constexpr int kQueued = 200;
    Gate gate;
    std::vector<int> ran;
    {
        OrderedWorker worker(QStringLiteral("test-worker"));
        worker.Post([&] {
            gate.open.wait();
            ran.push_back(0);
        });
        // Queued while the first piece still runs: the loop's current batch does not hold them.
        for (int number = 1; number <= kQueued; ++number)
            worker.Post([&, number] { ran.push_back(number); });
        gate.OpenSoon();
    }
    ASSERT_EQ(ran.size(), std::size_t{kQueued + 1});
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
}

}  // namespace
}  // namespace tarkelo

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);  // a thread's event loop needs one
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
