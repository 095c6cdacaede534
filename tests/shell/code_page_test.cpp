// The operator's code page in the window: Setup.ini's Editor/KodovaStranka chooses it, a job file
// from the Czech PCs shows its letters and is saved byte for byte, typed letters become the code
// page's bytes, and what the code page cannot hold is refused with a message, in the editor and in
// the fields alike. The running list and the line carry the job's bytes as they are.
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "run/run_engine.h"
#include "tooltip_probe.h"
#include "widgets/code_page_text.h"
#include "widgets/job_editor.h"
#include "widgets/running_list.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// A job file written on a Czech PC: Windows-1250, with notes for the operator.
const QByteArray kCzechJob =
    "; \xC8\xE1st \xF8"
    "ezu: kabel \x9Elutozelen\xFD\r\nM1=a*\r\n; \x9A\xEDpka ne\x9Elute\r\n"
    "M2=e*\r\n";
const QString kCzechJobShown =
    QStringLiteral("; Část řezu: kabel žlutozelený\nM1=a*\n; šípka nežlute\nM2=e*\n");

QByteArray SetupFile(const TempDir& folder, const QByteArray& editorSection) {
    return "[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() + "\n" +
           editorSection;
}

// One character as the keyboard sends it: a key press and release carrying the text.
void TypeCharacter(QWidget* widget, const QString& character) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character.front().toUpper().unicode()),
                        character, Qt::NoModifier);
}

// "Ulozit" into the folder's file `name`.
void SaveAs(TForm1& form, const TempDir& folder, const QString& name) {
    auto answered = AnswerFileDialog(folder.Path(name));
    Click(Control<QPushButton>(form, "Button3"));
    EXPECT_TRUE(WaitFor([&] { return *answered && !form.JobFileBusy(); }));
}

TEST(CodePage, ACzechJobFileIsShownTypedIntoAndSavedInWindows1250) {
    TempDir folder;
    folder.Write(QStringLiteral("job.txt"), kCzechJob);
    folder.Write(QStringLiteral("Setup.ini"), SetupFile(folder, "[Editor]\nKodovaStranka=1250\n"));
    auto form = MakeForm(folder);
    form->show();
    auto* memo = Control<JobEditor>(*form, "Memo1");
    EXPECT_EQ(Str(memo->PlainText()), Str(kCzechJobShown));

    SaveAs(*form, folder, QStringLiteral("copy.txt"));
    EXPECT_EQ(folder.Read(QStringLiteral("copy.txt")), kCzechJob);

    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End);  // after "žlutozelený"
    TypeCharacter(memo, QStringLiteral("ř"));
    SaveAs(*form, folder, QStringLiteral("typed.txt"));
    EXPECT_EQ(form->Adapter().JobFileName(), folder.File("typed.txt"));
    QByteArray typed = kCzechJob;
    typed.insert(typed.indexOf('\r'), '\xF8');
    EXPECT_EQ(folder.Read(QStringLiteral("typed.txt")), typed);
}

// What Setup.ini chooses: the letters shown for the job's bytes, and what a typed "ř" and "é"
// become in the editor and in a field. Latin-1 behaves as the window always has, apart from
// refusing with a message what it turned into "?".
TEST(CodePage, SetupChoosesTheCodePage) {
    struct Case {
        const char* name;
        QByteArray editorSection;
        std::optional<CodePage> page;  // nothing: the locale's
        QString note;                  // in the status line
    };
    const Case cases[] = {
        {"Windows-1250", "[Editor]\nKodovaStranka=1250\n", CodePage::Windows1250, {}},
        {"Latin-1", "[Editor]\r\nKodovaStranka=28591\r\n", CodePage::Latin1, {}},
        {"an unknown number", "[Editor]\nKodovaStranka=1252\n", std::nullopt,
         QStringLiteral("Neznama kodova stranka 1252 v Setup.ini")},
        {"no key", "", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.Write(QStringLiteral("job.txt"), kCzechJob);
        folder.Write(QStringLiteral("Setup.ini"), SetupFile(folder, c.editorSection));
        auto form = MakeForm(folder);
        form->show();
        const CodePage page = c.page.value_or(DefaultCodePage(QLocale::system()));
        auto* memo = Control<JobEditor>(*form, "Memo1");
        EXPECT_EQ(memo->PlainText(), BytesToText(kCzechJob.toStdString(), page).remove(u'\r'));

        for (const QString& letter : {QStringLiteral("ř"), QStringLiteral("é")}) {
            SCOPED_TRACE(Str(letter));
            const std::optional<std::string> byte = TextToBytes(letter, page);
            const QString refusal = byte ? QString() : RefusalMessage(letter, page);

            memo->SetText("M1=");
            QTest::keyClick(memo, Qt::Key_End);
            const TooltipProbe inEditor(*memo);
            TypeCharacter(memo, letter);
            EXPECT_EQ(memo->Text(), "M1=" + byte.value_or(""));
            EXPECT_EQ(inEditor.Shown(), refusal);

            auto* field = Control<QLineEdit>(*form, "Edita");
            field->setText(QStringLiteral("12"));
            field->setFocus();
            field->end(false);
            const TooltipProbe inField(*field);
            TypeCharacter(field, letter);
            EXPECT_EQ(form->Adapter().FieldText(Field::Edita), "12" + byte.value_or(""));
            EXPECT_EQ(inField.Shown(), refusal);
        }
        form->UpdateStatus();
        const QString status = form->StatusBar().StatusLabel()->PlainText();
        if (c.note.isEmpty())
            EXPECT_FALSE(status.contains(QStringLiteral("kodova stranka"))) << Str(status);
        else
            EXPECT_TRUE(status.contains(c.note)) << Str(status);
    }
}

// "Start" in Windows-1250: the running list shows the job's letters and the line carries the
// job's bytes, not the characters' UTF-8 nor a "?".
TEST(CodePage, TheRunningListAndTheLineKeepTheJobsBytes) {
    SimulatedMachine machine;
    const QByteArray job = "M1=1*\r\n; \xF8\x9D\x8A\r\nM1=2*\r\n";
    ASSERT_TRUE(machine.Open(job));
    QByteArray setup = machine.folder.Read(QStringLiteral("Setup.ini"));
    machine.folder.Write(QStringLiteral("Setup.ini"), setup + "[Editor]\nKodovaStranka=1250\n");
    ASSERT_TRUE(machine.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000));

    Click(machine.Button("Button4"));  // "Start"
    auto* list = Control<RunningListView>(*machine.form, "ListBox1");
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(Str(list->model()->index(1, 0).data().toString()), Str(QStringLiteral("; řťŠ")));
    EXPECT_TRUE(WaitFor([&] {
        return machine.Commands().contains(QString::fromLatin1("; \xF8\x9D\x8A"));
    })) << Str(machine.Commands());
}

}  // namespace
}  // namespace tarkelo::testing
