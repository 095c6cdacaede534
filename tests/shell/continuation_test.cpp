// A batch interrupted by a crash: the window that comes next finds the run journal beside
// Setup.ini, offers to go on at the interrupted piece, and holds the run until "Pauza".
#include <sys/stat.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_content.h"
#include "core/fnv_hash.h"
#include "run/run_journal.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Four pieces of two commands each, between a first and a last command.
const QByteArray kBatch = "M9=0*\r\nLOOP\r\nM1=a*\r\nM2=d*\r\nENDL\r\nM9=1*\r\n";

std::optional<JournalRecord> Journal(const SimulatedMachine& machine) {
    FileError error;
    const auto text = ReadRegularFile(machine.folder.File("Setup.ini.beh"), error);
    if (!text)
        return std::nullopt;
    Result<JournalRecord> record = ParseJournal(*text);
    return record ? std::optional<JournalRecord>(std::move(record).value()) : std::nullopt;
}

// Answers the next message box: with Enter when `answer` is empty (its default button), else
// with a click on its button named `answer`; keeps its text. The box that the click opens is
// answered with a click on `then`, when named.
std::shared_ptr<QString> AnswerBox(const QString& answer = {}, const QString& then = {}) {
    auto text = std::make_shared<QString>();
    OnNextModal<QMessageBox>([text, answer, then](QMessageBox& box) {
        *text = box.text();
        if (!then.isEmpty())
            AnswerBox(then);
        if (answer.isEmpty()) {
            QTest::keyClick(&box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == answer)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    return text;
}

class Continuation : public ::testing::Test {
  protected:
    // A run of four pieces interrupted in its second piece: one piece made.
    void Interrupt() {
        ASSERT_TRUE(machine.Open(kBatch));
        machine.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("4"));
        Click(machine.Button("Button4"));
        ASSERT_TRUE(WaitFor([&] { return machine.form->Engine().Pieces().Get() == 1; }, 20000));
        ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() >= 4; }, 20000));
        sentBefore = machine.Commands();
    }
    SimulatedMachine machine;
    QStringList sentBefore;
};

TEST_F(Continuation, TheNextWindowOffersTheInterruptedPieceAndGoesOnFromItsFirstLineAfterPauza) {
    Interrupt();
    const auto question = AnswerBox();  // Enter continues
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return !question->isEmpty(); }));
    EXPECT_TRUE(question->contains(QStringLiteral("prerusen u kusu 2 z 4"))) << Str(*question);
    TForm1& form = *machine.form;
    EXPECT_EQ(form.Engine().Pieces().Get(), 1);  // from the journal: Setup.ini was never written

    // Held: the motors are polled, nothing else goes out.
    ASSERT_TRUE(WaitFor([&] { return form.ComPort().Connected(); }, 10000));
    ASSERT_TRUE(machine.TicksGoOn(6));
    EXPECT_TRUE(machine.Commands().isEmpty()) << Str(machine.Commands());
    EXPECT_EQ(form.Engine().StatusFields(true).front().text, "Drzeno");

    Click(machine.Button("Button5"));
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
    // The second piece again from its first line, the two after it, the last command.
    EXPECT_EQ(Str(machine.Commands()), "M1=100*|M2=200*|M1=100*|M2=200*|M1=100*|M2=200*|M9=1*");
    EXPECT_EQ(form.Engine().Pieces().Get(), 4);
    // The journal is written on the window's disk worker: its last write lands a moment later.
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<JournalRecord> journal = Journal(machine);
        return journal && journal->end == RunEnding::Finished;
    })) << (Journal(machine) ? int(Journal(machine)->end) : -1);
    EXPECT_EQ(Journal(machine)->pieces, 4);
}

TEST_F(Continuation, DecliningForgetsTheRunAndAChangedJobIsNotOffered) {
    Interrupt();
    const auto declined = AnswerBox(QStringLiteral("Zahodit"), QStringLiteral("Ano"));
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return !declined->isEmpty(); }));
    ASSERT_TRUE(machine.TicksGoOn(3));
    EXPECT_TRUE(machine.Commands().isEmpty());
    EXPECT_EQ(machine.form->Engine().StatusFields(true).front().text, "Stoji");
    ASSERT_TRUE(Journal(machine));
    EXPECT_EQ(Journal(machine)->end, RunEnding::Stopped);
    EXPECT_EQ(Journal(machine)->pieces, 1);

    // A second interruption, and the job file edited before the next start: nothing is offered,
    // and the status line says why.
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return machine.form->Engine().Pieces().Get() == 2; }, 20000));
    machine.folder.Write(QStringLiteral("job.txt"), kBatch + "M9=2*\r\n");
    auto box = ExpectBox();
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(machine.TicksGoOn(3));
    EXPECT_FALSE(box->seen);
    EXPECT_EQ(machine.form->Engine().Pieces().Get(), 2);
    const std::vector<StatusField> fields = machine.form->Engine().StatusFields(true);
    EXPECT_EQ(
        fields.back(),
        (StatusField{"Preruseny beh nelze navazat: text ulohy se od preruseni zmenil", true}));
    EXPECT_TRUE(machine.Commands().isEmpty());
}

TEST_F(Continuation, AForgedJournalIsNotOfferedAndNoForgedCommandGoesOut) {
    Interrupt();
    // The window gone as a crash leaves it, then its journal forged: a command in the piece's
    // place and a line the job does not have, sealed again as anybody can.
    machine.ticks.reset();
    machine.form.reset();
    std::string journal = machine.folder.Read(QStringLiteral("Setup.ini.beh")).toStdString();
    const Result<JournalRecord> kept = ParseJournal(journal);
    ASSERT_TRUE(kept);
    // The file a window kept is two slots; the forger writes the one text that counts alone.
    journal = FormatJournal(*kept);
    std::string body = journal.substr(0, journal.rfind("Kontrola="));
    const std::size_t pending = body.find("\nPrikaz=");
    ASSERT_NE(pending, std::string::npos);
    body.replace(pending + 1, body.find('\n', pending + 1) - pending, "Prikaz=M3=-77777*\n");
    body += "Radek.5=M2=55555*\n";
    FnvHash seal;
    seal.Add(body);
    machine.folder.Write(QStringLiteral("Setup.ini.beh"),
                         QByteArray::fromStdString(body + "Kontrola=" + seal.Hex() + "\n"));

    auto box = ExpectBox();
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000));
    ASSERT_TRUE(machine.TicksGoOn(6));
    EXPECT_FALSE(box->seen);
    const std::vector<StatusField> fields = machine.form->Engine().StatusFields(true);
    EXPECT_EQ(fields.back(), (StatusField{"Preruseny beh nelze navazat: zaznam o behu neodpovida "
                                          "uloze: Radek.5=M2=55555* neni radek ulohy",
                                          true}));
    // A fresh run of the job afterwards sends the job's commands only.
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 30000));
    EXPECT_FALSE(machine.simulator->TraceHas("RX", "77777"));
    EXPECT_FALSE(machine.simulator->TraceHas("RX", "55555"));
    EXPECT_TRUE(machine.simulator->TraceHas("RX", "M9=1*"));  // the trace does hear commands
}

TEST(ContinuationJournalPlace, SomethingElseInTheJournalsPlaceIsSaid) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        std::string said;
    };
    const Case cases[] = {
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Is a directory"},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Not a regular file"},
    };
    for (const Case& c : cases) {
        SimulatedMachine machine;
        ASSERT_TRUE(machine.Open(kBatch)) << c.name;
        machine.ticks.reset();
        machine.form.reset();
        const std::string path = machine.folder.File("Setup.ini.beh");
        c.make(path);
        auto box = ExpectBox();
        ASSERT_TRUE(machine.ShowAgain()) << c.name;
        ASSERT_TRUE(machine.TicksGoOn(3)) << c.name;
        EXPECT_FALSE(box->seen) << c.name;
        EXPECT_EQ(machine.form->Engine().StatusFields(true).back(),
                  (StatusField{"Zaznam o behu " + path + " nelze precist: " + c.said, true}))
            << c.name;
    }
}

}  // namespace
}  // namespace tarkelo::testing
