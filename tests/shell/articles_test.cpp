// Articles made from the orders window: "Ulozit jako artikl..." takes the form's job and fields
// as they are at "Ulozit", refuses a number already there and a time per piece that is no
// positive number (either decimal mark taken), and the "Artikly" tab edits an article (its job
// and fields taken again) and retires it, after which no new order takes it.
#include "record/articles.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <optional>
#include <string>

#include "orders/orders_window.h"
#include "record/orders.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

const std::string kArticleJob = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";

class Articles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write(QStringLiteral("job.txt"), QByteArray::fromStdString(kArticleJob));
        folder.Write(QStringLiteral("Setup.ini"),
                     "[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
                         "\n[Nastaveni]\nInterval=20\n");
        form = MakeForm(folder);
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->Controls().Memo1->Text() == kArticleJob; }));
        form->ShowOrders();
        window = form->Orders();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !window->Busy(); }));
    }
    // The article's dialog opened by `button`, its fields filled, and "Ulozit" pressed.
    ::testing::AssertionResult Save(QPushButton* button, const QString& number, const QString& name,
                                    const QString& seconds) {
        Click(button);
        if (!WaitFor([&] { return window->ArticleDialog() != nullptr; }))
            return ::testing::AssertionFailure() << "no dialog";
        QDialog* dialog = window->ArticleDialog();
        auto* numberField = Control<QLineEdit>(*dialog, "ArticleNumber");
        if (!numberField->isReadOnly())
            numberField->setText(number);
        Control<QLineEdit>(*dialog, "ArticleName")->setText(name);
        Control<QLineEdit>(*dialog, "ArticleIdealTime")->setText(seconds);
        Click(Control<QPushButton>(*dialog, "ArticleSaveButton"));
        return ::testing::AssertionSuccess();
    }
    // What the dialog says in red once it has answered, or empty when it closed.
    std::string Refusal() {
        WaitFor([&] {
            return window->ArticleDialog() == nullptr ||
                   !Control<QLabel>(*window->ArticleDialog(), "ArticleError")->isHidden();
        });
        if (window->ArticleDialog() == nullptr)
            return {};
        return Str(Control<QLabel>(*window->ArticleDialog(), "ArticleError")->text());
    }
    void CloseDialog() {
        if (window->ArticleDialog() != nullptr)
            window->ArticleDialog()->reject();
        WaitFor([&] { return window->ArticleDialog() == nullptr; });
    }
    std::optional<Article> Recorded(const std::string& number) {
        RecordDatabase db;
        EXPECT_TRUE(db.Open(folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read));
        Result<Article> article = FindArticle(db.Db(), number);
        if (!article)
            return std::nullopt;
        return *article;
    }
    std::string Parameter(const Article& article, const std::string& key) {
        for (const auto& [k, v] : article.parameters) {
            if (k == key)
                return v;
        }
        return "(none)";
    }

    TempDir folder;
    std::unique_ptr<TForm1> form;
    OrdersWindow* window = nullptr;
};

TEST_F(Articles, SavedFromTheFormWithItsJobAndFieldsAndANumberThereRefused) {
    form->Adapter().SetFieldText(Field::Edita, "12");
    // The check is asked for unless told: checked when the dialog opens.
    Click(window->SaveArticleButton());
    ASSERT_TRUE(WaitFor([&] { return window->ArticleDialog() != nullptr; }));
    EXPECT_TRUE(Control<QCheckBox>(*window->ArticleDialog(), "ArticleCheck")->isChecked());
    // The form changed while the dialog was open: what it holds at "Ulozit" is taken.
    form->Adapter().SetFieldText(Field::Edita, "14");
    ASSERT_TRUE(Save(window->SaveArticleButton(), "K-9", "Kabel 9", "12,5"));
    EXPECT_EQ(Refusal(), "");
    EXPECT_EQ(Str(window->Message()->text()), "Artikl K-9 ulozen");
    const std::optional<Article> saved = Recorded("K-9");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Kabel 9");
    EXPECT_EQ(saved->jobText, kArticleJob);
    EXPECT_EQ(saved->jobHash, ArticleJobHash(kArticleJob));
    EXPECT_EQ(Parameter(*saved, "a"), "14");
    EXPECT_EQ(saved->idealPieceSeconds, std::optional<double>(12.5));
    EXPECT_TRUE(saved->firstPieceCheck);
    EXPECT_FALSE(saved->retired);

    // Refused in the dialog, which stays open for the correction; nothing is written.
    const struct {
        const char* number;
        const char* seconds;
        const char* said;
    } refused[] = {
        {"K-9", "", "Artikl nelze ulozit: artikl K-9 uz existuje"},
        {"K-10", "abc", "Takt abc neni kladne cislo"},
        {"K-10", "0", "Takt 0 neni kladne cislo"},
        {"K-10", "-2,5", "Takt -2,5 neni kladne cislo"},
        {"", "", "Artikl nelze ulozit: cislo artiklu chybi"},
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.said);
        ASSERT_TRUE(Save(window->SaveArticleButton(), QString::fromLatin1(entry.number),
                         QStringLiteral("Jiny"), QString::fromLatin1(entry.seconds)));
        EXPECT_EQ(Refusal(), entry.said);
        CloseDialog();
    }
    EXPECT_EQ(Recorded("K-9")->name, "Kabel 9");
    EXPECT_FALSE(Recorded("K-10"));

    // A point as the decimal mark, no time at all, and the check left out.
    ASSERT_TRUE(Save(window->SaveArticleButton(), "K-10", "", "7.25"));
    EXPECT_EQ(Refusal(), "");
    EXPECT_EQ(Recorded("K-10")->idealPieceSeconds, std::optional<double>(7.25));
    Click(window->SaveArticleButton());
    ASSERT_TRUE(WaitFor([&] { return window->ArticleDialog() != nullptr; }));
    Control<QCheckBox>(*window->ArticleDialog(), "ArticleCheck")->setChecked(false);
    ASSERT_TRUE(Save(window->SaveArticleButton(), "K-11", "", ""));
    EXPECT_EQ(Refusal(), "");
    ASSERT_TRUE(Recorded("K-11"));
    EXPECT_EQ(Recorded("K-11")->idealPieceSeconds, std::nullopt);
    EXPECT_FALSE(Recorded("K-11")->firstPieceCheck);
}

TEST_F(Articles, EditedWithTheFormsJobAgainAndRetiredFromTheList) {
    ASSERT_TRUE(Save(window->SaveArticleButton(), "K-1", "Kabel", "3"));
    ASSERT_EQ(Refusal(), "");
    window->Tabs()->setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] { return window->ArticlesTable()->rowCount() == 1; }));
    EXPECT_EQ(Str(window->ArticlesTable()->item(0, 0)->text()), "K-1");
    EXPECT_EQ(Str(window->ArticlesTable()->item(0, 4)->text()), "platny");
    window->ArticlesTable()->selectRow(0);

    // The job and a field changed in the form: "Upravit..." takes them again with the dialog's.
    const std::string edited = "M1=b*\r\nLOOP\r\nM3=d*\r\nENDL\r\n";
    form->Controls().Memo1->SetText(edited);
    form->Adapter().SetFieldText(Field::Edita, "30");
    Click(window->EditArticleButton());
    ASSERT_TRUE(WaitFor([&] { return window->ArticleDialog() != nullptr; }));
    QDialog* dialog = window->ArticleDialog();
    EXPECT_TRUE(Control<QLineEdit>(*dialog, "ArticleNumber")->isReadOnly());
    EXPECT_EQ(Str(Control<QLineEdit>(*dialog, "ArticleName")->text()), "Kabel");
    EXPECT_EQ(Str(Control<QLineEdit>(*dialog, "ArticleIdealTime")->text()), "3");
    Control<QCheckBox>(*dialog, "ArticleCheck")->setChecked(false);
    dialog->close();
    ASSERT_TRUE(WaitFor([&] { return window->ArticleDialog() == nullptr; }));
    ASSERT_TRUE(Save(window->EditArticleButton(), "", "Kabel novy", ""));
    ASSERT_EQ(Refusal(), "");
    std::optional<Article> changed = Recorded("K-1");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->name, "Kabel novy");
    EXPECT_EQ(changed->jobText, edited);
    EXPECT_EQ(changed->jobHash, ArticleJobHash(edited));
    EXPECT_EQ(Parameter(*changed, "a"), "30");
    EXPECT_EQ(changed->idealPieceSeconds, std::nullopt);
    EXPECT_TRUE(changed->firstPieceCheck);  // the dialog closed unsaved changed nothing

    // Retired: it stays, marked so, and is offered for no new order.
    Click(window->RetireArticleButton());
    ASSERT_TRUE(
        WaitFor([&] { return Str(window->ArticlesTable()->item(0, 4)->text()) == "vyrazen"; }));
    ASSERT_TRUE(Recorded("K-1"));
    EXPECT_TRUE(Recorded("K-1")->retired);
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    Order order;
    order.number = "Z-1";
    order.article = "K-1";
    order.quantity = 5;
    const Result<void> added = AddOrder(store.Db(), order);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), "artikl K-1 je vyrazeny");
}

}  // namespace
}  // namespace tarkelo::testing
