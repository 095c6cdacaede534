// Figures for big job programs, on Qt's offscreen platform. Each job is generated: N lines
// without LOOP such as "M1=1234* M2=200* M3=300*" (24 bytes and CR LF); with --wrap every fourth
// line is wider than the editor and wraps there. For each size:
//   start-up   from the spawn to the window's first paint, reported by an in-process probe
//              (this bench in its probe mode: the window with the program's own options and a
//              Setup.ini that remembers the job). The program itself cannot be seen from outside
//              on the offscreen platform before its port opens, one second in.
//   1st poll   the program as installed (build/shell/tarkelo --settings FILE), its Setup.ini
//              remembering the job and naming a pseudo-terminal held here as its port: from the
//              spawn to its first poll on that port, seen from outside; the port opens at the
//              first reconnect, a second after start-up, or once the job is loaded if later.
//   filled     from the spawn until the probe's editor holds the job: a big job is read after the
//              window shows.
//   memory     a fresh process of this bench that starts with the job, above what it held before
//              its window: resident once the job is loaded; VmHWM after "Start" and some lines
//              run against a controller; VmHWM after "Nacist" of the other copy during the run.
//              Also as multiples of the file's size.
//   stalls     a window in this process, its tick set to 10 ms with the track bar, against a
//              controller on a pseudo-terminal: a thread holds the terminal's master end, answers
//              every poll "Mn?*" with "Mn=OK*" and timestamps every frame. For each operator
//              action the stall is the longest gap between frames from the action's start to the
//              first frame after its result is there, less the usual gap just before it. The
//              actions, in interleaved rounds: "Start"; during the run "Nacist" (the other copy
//              of the job, chosen in the dialog) and "Ulozit" (a new name); after "STOP", typing
//              20 characters and Return into the editor, and scrolling it (wheel and PageDown).
//              For "Start", "Nacist" and "Ulozit" also the time until the result is there: the
//              running list filled; the window naming the chosen file, from the click on the
//              dialog's Open or Save button.
// The editor is driven only with input events (its top line is read only to see that the wheel
// moved it), and text gets into it only by loading at start-up and "Nacist". Every wait has a time
// limit; a size that overruns its limit ends the bench with status 3.
//
// Usage: big_job_bench [--lines N[,N...]] [--rounds R] [--wrap]
//            defaults: 1000,10000,100000,1000000 lines, 3 rounds (also the start-up samples)
//        big_job_bench probe SETTINGS             the start-up probe: prints "shown"
//        big_job_bench peak JOB OTHERJOB SETTINGS the memory child: prints "memory KIB..."
#include <poll.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_form.h"
#include "child_process.h"
#include "quantile.h"
#include "raw_pty.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "widgets/job_editor.h"

namespace {

using tarkelo::bench::ChildProcess;
using tarkelo::bench::Clock;
using tarkelo::bench::Milliseconds;
using tarkelo::bench::Summarise;
using tarkelo::bench::Summary;
using namespace std::chrono_literals;

constexpr int kTickMs = 10;
constexpr auto kActionLimit = 180s;  // for one action's result
constexpr auto kChildLimit = 300s;   // for a child process's report
constexpr auto kSizeLimit = 30min;   // for everything about one job size
constexpr auto kSettle = 700ms;      // between actions; the usual gap is taken from its end
constexpr auto kUsualGapWindow = 600ms;

// ---- The controller on a pseudo-terminal ----

struct Frame {
    Clock::time_point at;
    bool poll;
};

// Holds the master end of a pseudo-terminal whose device the window opens as its port. A thread
// reads it, answers each poll "Mn?*" with "Mn=OK*" CR LF (commands get no answer) and keeps the
// arrival time of every frame.
class Controller {
  public:
    Controller() {
        if (pty_.Ok())
            reader_ = std::thread([this] { Serve(); });
    }
    ~Controller() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
    }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    bool Ok() const { return pty_.Ok(); }
    const std::string& DevicePath() const { return pty_.DevicePath(); }

    // The frames that arrived at or after `from`.
    std::vector<Frame> FramesSince(Clock::time_point from) const {
        std::lock_guard lock(mutex_);
        auto first = std::lower_bound(frames_.begin(), frames_.end(), from,
                                      [](const Frame& f, Clock::time_point t) { return f.at < t; });
        return {first, frames_.end()};
    }
    std::optional<Clock::time_point> LastFrame() const {
        std::lock_guard lock(mutex_);
        if (frames_.empty())
            return std::nullopt;
        return frames_.back().at;
    }
    // Blocks (no event loop) until the first frame has arrived or the deadline has passed.
    std::optional<Frame> WaitForFirstFrame(Clock::time_point deadline) const {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_until(lock, deadline, [this] { return !frames_.empty(); }))
            return std::nullopt;
        return frames_.front();
    }

  private:
    void Serve() {
        std::string frame;
        while (!stop_) {
            pollfd ready{pty_.Master(), POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            if ((ready.revents & POLLIN) == 0) {
                std::this_thread::sleep_for(5ms);  // nobody on the other end just now
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(pty_.Master(), buffer, sizeof buffer);
            const auto at = Clock::now();
            if (got <= 0) {
                if (got < 0 && errno != EAGAIN && errno != EINTR)
                    std::this_thread::sleep_for(5ms);
                continue;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] != '*') {
                    if (frame.size() < 4096)
                        frame += buffer[i];
                    continue;
                }
                // A command line's frames are separated by blanks.
                frame.erase(0, frame.find_first_not_of(" \r\n\t"));
                const bool isPoll = frame.size() == 3 && frame[0] == 'M' && frame[1] >= '1' &&
                                    frame[1] <= '9' && frame[2] == '?';
                if (isPoll) {
                    const std::string answer = std::string("M") + frame[1] + "=OK*\r\n";
                    (void)!write(pty_.Master(), answer.data(), answer.size());
                }
                frame.clear();
                {
                    std::lock_guard lock(mutex_);
                    frames_.push_back({at, isPoll});
                }
                arrived_.notify_all();
            }
        }
    }

    tarkelo::testing::RawPty pty_;  // the master end does not block; reads follow a poll
    std::atomic<bool> stop_{false};
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Frame> frames_;
};

// ---- Files ----

// The job: CR LF between lines, none after the last (as the window saves a job).
std::size_t WriteJob(const std::string& path, int lines, bool wrap) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * (wrap ? 40 : 26));
    char line[128];
    for (int i = 0; i < lines; ++i) {
        const int m1 = 1000 + i % 9000;
        const int m2 = 200 + i % 800;
        const int m3 = 300 + i % 700;
        if (wrap && i % 4 == 3) {
            std::snprintf(line, sizeof line, "M1=%d* M2=%d* M3=%d* M1=%d* M2=%d* M3=%d* M123=0*",
                          m1, m2, m3, m1 + 1, m2 + 1, m3 + 1);
        } else {
            std::snprintf(line, sizeof line, "M1=%d* M2=%d* M3=%d*", m1, m2, m3);
        }
        if (i > 0)
            text += "\r\n";
        text += line;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return text.size();
}

void WriteSettings(const std::string& path, const std::string& port, const std::string& job,
                   int interval) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "[Serial]\r\nCom=COM" << port << "\r\n[Program]\r\nJmenoProgramu=" << job
        << "\r\n[Nastaveni]\r\nInterval=" << interval << "\r\n";
}

// ---- Waiting with the event loop running ----

// Runs the event loop until `condition` holds or the time is up; returns whether it holds. The
// loop sleeps in the event dispatcher, never in a plain sleep, so the window's tick keeps its
// pace while the bench waits.
bool RunEventsUntil(const std::function<bool()>& condition, Clock::duration limit) {
    if (condition())
        return true;
    const auto deadline = Clock::now() + limit;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || Clock::now() >= deadline)
            loop.quit();
    });
    check.start();
    loop.exec();
    return condition();
}
void RunEventsFor(Clock::duration time) {
    RunEventsUntil([] { return false; }, time);
}

// Ends the process when one job size takes longer than its limit: a window that never answers
// must not hold the bench forever.
class Watchdog {
  public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Arm(Clock::duration limit, std::string what) {
        std::lock_guard lock(mutex_);
        deadline_ = Clock::now() + limit;
        what_ = std::move(what);
        changed_.notify_all();
    }

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (deadline_ && Clock::now() >= *deadline_) {
                std::fprintf(stderr, "big_job_bench: %s took too long, giving up\n", what_.c_str());
                std::fflush(stdout);
                std::_Exit(3);
            }
            if (deadline_)
                changed_.wait_until(lock, *deadline_);
            else
                changed_.wait(lock);
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> deadline_;
    std::string what_;
    bool stop_ = false;
    std::thread thread_;
};

// ---- The window's controls ----

template <class W>
W& Control(QWidget& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        std::fprintf(stderr, "big_job_bench: the window has no %s\n", name);
        std::exit(2);
    }
    return *widget;
}

// The editor, Memo1: driven with real keys, wheel and mouse events only.
QWidget& Editor(QWidget& form) {
    return Control<tarkelo::JobEditor>(form, "Memo1");
}

bool WaitForEditorShown(QWidget& form, Clock::duration limit) {
    QWidget& editor = Editor(form);
    return RunEventsUntil([&] { return editor.isVisible(); }, limit);
}

// A big remembered job is read after the window shows: until the editor holds it, "Start" is
// refused with a box.
bool JobLoaded(tarkelo::TForm1& form) {
    return !form.JobFileBusy() &&
           static_cast<tarkelo::JobEditor&>(Editor(form)).Content().Size() > 0;
}
bool WaitForJobLoaded(tarkelo::TForm1& form, Clock::duration limit) {
    return WaitForEditorShown(form, limit) &&
           RunEventsUntil([&] { return JobLoaded(form); }, limit);
}

// Answers the next job file dialog as the operator does, with the steps of the window tests
// (tests/shell/dialogs_test.cpp): in the file's folder, types its name into the name field,
// dismisses the name completion's list if it popped up and clicks Open or Save. Its steps are
// events of their own, so the ticks go on between them as they would for the operator.
struct DialogAnswer {
    bool seen = false;
    bool taken = false;
    Clock::time_point shown, accepted;
    QPointer<QTimer> watcher;
};
std::shared_ptr<DialogAnswer> AnswerNextDialog(const QString& path) {
    auto answer = std::make_shared<DialogAnswer>();
    auto* watcher = new QTimer;
    answer->watcher = watcher;
    watcher->setInterval(5);
    QObject::connect(watcher, &QTimer::timeout, [watcher, answer, path] {
        // "Nacist" after the typing of a round asks first what becomes of the edits: dropped.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box != nullptr && box->isVisible() &&
            box->objectName() == QLatin1String("SaveChangesBox")) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QLatin1String("Neukladat")) {
                    button->click();
                    return;
                }
            }
        }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        watcher->stop();
        watcher->deleteLater();
        answer->seen = true;
        answer->shown = Clock::now();
        const QFileInfo chosen(path);
        dialog->setDirectory(chosen.absolutePath());
        // Each step is an event of its own and none waits inside another: a wait inside this
        // handler, which may run within the tick's turn of waiting events, held the tick for as
        // long as it waited (Qt fires no timer whose handler is still running), as no operator's
        // keys and clicks can.
        const QPointer<QFileDialog> guarded(dialog);
        QTimer::singleShot(50ms, [guarded, answer, chosen] {  // the folder is read meanwhile
            if (guarded == nullptr)
                return;
            auto* edit = guarded->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (edit == nullptr ||
                guarded->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) == nullptr) {
                guarded->reject();
                return;
            }
            edit->clear();
            QTest::keyClicks(edit, chosen.fileName());
            QTimer::singleShot(50ms, [guarded, answer, edit] {
                if (guarded == nullptr)
                    return;
                if (edit->completer() != nullptr && edit->completer()->popup()->isVisible())
                    QTest::keyClick(edit->completer()->popup(), Qt::Key_Escape);
                auto* buttons = guarded->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                QPushButton* accept = buttons->button(
                    guarded->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                     : QDialogButtonBox::Save);
                answer->accepted = Clock::now();
                QTest::mouseClick(accept, Qt::LeftButton);
                answer->taken = !guarded->isVisible();
                if (!answer->taken)
                    guarded->reject();  // a dialog that did not take the name would hold the bench
            });
        });
    });
    watcher->start();
    return answer;
}

// ---- Stalls ----

// The median gap between the frames of [from, to), leaving out the gaps within one write (a
// command line is several frames); `fallback` when there are too few.
double UsualGap(const std::vector<Frame>& frames, Clock::time_point from, Clock::time_point to,
                double fallback) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i - 1].at < from || frames[i].at >= to)
            continue;
        const double gap = Milliseconds(frames[i].at - frames[i - 1].at);
        if (gap >= 2)
            gaps.push_back(gap);
    }
    return gaps.size() < 5 ? fallback : Summarise(gaps).median;
}

// The longest gap between consecutive frames from the last one at or before `begin` to the first
// one at or after `end`.
double LongestGap(const std::vector<Frame>& frames, Clock::time_point begin,
                  Clock::time_point end) {
    double longest = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].at <= begin)
            continue;
        if (frames[i - 1].at >= end)
            break;
        longest = std::max(longest, Milliseconds(frames[i].at - frames[i - 1].at));
    }
    return longest;
}

struct Measured {
    bool done = false;
    double stall = 0;
    Clock::time_point begin, finished;
    double usual = kTickMs;
    std::vector<Frame> frames;
    // The stall within a part of the action.
    double StallWithin(Clock::time_point from, Clock::time_point to) const {
        return std::max(0.0, LongestGap(frames, from, to) - usual);
    }
};

// Runs `act`, waits for `done`, then for a frame after that; the stall is the longest gap in that
// span less the usual gap before it.
Measured Measure(const Controller& controller, const std::function<void()>& act,
                 const std::function<bool()>& done) {
    Measured m;
    m.begin = Clock::now();
    act();
    m.done = RunEventsUntil(done, kActionLimit);
    m.finished = Clock::now();
    RunEventsUntil(
        [&] {
            const auto last = controller.LastFrame();
            return last && *last > m.finished;
        },
        5s);
    m.frames = controller.FramesSince(m.begin - 2 * kUsualGapWindow);
    m.usual = UsualGap(m.frames, m.begin - kUsualGapWindow, m.begin, kTickMs);
    m.stall = m.StallWithin(m.begin, m.finished);
    return m;
}

struct Figures {
    std::vector<double> startStall, startDone, loadStall, loadDone, saveStall, saveDone,
        typingStall, scrollingStall;
    // The part of the Nacist and Ulozit stalls from the click until the dialog is on screen.
    std::vector<double> loadOpening, saveOpening;
    int runningLines = 0;
    int failures = 0;
    std::string wheelMoved = "not tried";
};

// The widget a wheel over the editor's centre reaches: the deepest child there, as the window
// system delivers it, or the editor itself.
QWidget& WheelTarget(QWidget& editor, QPoint& position) {
    const QPoint centre = editor.rect().center();
    QWidget* target = editor.childAt(centre);
    if (target == nullptr)
        target = &editor;
    position = target->mapFrom(&editor, centre);
    return *target;
}

void Scroll(QWidget& editor) {
    QPoint position;
    QWidget& target = WheelTarget(editor, position);
    for (int i = 0; i < 10; ++i) {
        QWheelEvent wheel(QPointF(position), QPointF(target.mapToGlobal(position)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&target, &wheel);
        RunEventsFor(20ms);
    }
}

void MeasureStalls(const std::string& folder, const std::string& jobA, const std::string& jobB,
                   int rounds, Figures& figures) {
    Controller controller;
    if (!controller.Ok()) {
        std::fprintf(stderr, "big_job_bench: no pseudo-terminal\n");
        ++figures.failures;
        return;
    }
    const std::string settings = folder + "/Setup.ini";
    WriteSettings(settings, controller.DevicePath(), jobA, 300);
    tarkelo::TForm1 form(tarkelo::bench::BenchFormOptions(settings));
    form.show();
    QWidget& editor = Editor(form);
    auto& start = Control<QPushButton>(form, "Button4");
    auto& load = Control<QPushButton>(form, "Button2");
    auto& save = Control<QPushButton>(form, "Button3");
    auto& stop = Control<QPushButton>(form, "Button7");
    if (!WaitForJobLoaded(form, kActionLimit)) {
        std::fprintf(stderr, "big_job_bench: the editor did not show the job\n");
        ++figures.failures;
        return;
    }
    // The fastest tick, as the operator sets it: Home on the track bar.
    QTest::keyClick(&Control<QSlider>(form, "TrackBar1"), Qt::Key_Home);
    if (form.Adapter().TickInterval() != kTickMs) {
        std::fprintf(stderr, "big_job_bench: the tick is %d ms, not %d\n",
                     form.Adapter().TickInterval(), kTickMs);
        ++figures.failures;
        return;
    }
    RunEventsFor(kSettle);

    auto fileAction = [&](QPushButton& button, const std::string& path, std::vector<double>& stalls,
                          std::vector<double>& dones, std::vector<double>& openings) {
        auto answer = AnswerNextDialog(QString::fromStdString(path));
        const Measured m = Measure(
            controller, [&] { QTest::mouseClick(&button, Qt::LeftButton); },
            [&] { return form.Adapter().JobFileName() == path; });
        delete answer->watcher.data();
        if (!m.done || !answer->taken) {
            ++figures.failures;
            return;
        }
        stalls.push_back(m.stall);
        dones.push_back(Milliseconds(m.finished - answer->accepted));
        openings.push_back(m.StallWithin(m.begin, answer->shown));
    };

    for (int round = 0; round < rounds; ++round) {
        const Measured started = Measure(
            controller, [&] { QTest::mouseClick(&start, Qt::LeftButton); },
            [&] {
                return !start.isEnabled() && form.Adapter().RunningCount() > 0 &&
                       form.Adapter().Selection() >= 0;
            });
        if (!started.done) {
            ++figures.failures;
            continue;
        }
        figures.startStall.push_back(started.stall);
        figures.startDone.push_back(Milliseconds(started.finished - started.begin));
        figures.runningLines = form.Adapter().RunningCount();
        RunEventsFor(kSettle);

        fileAction(load, form.Adapter().JobFileName() == jobB ? jobA : jobB, figures.loadStall,
                   figures.loadDone, figures.loadOpening);
        RunEventsFor(kSettle);
        const std::string saved = folder + "/saved/round-" + std::to_string(round + 1) + ".txt";
        fileAction(save, saved, figures.saveStall, figures.saveDone, figures.saveOpening);
        RunEventsFor(kSettle);
        std::remove(saved.c_str());

        // "STOP": the editor comes back once "Start" is enabled; its ticks go on polling.
        QTest::mouseClick(&stop, Qt::LeftButton);
        if (!WaitForEditorShown(form, kActionLimit)) {
            ++figures.failures;
            continue;
        }
        RunEventsFor(kSettle);

        const Measured typed = Measure(
            controller,
            [&] {
                QTest::mouseClick(&editor, Qt::LeftButton);
                RunEventsFor(20ms);
                for (const char key : std::string("M1=4321* M2=210* M3=")) {
                    QTest::keyClick(&editor, key);
                    RunEventsFor(20ms);  // a quick typist's pace
                }
                QTest::keyClick(&editor, Qt::Key_Return);
                RunEventsFor(50ms);
            },
            [] { return true; });
        figures.typingStall.push_back(typed.stall);
        RunEventsFor(kSettle);

        auto& jobEditor = static_cast<tarkelo::JobEditor&>(editor);  // only to see that it moved
        const std::size_t before = jobEditor.TopLine();
        const Measured scrolled = Measure(
            controller,
            [&] {
                Scroll(editor);
                figures.wheelMoved = jobEditor.TopLine() != before ? "yes" : "NO";
                for (int i = 0; i < 10; ++i) {
                    QTest::keyClick(&editor, Qt::Key_PageDown);
                    RunEventsFor(20ms);
                }
                RunEventsFor(50ms);
            },
            [] { return true; });
        figures.scrollingStall.push_back(scrolled.stall);
        RunEventsFor(kSettle);
    }
}

// ---- Start-up and peak memory, in processes of their own ----

// The program from its spawn to the first poll on its port; -1 when it never came. The port
// opens at the first reconnect, a second after the window is made, so this is when the line is
// live rather than when the window is shown.
double FirstPollOnce(const std::string& folder, const std::string& job) {
    Controller controller;
    if (!controller.Ok())
        return -1;
    const std::string settings = folder + "/Setup-program.ini";
    WriteSettings(settings, controller.DevicePath(), job, kTickMs);
    ChildProcess program;
    if (!program.Spawn({TARKELO_PROGRAM_PATH, "--settings", settings}, false))
        return -1;
    const auto first = controller.WaitForFirstFrame(program.Started() + kChildLimit);
    program.Terminate();  // closes as the close button does
    program.Wait(Clock::now() + 60s);
    return first ? Milliseconds(first->at - program.Started()) : -1;
}

// The probe child: starts as the program does, with the program's options and its settings
// file, and reports once the window's first paint is through.
// Then "filled" once the editor holds the job (a big one is read after the window shows).
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(tarkelo::TForm1& form) : form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                WaitForJobLoaded(form_, kChildLimit);
                std::fputs("filled\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    tarkelo::TForm1& form_;
    bool seen_ = false;
};
int ProbeChild(int argc, char* argv[]) {
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    tarkelo::TForm1 form(tarkelo::ProgramFormOptions(argv[2]));
    FirstPaint paint(form);
    form.installEventFilter(&paint);
    form.show();
    return application.exec();
}

// The probe from its spawn to its first paint and to the editor holding the job; -1 for a report
// it did not give.
std::pair<double, double> StartUpOnce(const std::string& folder, const std::string& job) {
    Controller controller;
    if (!controller.Ok())
        return {-1, -1};
    const std::string settings = folder + "/Setup-probe.ini";
    WriteSettings(settings, controller.DevicePath(), job, kTickMs);
    ChildProcess probe;
    if (!probe.Spawn({tarkelo::bench::SelfPath(), "probe", settings}, true))
        return {-1, -1};
    const auto shownReport = probe.ReadLine(probe.Started() + kChildLimit);
    const auto shown = Clock::now();
    const auto filledReport =
        shownReport ? probe.ReadLine(probe.Started() + kChildLimit) : std::nullopt;
    const auto filled = Clock::now();
    probe.Wait(Clock::now() + 30s);
    return {shownReport ? Milliseconds(shown - probe.Started()) : -1,
            filledReport ? Milliseconds(filled - probe.Started()) : -1};
}

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}
long VmHwmKiB() {
    return StatusKiB("VmHWM:");
}
long VmRssKiB() {
    return StatusKiB("VmRSS:");
}

// The child: starts with the job A and reports its resident memory once the job is loaded, its
// peak after "Start" and some lines run, and its peak after "Nacist" of job B during the run,
// each less what the process held before the window was made: "memory BASE LOADED RUN LOAD
// COUNT" in KiB.
int PeakChild(int argc, char* argv[]) {
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    Controller controller;
    if (!controller.Ok())
        return 1;
    const long base = VmRssKiB();
    WriteSettings(argv[4], controller.DevicePath(), argv[2], kTickMs);
    tarkelo::TForm1 form(tarkelo::bench::BenchFormOptions(argv[4]));
    form.show();
    if (!WaitForJobLoaded(form, kChildLimit))
        return 1;
    RunEventsFor(200ms);
    const long loaded = VmRssKiB();
    // The port opens at the first reconnect, a second after start-up; pressed before that,
    // "Start" finds no controller and the run never steps, so the child waits for the first poll
    // on the line.
    if (!RunEventsUntil([&] { return controller.LastFrame().has_value(); }, kChildLimit))
        return 1;
    QTest::mouseClick(&Control<QPushButton>(form, "Button4"), Qt::LeftButton);
    if (!RunEventsUntil([&] { return form.Adapter().Selection() >= 5; }, 60s))
        return 1;
    RunEventsFor(500ms);
    const long running = VmHwmKiB();
    const std::string other = argv[3];
    auto answer = AnswerNextDialog(QString::fromStdString(other));
    QTest::mouseClick(&Control<QPushButton>(form, "Button2"), Qt::LeftButton);
    if (!RunEventsUntil([&] { return form.Adapter().JobFileName() == other; }, kChildLimit))
        return 1;
    RunEventsFor(500ms);
    std::printf("memory %ld %ld %ld %ld %d\n", base, loaded, running, VmHwmKiB(),
                form.Adapter().RunningCount());
    std::fflush(stdout);
    std::_Exit(0);  // taking the big window apart measures nothing
}

// The child's figures in MiB above what it held before its window: loaded, running peak and
// "Nacist" peak; empty when it gave none.
std::optional<std::array<double, 3>> MemoryMiB(const std::string& folder, const std::string& jobA,
                                               const std::string& jobB) {
    ChildProcess child;
    if (!child.Spawn({tarkelo::bench::SelfPath(), "peak", jobA, jobB, folder + "/Setup-peak.ini"},
                     true))
        return std::nullopt;
    const auto report = child.ReadLine(child.Started() + kChildLimit);
    child.Wait(Clock::now() + 30s);
    long base = -1, loaded = -1, running = -1, load = -1;
    if (!report ||
        std::sscanf(report->c_str(), "memory %ld %ld %ld %ld", &base, &loaded, &running, &load) !=
            4 ||
        base <= 0)
        return std::nullopt;
    return std::array<double, 3>{(loaded - base) / 1024.0, (running - base) / 1024.0,
                                 (load - base) / 1024.0};
}

// ---- The table ----

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : "%.1f", value);
    return text;
}
// "median (max)", or "-" without values.
std::string Cell(const std::vector<double>& values) {
    if (values.empty())
        return "-";
    const Summary s = Summarise(values);
    return Number(s.median) + " (" + Number(s.max) + ")";
}

std::vector<int> ParseLines(const std::string& text) {
    std::vector<int> sizes;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const long n = std::atol(item.c_str());
        if (n > 0 && n <= 100000000)
            sizes.push_back(static_cast<int>(n));
    }
    return sizes;
}

int Usage() {
    std::fputs("usage: big_job_bench [--lines N[,N...]] [--rounds R] [--wrap]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 5 && std::string(argv[1]) == "peak")
        return PeakChild(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "probe")
        return ProbeChild(argc, argv);

    std::vector<int> sizes{1000, 10000, 100000, 1000000};
    int rounds = 3;
    bool wrap = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--lines" && i + 1 < argc) {
            sizes = ParseLines(argv[++i]);
        } else if (option == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (option == "--wrap") {
            wrap = true;
        } else {
            return Usage();
        }
    }
    if (sizes.empty() || rounds < 1)
        return Usage();

    tarkelo::ChooseEventDispatcher();

    QApplication application(argc, argv);
    Watchdog watchdog;
    std::printf(
        "Big jobs (%s), offscreen, tick %d ms, %d round(s); cells are median (max) in ms\n"
        "  start-up: spawn to the window's first paint, measured by an in-process probe (this\n"
        "  bench in its probe mode: the window with the program's options and a Setup.ini naming\n"
        "  the job); 1st poll: spawn of %s --settings to its first poll on the\n"
        "  port, seen from outside (the port opens at the first reconnect, 1 s in)\n"
        "  filled: spawn until the probe's editor holds the job (a big one is read after the\n"
        "  window shows)\n"
        "  memory: a fresh process above what it held before its window: resident once the job\n"
        "  is loaded, VmHWM after Start and some lines run, VmHWM after Nacist of the other copy\n"
        "  during the run; in MiB and as a multiple of the file's size\n"
        "  stall: longest gap between frames on the line during the action less the usual gap;\n"
        "  done: Start until the list is filled, Nacist/Ulozit from the dialog's button until\n"
        "  the window names the file\n\n",
        wrap ? "every 4th line wraps" : "no line wraps", kTickMs, rounds, TARKELO_PROGRAM_PATH);
    std::printf("%9s %8s %15s %15s %15s %32s %27s %27s %27s %15s %15s\n", "lines", "file MB",
                "start-up ms", "filled ms", "1st poll ms", "memory loaded/run/Nacist (x)",
                "Start stall / done", "Nacist stall / done", "Ulozit stall / done", "typing stall",
                "scroll stall");
    std::fflush(stdout);

    int failures = 0;
    std::vector<std::string> notes;
    for (const int lines : sizes) {
        watchdog.Arm(kSizeLimit, std::to_string(lines) + " lines");
        QTemporaryDir folder;
        const std::string base = folder.path().toStdString();
        QDir(folder.path()).mkdir(QStringLiteral("saved"));
        const std::string jobA = base + "/job-a.txt";
        const std::string jobB = base + "/job-b.txt";
        const std::size_t bytes = WriteJob(jobA, lines, wrap);
        WriteJob(jobB, lines, wrap);

        std::vector<double> startUps, fills, firstPolls;
        for (int i = 0; i < rounds; ++i) {
            const auto [shown, filled] = StartUpOnce(base, jobA);
            const double polled = FirstPollOnce(base, jobA);
            for (auto [ms, into] : {std::pair{shown, &startUps}, std::pair{filled, &fills},
                                    std::pair{polled, &firstPolls}}) {
                if (ms >= 0)
                    into->push_back(ms);
                else
                    ++failures;
            }
        }
        const auto memory = MemoryMiB(base, jobA, jobB);
        if (!memory)
            ++failures;

        Figures figures;
        MeasureStalls(base, jobA, jobB, rounds, figures);
        failures += figures.failures;

        char memoryCell[80] = "-";
        if (memory) {
            const double mib = static_cast<double>(bytes) / (1024 * 1024);
            std::snprintf(memoryCell, sizeof memoryCell, "%.0f/%.0f/%.0f (%.2f/%.2f/%.2f)",
                          (*memory)[0], (*memory)[1], (*memory)[2], (*memory)[0] / mib,
                          (*memory)[1] / mib, (*memory)[2] / mib);
        }
        auto pair = [](const std::vector<double>& stall, const std::vector<double>& done) {
            return Cell(stall) + " / " + Cell(done);
        };
        std::printf("%9d %8.2f %15s %15s %15s %32s %27s %27s %27s %15s %15s\n", lines, bytes / 1e6,
                    Cell(startUps).c_str(), Cell(fills).c_str(), Cell(firstPolls).c_str(),
                    memoryCell, pair(figures.startStall, figures.startDone).c_str(),
                    pair(figures.loadStall, figures.loadDone).c_str(),
                    pair(figures.saveStall, figures.saveDone).c_str(),
                    Cell(figures.typingStall).c_str(), Cell(figures.scrollingStall).c_str());
        std::fflush(stdout);
        notes.push_back(std::to_string(lines) + " lines: " + std::to_string(figures.runningLines) +
                        " running lines after Start; the wheel moved the editor: " +
                        figures.wheelMoved + "; of the stalls, until the dialog was up: Nacist " +
                        Cell(figures.loadOpening) + ", Ulozit " + Cell(figures.saveOpening));
    }
    std::printf("\n");
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
    if (failures > 0)
        std::printf("  %d measurement(s) failed or timed out (left out above)\n", failures);
    return failures > 0 ? 1 : 0;
}
