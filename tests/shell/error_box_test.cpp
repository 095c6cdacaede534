// The error box: its title, its text, and one box at a time with none of the errors raised
// meanwhile lost.
#include "shell/error_box.h"

#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/pending_errors.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

TEST(ErrorBox, TitleIsTheExecutableNameUpToItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/tarkelo", "tarkelo"},
        {"/opt/TARKELO.EXE", "Tarkelo"},
        {"/a/b/My.Prog.exe", "My"},
        {"x", "x"},
        {"/a/tarkelo-Window", "tarkelo-window"},
        {"/a/TarKelo", "Tarkelo"},
        {"/a/.hidden", ""},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(ApplicationTitle(QString::fromLatin1(path)), QString::fromLatin1(title)) << path;
    }
}

TEST(ErrorBox, FullStopAddedWhenTheLastCharacterSortsAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Why?", "Why?."},
        {"Stop!", "Stop!"},
        {"a-", "a-"},
        {"", ""},
        {"5/", "5/."},
        {"\xE9", "\xE9."},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(ErrorBoxText(message), text) << message;
    }
}

TEST(ErrorBox, MessagesAreUtf8WhenTheyCanBeElseLatin1) {
    EXPECT_EQ(MessageToQString("soubor \xC5\xA1"), QStringLiteral("soubor \u0161"));
    EXPECT_EQ(MessageToQString("byte \xE9"), QStringLiteral("byte \u00E9"));
}

// Closes every message box that opens, recording its text, until destroyed.
class BoxRecorder {
  public:
    BoxRecorder() {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            texts << box->text();
            if (whileUp)
                std::exchange(whileUp, nullptr)();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll_.start();
    }
    QStringList texts;
    std::function<void()> whileUp;  // runs while the first box is up

  private:
    QTimer poll_;
};

TEST(ErrorBox, ErrorsRaisedWhileABoxIsUpAreShownAfterItOnceEach) {
    BoxRecorder boxes;
    bool shownMeanwhile = false;
    boxes.whileUp = [&] {
        shownMeanwhile = ErrorBoxShown();
        // Raised while the operator has not yet closed the box: a failing tick repeats the
        // box's own message, a failed save and a lost port add their own.
        ShowErrorBox(nullptr,
                     "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)");
        ShowErrorBox(nullptr, "Cannot create file \"/x/job.txt\". Permission denied");
        ShowErrorBox(nullptr,
                     "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)");
        ShowErrorBox(nullptr, "Port zavren");
        ShowErrorBox(nullptr, "Cannot create file \"/x/job.txt\". Permission denied");
    };
    ShowErrorBox(nullptr, "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)");
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_FALSE(ErrorBoxShown());
    EXPECT_EQ(Str(boxes.texts),
              Str(QStringList{
                  "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)",
                  "Cannot create file \"/x/job.txt\". Permission denied.",
                  "Port zavren.",
              }));

    boxes.texts.clear();
    ShowErrorBox(nullptr, "Next failure");
    EXPECT_EQ(Str(boxes.texts), "Next failure.");
}

TEST(PendingErrors, FewWaitingGetABoxEachManyShareOne) {
    struct Case {
        const char* what;
        std::vector<std::string> raised;  // the first one opens the box
        std::vector<std::vector<std::string>> boxesAfter;
    };
    const Case cases[] = {
        {"nothing meanwhile", {"a"}, {}},
        {"a repeat of the box shown", {"a", "a", "a"}, {}},
        {"two in order", {"a", "b", "c"}, {{"b"}, {"c"}}},
        {"repeats of one waiting", {"a", "b", "b", "c", "b"}, {{"b"}, {"c"}}},
        {"as many as have boxes of their own", {"a", "b", "c", "d"}, {{"b"}, {"c"}, {"d"}}},
        {"one more shares one box", {"a", "b", "c", "d", "e"}, {{"b", "c", "d", "e"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PendingErrors errors;
        EXPECT_FALSE(errors.BoxUp());
        EXPECT_TRUE(errors.Raise(c.raised.front()));
        for (std::size_t i = 1; i < c.raised.size(); ++i) EXPECT_FALSE(errors.Raise(c.raised[i]));
        std::vector<std::vector<std::string>> boxes;
        for (auto next = errors.Closed(); !next.empty(); next = errors.Closed())
            boxes.push_back(next);
        EXPECT_EQ(boxes, c.boxesAfter);
        EXPECT_FALSE(errors.BoxUp());
    }
}

TEST(PendingErrors, AMessageRaisedWhileALaterBoxIsUpWaitsForItsOwn) {
    PendingErrors errors;
    errors.Raise("a");
    errors.Raise("b");
    EXPECT_EQ(errors.Closed(), std::vector<std::string>{"b"});
    EXPECT_FALSE(errors.Raise("b"));  // b is on screen
    EXPECT_FALSE(errors.Raise("a"));  // a was closed: it waits again
    EXPECT_EQ(errors.Closed(), std::vector<std::string>{"a"});
    EXPECT_TRUE(errors.Closed().empty());
    EXPECT_TRUE(errors.Raise("a"));
}

// A port back again settles the port failures on screen: the same failure raised after it is news
// and waits for a box of its own; other messages on screen keep holding back their repeats.
TEST(PendingErrors, SettledMessagesNoLongerHoldBackTheirRepeats) {
    const auto isPort = [](const std::string& message) { return message.starts_with("port"); };
    PendingErrors errors;
    EXPECT_FALSE(errors.Settle(isPort)) << "settled with no box up";
    ASSERT_TRUE(errors.Raise("port failed"));
    for (int more = 0; more < 4; ++more) errors.Raise("x" + std::to_string(more));
    ASSERT_EQ(errors.Closed().size(), 4u);  // the x's share one box
    EXPECT_FALSE(errors.Settle(isPort));
    EXPECT_FALSE(errors.Raise("x0"));
    EXPECT_EQ(errors.Waiting(), 0u) << "a repeat of a message on screen was kept";

    EXPECT_TRUE(errors.Closed().empty());
    ASSERT_TRUE(errors.Raise("port failed"));
    EXPECT_FALSE(errors.Raise("port failed"));
    EXPECT_EQ(errors.Waiting(), 0u);
    EXPECT_TRUE(errors.Settle(isPort));
    EXPECT_TRUE(errors.Settled("port failed"));
    EXPECT_FALSE(errors.Raise("port failed"));
    EXPECT_FALSE(errors.Raise("port failed"));
    EXPECT_EQ(errors.Waiting(), 1u);
    EXPECT_EQ(errors.Closed(), std::vector<std::string>{"port failed"});
    EXPECT_FALSE(errors.Settled("port failed")) << "the new box was taken as settled";
}

// The write-error box up when the port opens again says so and stays for the operator; a box of
// another error is left as it is.
TEST(ErrorBox, AWriteErrorBoxSaysWhenThePortIsBack) {
    const std::string failed =
        "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)";
    struct Case {
        const char* what;
        std::string message;
        QString shown;
    };
    const Case cases[] = {
        {"a failed write", failed,
         QString::fromStdString(failed) + u'\n' +
             QString::fromStdString(PortBackText("/dev/ttyUSB0"))},
        {"another error", "Unable to write to /x/Setup.ini", "Unable to write to /x/Setup.ini."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        QString textAfter;
        boxes.whileUp = [&] {
            PortBackInErrorBox("/dev/ttyUSB0");
            textAfter = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->text();
            ShowErrorBox(nullptr, c.message);  // fails again once the port is back
        };
        ShowErrorBox(nullptr, c.message);
        EXPECT_EQ(Str(textAfter), Str(c.shown));
        ASSERT_FALSE(boxes.texts.isEmpty());
        // Only the settled failure comes again in a box of its own.
        EXPECT_EQ(boxes.texts.size(), c.message == failed ? 2 : 1) << Str(boxes.texts);
    }
    EXPECT_EQ(PortBackText("/dev/ttyUSB0"), "Port /dev/ttyUSB0 je znovu otevren.");
}

}  // namespace
}  // namespace tarkelo::testing
