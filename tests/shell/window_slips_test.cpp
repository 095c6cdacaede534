// One key or one click in haste loses no work: the window asks first before it throws away an
// interrupted batch, a run, the piece counter or job text that is in no file, and a "Nacist"
// over edits can be taken back.
#include <QtTest/qtestspontaneevent.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <optional>
#include <vector>

#include "core/file_content.h"
#include "run/run_journal.h"
#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Four pieces of two commands each, between a first and a last command.
const QByteArray kSlipBatch = "M9=0*\r\nLOOP\r\nM1=a*\r\nM2=d*\r\nENDL\r\nM9=1*\r\n";

// What the operator does with one box: `box` names the box expected (its object name) and
// `act` answers it.
struct BoxAnswer {
    const char* box;
    std::function<void(QMessageBox&)> act;
};

// The boxes met, in order: their names, texts and default buttons' texts.
struct BoxesMet {
    QStringList names;
    QStringList texts;
    QStringList defaults;
};

// Answers the boxes that come one after another, each with its answer; the next answer waits
// before this one clicks, as the click may open the next box.
void AnswerInTurn(std::shared_ptr<BoxesMet> met, std::vector<BoxAnswer> answers) {
    if (answers.empty())
        return;
    OnNextModal<QMessageBox>([met, answers](QMessageBox& box) {
        met->names << box.objectName();
        met->texts << box.text();
        met->defaults << (box.defaultButton() ? box.defaultButton()->text() : QString());
        EXPECT_EQ(Str(box.objectName()), answers.front().box);
        AnswerInTurn(met, std::vector<BoxAnswer>(answers.begin() + 1, answers.end()));
        answers.front().act(box);
    });
}

std::shared_ptr<BoxesMet> AnswerInTurn(std::vector<BoxAnswer> answers) {
    auto met = std::make_shared<BoxesMet>();
    AnswerInTurn(met, std::move(answers));
    return met;
}

std::function<void(QMessageBox&)> ClickOn(const char* text) {
    return [text](QMessageBox& box) { ClickBoxButton(box, QString::fromLatin1(text)); };
}

std::function<void(QMessageBox&)> PressOn(Qt::Key key) {
    return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

// The close button of the window's frame, as the desktop delivers it (a close the program asks
// for itself is not asked). True when the window agreed to close.
bool CloseAsOperator(QWidget& window) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&window, &event);
    return event.isAccepted();
}

std::optional<JournalRecord> JournalIn(const TempDir& folder) {
    FileError error;
    const auto text = ReadRegularFile(folder.File("Setup.ini.beh"), error);
    if (!text)
        return std::nullopt;
    Result<JournalRecord> record = ParseJournal(*text);
    return record ? std::optional<JournalRecord>(std::move(record).value()) : std::nullopt;
}

class WindowSlips : public ::testing::Test {
  protected:
    void TearDown() override { CancelModalHandlers(); }

    // A run of four pieces under way in its second piece: one piece made.
    void RunIntoSecondPiece() {
        ASSERT_TRUE(machine.Open(kSlipBatch));
        machine.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("4"));
        Click(machine.Button("Button4"));
        ASSERT_TRUE(WaitFor([&] { return machine.form->Engine().Pieces().Get() == 1; }, 20000));
        ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() >= 4; }, 20000));
    }
    // The same, and the window gone as a crash leaves it: the next one offers the run.
    void Interrupt() {
        RunIntoSecondPiece();
        machine.ticks.reset();
        machine.form.reset();
    }
    // Types `text` at the end of the job editor.
    void TypeIntoEditor(TForm1& form, const QString& text) {
        JobEditor* editor = form.Controls().Memo1;
        ASSERT_TRUE(Activate(form));
        ASSERT_TRUE(Focus(editor));
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }

    SimulatedMachine machine;
};

TEST_F(WindowSlips, EscOnTheOfferLeavesItOpenAndZahoditIsAskedOnceMore) {
    Interrupt();
    bool openAfterEsc = false;
    const auto met = AnswerInTurn({
        {"ContinueBox",
         [&](QMessageBox& box) {
             QTest::keyClick(&box, Qt::Key_Escape);
             openAfterEsc = box.isVisible();
             ClickOn("Zahodit")(box);
         }},
        {"DiscardRunBox", PressOn(Qt::Key_Return)},  // the default keeps the run
        {"ContinueBox", ClickOn("Zahodit")},         // offered again
        {"DiscardRunBox", ClickOn("Ano")},
    });
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return met->names.size() == 4; }));
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(Str(met->texts[1]), "Opravdu zahodit preruseny beh? Pocet kusu zustane.");
    EXPECT_EQ(Str(met->defaults), "Pokracovat|Ne|Pokracovat|Ne");
    ASSERT_TRUE(JournalIn(machine.folder));
    EXPECT_EQ(JournalIn(machine.folder)->end, RunEnding::Stopped);
    EXPECT_EQ(machine.form->Engine().Pieces().Get(), 1);  // the count stays
}

TEST_F(WindowSlips, EscOnTheOfferThenEnterContinues) {
    Interrupt();
    bool openAfterEsc = false;
    const auto met = AnswerInTurn({{"ContinueBox", [&](QMessageBox& box) {
                                        QTest::keyClick(&box, Qt::Key_Escape);
                                        openAfterEsc = box.isVisible();
                                        QTest::keyClick(&box, Qt::Key_Return);
                                    }}});
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return met->names.size() == 1; }));
    EXPECT_TRUE(openAfterEsc);
    ASSERT_TRUE(WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000));
    EXPECT_EQ(machine.form->Engine().StatusFields(true).front().text, "Drzeno");
}

TEST_F(WindowSlips, ClosingDuringARunAsksAndTheNextStartOffersTheRun) {
    RunIntoSecondPiece();
    // "Ne" (also the default) keeps the window and the run.
    auto met = AnswerInTurn({{"CloseRunBox", ClickOn("Ne")}});
    EXPECT_FALSE(CloseAsOperator(*machine.form));
    ASSERT_EQ(met->names.size(), 1);
    EXPECT_EQ(Str(met->texts[0]), "Beh probiha. Zavrit okno a beh prerusit?");
    EXPECT_EQ(Str(met->defaults[0]), "Ne");
    EXPECT_TRUE(machine.form->isVisible());
    ASSERT_TRUE(machine.TicksGoOn(3));
    EXPECT_EQ(machine.form->Engine().StatusFields(true).front().text, "Bezi");

    met = AnswerInTurn({{"CloseRunBox", ClickOn("Ano")}});
    ASSERT_TRUE(WaitFor([&] { return machine.form->Engine().Pieces().Get() == 1; }));
    EXPECT_TRUE(CloseAsOperator(*machine.form));
    ASSERT_EQ(met->names.size(), 1);
    const std::optional<JournalRecord> journal = JournalIn(machine.folder);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->end, RunEnding::Closed);  // the file says how the run ended
    ASSERT_TRUE(journal->position);
    EXPECT_EQ(journal->position->passesDone, 1);

    // The next start offers it; Enter continues, and "Pauza" sends the second piece from its
    // first line, then the two after it and the last command.
    met = AnswerInTurn({{"ContinueBox", PressOn(Qt::Key_Return)}});
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return met->names.size() == 1; }));
    EXPECT_TRUE(met->texts[0].contains(QStringLiteral("prerusen u kusu 2 z 4")))
        << Str(met->texts[0]);
    ASSERT_TRUE(WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000));
    Click(machine.Button("Button5"));
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
    EXPECT_EQ(Str(machine.Commands()), "M1=100*|M2=200*|M1=100*|M2=200*|M1=100*|M2=200*|M9=1*");
    EXPECT_EQ(machine.form->Engine().Pieces().Get(), 4);
}

TEST_F(WindowSlips, ClosingWithUnsavedJobTextAsksToSaveIt) {
    struct Case {
        const char* what;
        std::vector<BoxAnswer> answers;  // none: no question
        bool typed;
        bool closes;
        const char* savedFile;  // null: no file written
    };
    const Case cases[] = {
        {"nothing typed", {}, false, true, nullptr},
        {"Zrusit", {{"SaveChangesBox", ClickOn("Zrusit")}}, true, false, nullptr},
        {"Esc", {{"SaveChangesBox", PressOn(Qt::Key_Escape)}}, true, false, nullptr},
        {"Neukladat", {{"SaveChangesBox", ClickOn("Neukladat")}}, true, true, nullptr},
        {"Ulozit, then the dialog cancelled",
         {{"SaveChangesBox",
           [](QMessageBox& box) {
               AnswerFileDialog(QString());
               ClickOn("Ulozit")(box);
           }}},
         true,
         false,
         nullptr},
        {"Ulozit", {}, true, true, "saved.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        auto form = MakeForm(folder);
        form->show();
        const QString caption = form->windowTitle();
        EXPECT_FALSE(caption.endsWith(QStringLiteral(" *"))) << Str(caption);
        if (c.typed) {
            TypeIntoEditor(*form, QStringLiteral("M1=5*"));
            EXPECT_EQ(Str(form->windowTitle()), Str(caption + QStringLiteral(" *")));
        }
        std::vector<BoxAnswer> answers = c.answers;
        if (c.savedFile != nullptr) {
            const QString path = folder.Path(QString::fromLatin1(c.savedFile));
            answers = {{"SaveChangesBox", [path](QMessageBox& box) {
                            AnswerFileDialog(path);
                            ClickOn("Ulozit")(box);
                        }}};
        }
        const auto met = AnswerInTurn(answers);
        auto unexpected = answers.empty() ? ExpectBox() : nullptr;
        EXPECT_EQ(CloseAsOperator(*form), c.closes);
        EXPECT_EQ(met->names.size(), answers.size());
        if (unexpected) {
            EXPECT_FALSE(unexpected->seen);
        } else {
            EXPECT_EQ(Str(met->defaults.value(0)), "Zrusit");  // Enter and Esc keep all as it is
        }
        EXPECT_EQ(form->windowTitle().endsWith(QStringLiteral(" *")),
                  c.typed && c.savedFile == nullptr);
        if (c.savedFile != nullptr) {
            EXPECT_EQ(folder.Read(QString::fromLatin1(c.savedFile)), QByteArray("M1=5*"));
        }
        CancelModalHandlers();
    }
}

TEST_F(WindowSlips, NacistOverEditsAsksAndCtrlZBringsBackTheTextBeforeTheLoad) {
    TempDir folder;
    folder.Write(QStringLiteral("job.txt"), "M1=1*\r\n");
    folder.Write(QStringLiteral("other.txt"), "M2=2*\r\n");
    folder.Write(
        QStringLiteral("Setup.ini"),
        "[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() + "\n");
    auto form = MakeForm(folder);
    form->show();
    JobEditor* editor = form->Controls().Memo1;
    ASSERT_EQ(editor->Text(), "M1=1*\r\n");
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
    TypeIntoEditor(*form, QStringLiteral("M3=3*"));
    const std::string edited = "M1=1*\r\nM3=3*";
    ASSERT_EQ(editor->Text(), edited);

    // "Zrusit": no dialog, the edits stay.
    auto met = AnswerInTurn({{"SaveChangesBox", ClickOn("Zrusit")}});
    auto dialog = AnswerFileDialog(QString());
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return met->names.size() == 1; }));
    EXPECT_FALSE(*dialog);
    EXPECT_EQ(Str(met->texts[0]), "Ulozit zmeny?");
    EXPECT_EQ(editor->Text(), edited);
    CancelModalHandlers();

    // "Neukladat": the other file is loaded, and nothing is unsaved.
    met = AnswerInTurn({{"SaveChangesBox", [&](QMessageBox& box) {
                             AnswerFileDialog(folder.Path(QStringLiteral("other.txt")));
                             ClickOn("Neukladat")(box);
                         }}});
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return editor->Text() == "M2=2*\r\n"; }, 10000)) << editor->Text();
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(folder.Read(QStringLiteral("job.txt")), QByteArray("M1=1*\r\n"));

    // Ctrl+Z brings back the text before the load, then its own edits go back one by one;
    // Ctrl+Shift+Z does them again, and the load after them.
    ASSERT_TRUE(Activate(*form));
    ASSERT_TRUE(Focus(editor));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Text(), edited);
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Text(), "M1=1*\r\n");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->Text(), edited);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->Text(), "M2=2*\r\n");
}

TEST_F(WindowSlips, TheCounterResetIsAskedAndNotUnderThePointer) {
    struct Case {
        const char* what;
        std::function<void(QMessageBox&)> answer;
        const char* pieces;
    };
    const Case cases[] = {
        {"Enter", PressOn(Qt::Key_Return), "Kusu: 25"},
        {"Esc", PressOn(Qt::Key_Escape), "Kusu: 25"},
        {"Ne", ClickOn("Ne"), "Kusu: 25"},
        {"Ano", ClickOn("Ano"), "Kusu: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        folder.Write(QStringLiteral("Setup.ini"), "[Statistika]\nKusu=25\n");
        auto form = MakeForm(folder);
        form->show();
        QLabel* counter = form->StatusBar().PiecesLabel();
        emit counter->customContextMenuRequested(QPoint(2, 2));
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            menu = form->findChild<QMenu*>(QStringLiteral("PieceCounterMenu"));
            return menu != nullptr && menu->isVisible();
        }));
        // The first item, the one under the pointer, loses nothing.
        EXPECT_EQ(Str(menu->actions().at(0)->text()), "Vyroba...");
        const auto met = AnswerInTurn({{"ResetPiecesBox", c.answer}});
        // The operator moves one item down and presses Enter.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        EXPECT_EQ(Str(menu->activeAction() ? menu->activeAction()->text() : QString()),
                  "Vynulovat pocet kusu");
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return met->names.size() == 1; }));
        EXPECT_EQ(Str(met->texts[0]), "Vynulovat pocet kusu (25)?");
        EXPECT_EQ(Str(met->defaults[0]), "Ne");
        form->UpdateStatus();
        EXPECT_EQ(Str(counter->text()), c.pieces);
        form->close();
    }
}

TEST_F(WindowSlips, StartDuringAPauseIsAsked) {
    RunIntoSecondPiece();
    Click(machine.Button("Button5"));  // "Pauza"
    ASSERT_TRUE(
        WaitFor([&] { return machine.form->Engine().StatusFields(true).front().text == "Pauza"; }));
    const qsizetype sent = machine.Commands().size();

    // "Ne" (and Enter, the default): nothing happens, the run stays paused where it was.
    auto met = AnswerInTurn({{"RestartBatchBox", PressOn(Qt::Key_Return)}});
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return met->names.size() == 1; }));
    EXPECT_EQ(Str(met->texts[0]), "Zacit davku znovu od 1. kusu?");
    EXPECT_EQ(Str(met->defaults[0]), "Ne");
    ASSERT_TRUE(machine.TicksGoOn(3));
    EXPECT_EQ(machine.Commands().size(), sent);
    EXPECT_EQ(machine.form->Engine().StatusFields(true).front().text, "Pauza");
    EXPECT_EQ(machine.form->Engine().Position().passesDone, 1);

    // "Ano": the batch begins again at its first line.
    met = AnswerInTurn({{"RestartBatchBox", ClickOn("Ano")}});
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return met->names.size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() > sent; }, 20000));
    EXPECT_EQ(Str(machine.Commands().at(sent)), "M9=0*");
}

}  // namespace
}  // namespace tarkelo::testing
