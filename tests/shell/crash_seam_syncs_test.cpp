// The disk syncs of a window's run, seen at the crash seam that every durable write calls (core/
// durable_write.h): one a piece, the run journal's, none of them on the window's thread (so none
// inside a tick), for a run through the real engine, journal and production record.
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "core/durable_write.h"
#include "record/run_recorder.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// A first command, then pieces of one command each.
const QByteArray kOneCommandPieces = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";

std::mutex syncsMutex;
std::vector<std::thread::id> syncThreads;  // the thread of each durable write, in order

void SyncSeen() {
    const std::lock_guard lock(syncsMutex);
    syncThreads.push_back(std::this_thread::get_id());
}

// The threads of the durable writes of one whole run of `pieces` pieces, its start and end
// included, once the journal's and the record's worker has done them all.
std::vector<std::thread::id> SyncsOfARun(SimulatedMachine& m, int pieces) {
    m.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(pieces));
    {
        const std::lock_guard lock(syncsMutex);
        syncThreads.clear();
    }
    WatchDurableWrites(SyncSeen);
    Click(m.Button("Button4"));
    const bool finished = WaitFor([&] { return m.Finished(); }, 30000);
    m.form->Recorder()->Flush();  // the journal's writes too: they share the worker
    WatchDurableWrites(nullptr);
    EXPECT_TRUE(finished);
    const std::lock_guard lock(syncsMutex);
    return syncThreads;
}

TEST(DiskSyncs, ARunSyncsOnceAPieceAndNeverOnTheWindowsThread) {
    SimulatedMachine m;
    ASSERT_TRUE(m.Open(kOneCommandPieces));
    const std::int64_t before = m.form->Engine().Pieces().Get();
    const std::vector<std::thread::id> few = SyncsOfARun(m, 3);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::thread::id> many = SyncsOfARun(m, 9);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(m.form->Engine().Pieces().Get(), before + 12);
    // The same start and end around six pieces more.
    EXPECT_EQ(static_cast<std::ptrdiff_t>(many.size()) - static_cast<std::ptrdiff_t>(few.size()),
              6);
    const std::thread::id window = std::this_thread::get_id();
    EXPECT_EQ(std::count(few.begin(), few.end(), window), 0);
    EXPECT_EQ(std::count(many.begin(), many.end(), window), 0);
    EXPECT_FALSE(many.empty());
}

}  // namespace
}  // namespace tarkelo::testing
