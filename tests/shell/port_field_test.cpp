// The port field's list of the ports present: filtering as the operator types, taking the name
// alone, and the tooltip naming the device a name opens, on its own and in the window.
#include "widgets/port_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <filesystem>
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
        {"", "COM\n(opens nothing)"},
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
}  // namespace
}  // namespace tarkelo::testing
