// The disk of the settings folder fills up during a run: a 1 MiB tmpfs mounted in a mount
// namespace of the test's own (nothing outside sees it, and it goes with the test process), with
// Setup.ini, the job, the run journal and the production record on it, filled to its last page
// while the run goes. The journal, rewritten in place within the length it was laid out with, goes
// on with every piece and the run is not held; the record says it is full and keeps the pieces in
// memory, writing them all once room is made; the next start's counter is not behind. Mounting
// needs root: the area runs as root (see CMakeLists.txt), and the test skips, with the system's
// reason, where the namespace or the tmpfs is refused.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/file_content.h"
#include "record/run_recorder.h"
#include "run/run_journal.h"
#include "store_checks.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// A first command, then pieces of one command each.
const QByteArray kPiecesOnASmallDisk = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";
constexpr int kPiecesPlanned = 40;

// Writes zeros to `path` until the disk has no page left; the system's words when it stops for
// another reason.
std::string FillDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    const std::string page(4096, '\0');
    std::string why;
    for (;;) {
        if (::write(fd, page.data(), page.size()) < 0) {
            if (errno != ENOSPC)
                why = std::strerror(errno);
            break;
        }
    }
    ::close(fd);
    return why;
}

// The folder with a tmpfs of `size` on it, in a mount namespace of this process's own; detached
// when this goes. Refused() says why when it could not be made.
class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& folder, const char* size) : folder_(folder) {
        if (::unshare(CLONE_NEWNS) != 0) {
            refused_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            refused_ = std::string("the mounts cannot be made private: ") + std::strerror(errno);
        } else if (::mount("tarkelo-full", folder.c_str(), "tmpfs", 0,
                           (std::string("size=") + size + ",mode=0755").c_str()) != 0) {
            refused_ = std::string("no tmpfs may be mounted here: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    const std::string& Refused() const { return refused_; }

  private:
    std::filesystem::path folder_;
    std::string refused_;
    bool mounted_ = false;
};

TEST(FullDiskDuringARun, TheJournalGoesOnTheRecordKeepsItsPiecesAndTheCounterIsNotBehind) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    SimulatedMachine m;
    const SmallDisk disk(m.folder.Path(), "1m");
    if (!disk.Refused().empty())
        GTEST_SKIP() << disk.Refused();
    // The link and the simulator's trace off the small disk, the window's files on it.
    const TempDir outside;
    m.simulator =
        std::make_unique<Simulator>(outside.File("link"), QStringList{}, outside.File("trace.txt"));
    ASSERT_TRUE(m.simulator->Start());
    m.folder.Write(QStringLiteral("job.txt"), kPiecesOnASmallDisk);
    m.folder.Write(
        QStringLiteral("Setup.ini"),
        "[Serial]\nCom=" + QByteArray(m.simulator->PortName().c_str()) +
            "\n[Program]\nJmenoProgramu=" + m.folder.Path(QStringLiteral("job.txt")).toUtf8() +
            "\n[Nastaveni]\nInterval=20\n");
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return m.form->ComPort().Connected(); }, 10000));
    m.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))
        ->setText(QString::number(kPiecesPlanned));
    const std::string record = m.folder.File("Vyroba.sqlite");
    const std::string filler = m.folder.File("filler");

    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return PiecesOfLatestRun(record).size() >= 2; }, 20000));
    ASSERT_EQ(FillDisk(filler), "");

    // The journal, laid out at "Start", is rewritten in place: the full disk does not stop it,
    // and the run goes on unheld with its position on disk at every piece. The record cannot take
    // the next pieces: it says so, and they wait in memory.
    const std::int64_t madeWhenFull = m.form->Engine().Pieces().Get();
    ASSERT_TRUE(WaitFor(
        [&] {
            return StatusText(m).contains(QStringLiteral("zapisy cekaji v pameti, az bude misto"));
        },
        20000))
        << Str(StatusText(m));
    ASSERT_TRUE(
        WaitFor([&] { return m.form->Engine().Pieces().Get() >= madeWhenFull + 3; }, 20000));
    EXPECT_EQ(m.form->Engine().State().Held, HoldReason::None);
    EXPECT_FALSE(StatusText(m).contains(QStringLiteral("Zurnal behu nelze zapsat")))
        << Str(StatusText(m));
    // The journal's writes go before the record's on their one worker: flushed with it.
    const std::int64_t madeWhileFull = m.form->Engine().Pieces().Get();
    m.form->Recorder()->Flush();
    FileError readError;
    const auto journalText = ReadRegularFile(m.folder.File("Setup.ini.beh"), readError);
    ASSERT_TRUE(journalText) << readError.text;
    const Result<JournalRecord> journal = ParseJournal(*journalText);
    ASSERT_TRUE(journal) << journal.error();
    EXPECT_EQ(journal->pieces, madeWhileFull);
    EXPECT_EQ(journal->end, RunEnding::Going);
    const std::size_t onDiskWhileFull = PiecesOfLatestRun(record).size();
    EXPECT_LT(onDiskWhileFull, static_cast<std::size_t>(m.form->Engine().Pieces().Get()));

    // Room is made: the waiting pieces are written with the next, in order, none lost.
    std::filesystem::remove(filler);
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 60000));
    EXPECT_EQ(m.form->Engine().State().Held, HoldReason::None);
    const std::int64_t made = m.form->Engine().Pieces().Get();
    EXPECT_EQ(made, kPiecesPlanned);
    m.form->Recorder()->Flush();
    const std::vector<std::int64_t> times = PiecesOfLatestRun(record);
    EXPECT_EQ(times.size(), static_cast<std::size_t>(kPiecesPlanned)) << Str(StatusText(m));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));

    // The next start, gone as a crash leaves it (Setup.ini not written since the start): the
    // counter is not behind what was made, and the finished run is not offered.
    auto box = ExpectBox();
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(m.TicksGoOn(3));
    EXPECT_FALSE(box->seen);
    EXPECT_GE(m.form->Engine().Pieces().Get(), made);
    m.ticks.reset();
    m.form.reset();
}

}  // namespace
}  // namespace tarkelo::testing
