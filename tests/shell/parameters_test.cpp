// The parameter fields' numbers as the operator meets them: K1 read from Setup.ini, typed and
// shown with either decimal mark, and written back at closing.
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

TEST(Parameters, K1ReadsAndShowsWithEitherDecimalMark) {
    struct Case {
        const char* what;
        char separator;
        QByteArray settings;  // empty: no Setup.ini yet
        QString typedK1;      // typed into K1 before "Start"; empty: nothing typed
        std::string k1;
        std::string c;
    };
    const Case cases[] = {
        {"first start, decimal point", '.', {}, {}, "1.33", "133"},
        {"first start, decimal comma", ',', {}, {}, "1,33", "133"},
        {"a file written under a comma, read under a point",
         '.',
         "[Parametry]\r\nK1=1,33\r\n",
         {},
         "1.33",
         "133"},
        {"a point typed under a comma", ',', {}, "1.33", "1,33", "133"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        if (!c.settings.isEmpty())
            folder.Write(QStringLiteral("Setup.ini"), c.settings);
        FormOptions options;
        const std::string settings = folder.File("Setup.ini");
        options.settingsPath = [settings] { return settings; };
        options.numberFormat.decimalSeparator = c.separator;
        options.dotsPerInch = 96;
        TForm1 form(options);
        form.show();
        auto* k1 = Control<QLineEdit>(form, "Edit6");
        if (!c.typedK1.isEmpty()) {
            QTest::keyClick(k1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(k1, c.typedK1);
            Click(Control<QPushButton>(form, "Button4"));
        }
        EXPECT_EQ(Str(k1->text()), c.k1);
        EXPECT_EQ(Str(Control<QLineEdit>(form, "Editc")->text()), c.c);

        ASSERT_TRUE(form.close());
        const QByteArray written = folder.Read(QStringLiteral("Setup.ini"));
        EXPECT_NE(written.toStdString().find("\r\nK1=" + c.k1 + "\r\n"), std::string::npos)
            << written.toStdString();
    }
}
}  // namespace
}  // namespace tarkelo::testing
