// Closing the window: the port closes, the settings are written, and a settings file that cannot
// be written keeps the window open.
#include <QFile>
#include <QLineEdit>
#include <QSlider>

#include "port/com_port.h"
#include "widgets/lamp_shape.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

TEST(Close, WritesTheWindowSettingsInANewFile) {
    TempDir folder;
    auto form = MakeForm(folder);
    form->show();
    QTest::keyClicks(Control<QLineEdit>(*form, "Edite"), "7");
    QTest::keyClick(Control<QSlider>(*form, "TrackBar1"), Qt::Key_Right);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());

    const QByteArray written = folder.Read(QStringLiteral("Setup.ini"));
    const qsizetype program = written.indexOf("[Program]");
    const qsizetype parameters = written.indexOf("[Parametry]");
    const qsizetype settings = written.indexOf("[Nastaveni]");
    EXPECT_GE(program, 0);
    EXPECT_LT(program, parameters);
    EXPECT_LT(parameters, settings);
    EXPECT_TRUE(written.contains("JmenoProgramu=\r\n") || written.contains("JmenoProgramu=\n"));
    EXPECT_TRUE(written.contains("e=1007"));
    EXPECT_TRUE(written.contains("Interval=310"));
    // The port settings are stored only by "Zmenit".
    EXPECT_FALSE(written.contains("[Serial]"));
}

TEST(Close, ReadOnlySettingsFileKeepsTheWindowOpenAndThePortComesBack) {
    if (!PermissionsApply()) {
        GTEST_SKIP() << "running as root: a read-only file is still writable";
    }
    TempDir folder;
    Simulator simulator(folder.File("link"));
    EXPECT_TRUE(simulator.Start());
    folder.Write(QStringLiteral("Setup.ini"),
                 QByteArray("[Serial]\nCom=") + simulator.PortName().c_str() + "\n");
    QFile::setPermissions(folder.Path(QStringLiteral("Setup.ini")), QFile::ReadOwner);

    auto form = MakeForm(folder);
    form->show();
    auto* lamp = Control<LampShape>(*form, "Shape1");
    ASSERT_TRUE(WaitFor([&] { return form->ComPort().Connected(); }));
    EXPECT_EQ(lamp->Brush(), QColor(0, 255, 0));

    auto box = ExpectBox();
    EXPECT_FALSE(form->close());
    ASSERT_TRUE(box->seen);
    // The settings error's text and the reason; ending in ")", it gets no "." in the box.
    EXPECT_EQ(box->text, QStringLiteral("Unable to write to ") +
                             folder.Path(QStringLiteral("Setup.ini")) +
                             QStringLiteral(" (Permission denied)"));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->ComPort().Connected());
    EXPECT_EQ(lamp->Brush(), QColor(255, 0, 0));

    // The reconnect timer opens the port again within a second.
    EXPECT_TRUE(WaitFor([&] { return form->ComPort().Connected(); }, 3000));
    EXPECT_EQ(lamp->Brush(), QColor(0, 255, 0));

    // Once the file can be written, the close goes through.
    QFile::setPermissions(folder.Path(QStringLiteral("Setup.ini")),
                          QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->ComPort().Connected());
}

}  // namespace
}  // namespace tarkelo::testing
