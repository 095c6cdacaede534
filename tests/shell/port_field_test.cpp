// The port field's list of the ports present: filtering as the operator types, taking the name
// alone, listed off the window's thread and again when devices come and go; the tooltip naming
// the device a name opens; the start of a long name shown; Enter doing what "Zmenit" does.
#include "shell/port_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QThread>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "port/port_choices.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

QStringList Rows(const QAbstractItemView& view) {
    QStringList rows;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        rows << view.model()->index(row, 0).data().toString();
    return rows;
}

TEST(PortField, PortFieldListsThePortsFiltersThemAndTakesTheNameAlone) {
    TempDir folder;
    // A by-id link to an adapter that is present; a file stands in for its device.
    folder.Write(QStringLiteral("adapter"), {});
    const std::string adapter = std::filesystem::canonical(folder.File("adapter")).string();
    QDir(folder.Path({})).mkdir(QStringLiteral("by-id"));
    const std::string stable = "usb-FTDI_FT232R_A10K-if00-port0";
    std::filesystem::create_symlink(adapter, folder.File("by-id/" + stable));
    const std::vector<PortFacts> facts = {
        {"/dev/ttyS0", ""},
        {"/dev/ttyACM0", "Arduino, Uno"},
        {adapter, "FTDI, FT232R"},
        {"/dev/ttyUSB1", "Silicon Labs, CP2102"},
    };
    QWidget window;
    window.setObjectName(QStringLiteral("PortWindow"));
    auto* edit = new QLineEdit(&window);
    auto* field =
        new PortField(*edit, [&] { return ListPortChoices(facts, folder.File("by-id")); });
    window.show();
    ASSERT_TRUE(Activate(window));
    edit->setFocus();
    QAbstractItemView* popup = field->Completer().popup();

    PressKey(Qt::Key_Down);
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    const QStringList all = Rows(*popup);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(Str(all[0]), "serial/by-id/" + stable + "  (FTDI, FT232R)");
    EXPECT_EQ(Str(all[1]), "ttyUSB1  (Silicon Labs, CP2102)");

    TypeText(QStringLiteral("tty"));
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible() && Rows(*popup).size() == 3; }))
        << Str(Rows(*popup));
    EXPECT_EQ(Str(Rows(*popup)), "ttyUSB1  (Silicon Labs, CP2102)|ttyACM0  (Arduino, Uno)|ttyS0");
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Str(edit->text()), "ttyACM0");
    EXPECT_FALSE(popup->isVisible());

    const std::pair<QString, std::string> tips[] = {
        {"ttyACM0", "COMttyACM0\n/dev/ttyACM0"},
        {"/tmp/sim", "COM/tmp/sim\n/tmp/sim"},
        {"3", "COM3\n/dev/ttyS2"},
        {"", "COM\n(nic neotevre)"},
    };
    for (const auto& [text, tip] : tips) {
        edit->setText(text);
        EXPECT_EQ(Str(edit->toolTip()), tip) << Str(text);
    }

    // The window's own port field carries the same tooltip.
    TempDir formFolder;
    formFolder.Write(QStringLiteral("Setup.ini"), "[Serial]\nCom=COM12\n");
    auto form = MakeForm(formFolder);
    form->show();
    EXPECT_EQ(Str(Control<QLineEdit>(*form, "Edit1")->toolTip()), "COM12\n/dev/ttyS11");
}
// The ports are listed on another thread, never once per key: a burst of typing lists them at
// most once a second; a device appearing in a watched folder is listed without any key.
TEST(PortField, PortsAreListedOffTheWindowsThreadAndWhenDevicesComeAndGo) {
    TempDir devices;
    std::atomic<int> onWindowThread = 0;
    QThread* const windowThread = QThread::currentThread();
    const auto present = [&] {
        if (QThread::currentThread() == windowThread)
            ++onWindowThread;
        std::vector<PortFacts> facts;
        for (const auto& entry : std::filesystem::directory_iterator(devices.Path()))
            facts.push_back({entry.path().string(), ""});
        return ListPortChoices(facts, devices.File("by-id"));
    };
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* field = new PortField(*edit, present, {devices.Path({})});
    window.show();
    ASSERT_TRUE(Activate(window));
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return field->Listings() == 1; }));

    QElapsedTimer typing;
    typing.start();
    const int before = field->Listings();
    TypeText(QStringLiteral("ttyUSB0ttyUSB0ttyUSB0ttyUSB0"));
    const int allowed = 1 + int(typing.elapsed() / PortField::kListingGapMs);
    EXPECT_LE(field->Listings() - before, allowed) << "listed per key";

    std::ofstream(devices.File("ttyUSB7")).put('\n');  // an adapter plugged in
    EXPECT_TRUE(WaitFor([&] { return field->Choices().rowCount() == 1; }, 5000));
    EXPECT_EQ(Str(field->Choices().item(0)->text()), devices.File("ttyUSB7"));
    std::filesystem::remove(devices.File("ttyUSB7"));  // and pulled out
    EXPECT_TRUE(WaitFor([&] { return field->Choices().rowCount() == 0; }, 5000));
    EXPECT_EQ(onWindowThread, 0);
}

// Where the field draws its cursor, from its left side.
int CursorX(const QLineEdit& edit) {
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

// Away from the keyboard the field shows the start of a long name, or the name after "/dev/":
// the character there stands at the field's left edge.
TEST(PortField, ALongNameIsShownFromItsStartOrAfterDev) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->setFixedWidth(33);
    new PortField(*edit, [] { return std::vector<PortChoice>{}; }, {});
    window.show();
    ASSERT_TRUE(Activate(window));
    struct Case {
        QString text;
        int shownFrom;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", 5},
        {"serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0", 0},
        {"/tmp/simulators/link", 0},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00", 5},
    };
    const int leftEdge = CursorX(*edit);  // the cursor of an empty field
    other->setFocus();
    for (const Case& c : cases) {
        // Set by the program, and typed by the operator who then leaves the field.
        edit->setText(c.text);
        ASSERT_TRUE(WaitFor([&] { return edit->cursorPosition() == c.shownFrom; })) << Str(c.text);
        EXPECT_LE(CursorX(*edit), leftEdge + 1) << Str(c.text);

        edit->setFocus();
        edit->clear();
        TypeText(c.text);
        other->setFocus();
        ASSERT_TRUE(WaitFor([&] { return edit->cursorPosition() == c.shownFrom; })) << Str(c.text);
        EXPECT_LE(CursorX(*edit), leftEdge + 1) << Str(c.text);
    }
}

// The window's own field is wide enough for a device's name after "/dev/" and for the start of a
// by-id name; the whole stored name is in its tooltip.
TEST(PortField, TheWindowsFieldShowsTheDevicesNameWhole) {
    struct Case {
        const char* stored;  // Serial/Com
        const char* shown;   // what must be seen whole
    };
    const Case cases[] = {
        {"COM/dev/ttyUSB0", "ttyUSB0"},
        {"COM/dev/pts/13", "pts/13"},
        {"COM/dev/ttyACM10", "ttyACM10"},
        {"COM/dev/serial/by-id/usb-FTDI_FT232R-if00", "serial/by-id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir folder;
        folder.Write(QStringLiteral("Setup.ini"),
                     QByteArray("[Serial]\nCom=") + c.stored + QByteArray("\n"));
        auto form = MakeForm(folder);
        form->show();
        auto* edit = Control<QLineEdit>(*form, "Edit1");
        EXPECT_EQ(Str(edit->text()), std::string(c.stored).substr(3));  // shown as stored
        ASSERT_TRUE(WaitFor([&] { return edit->cursorPosition() == 5; }));
        ASSERT_FALSE(edit->hasFocus());
        // What stands from "/dev/" on lies within the text area: the field less its frame and
        // the line edit's margin of 2 a side. A name that fits whole is shown whole.
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        const int right = edit->width() - frame - 2;
        const int from = CursorX(*edit);  // the cursor stands before the name after "/dev/"
        EXPECT_GE(from, frame);
        EXPECT_LE(from + edit->fontMetrics().horizontalAdvance(QString::fromLatin1(c.shown)), right)
            << from;
        EXPECT_EQ(Str(edit->toolTip()).substr(0, std::strlen(c.stored) + 1),
                  std::string(c.stored) + "\n");
    }
}

// Enter in "Port:" does what "Zmenit" does: the port opens under the name typed.
TEST(PortField, EnterInThePortFieldAppliesTheName) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open());
    TForm1& form = *machine.form;
    Simulator next(machine.folder.File("next"));
    ASSERT_TRUE(next.Start());
    auto* field = Control<QLineEdit>(form, "Edit1");
    ASSERT_TRUE(Activate(form));
    field->setFocus();
    field->selectAll();
    TypeText(QString::fromStdString(next.LinkPath()));
    EXPECT_TRUE(machine.Button("Button1")->isVisible());
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] {
        return form.ComPort().Port() == "COM" + next.LinkPath() && form.ComPort().Connected();
    }));
    EXPECT_FALSE(machine.Button("Button1")->isVisible());
}

}  // namespace
}  // namespace tarkelo::testing
