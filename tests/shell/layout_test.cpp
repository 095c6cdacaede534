// The window right after start-up without a settings file: every control's kind, box, place,
// size, text and state, the tab order, and the window itself.
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include "log/log_view.h"
#include "widgets/form_fonts.h"
#include "widgets/job_editor.h"
#include "widgets/lamp_shape.h"
#include "widgets/running_list.h"
#include "widgets/state_label.h"
#include "widgets/status_bar.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// What a row claims about a widget's class. IsOfKind turns each value into a cast, so a value
// added here needs a case there, or rows using it fail as the wrong kind.
enum class Kind { Box, Label, Edit, Button, Check, Memo, List, Log, Lamp, Track };

// One expected control. It is an aggregate filled by position, so the fields must keep the order
// used in kControls.
struct ControlRow {
    // The Qt object name, by which the test finds the widget at whatever depth it sits.
    const char* name;
    Kind kind;
    const char* box;  // nullptr: placed on the window
    // Relative to the parent box, not the window: Button7 at (99, 36) in GroupBox4, itself at (8,
    // 195), lies at (107, 231) in the window.
    QRect place;
    // What TextOf must return. Lamp, List, Log and Track have no text there, so their rows carry
    // "" and the comparison says nothing about their contents.
    const char* text;
    // Compared with isEnabled(), which is also false for a child of a disabled box.
    bool enabled;
    // Compared with isVisible(), which needs the window and all parents shown, so it means
    // something only after show().
    bool visibleWhenShown;
};

// Labels size themselves to their captions; their widths are given for Tahoma and may differ by
// a few pixels in the metric-compatible font.
constexpr int kLabelWidthSlack = 6;

// Memo1 and ListBox1 overlap on purpose: both end at x = 217 (16 + 201 and 15 + 202), the list
// covers the memo, and visibility tells which one is in use. The computed fields follow their
// captions: c = 100 * 1,33 = 133, and d = 100 + (n - 1) * 100 gives the expected 100 for n = 1,
// not for the 10 in Edit2. Numbers are written with a decimal comma.
const ControlRow kControls[] = {
    {"GroupBox6", Kind::Box, nullptr, {8, 1, 185, 90}, "COM port", true, true},
    {"Shape1", Kind::Lamp, "GroupBox6", {16, 25, 24, 25}, "", true, true},
    {"Label1", Kind::Label, "GroupBox6", {58, 29, 24, 13}, "Port:", true, true},
    {"Edit1", Kind::Edit, "GroupBox6", {86, 25, 91, 21}, "", true, true},  // no port set yet
    {"Button1", Kind::Button, "GroupBox6", {58, 52, 89, 18}, "Zmenit", true, false},
    {"GroupBox5", Kind::Box, nullptr, {8, 97, 185, 92}, "Stav motoru:", true, true},
    {"Label4", Kind::Label, "GroupBox5", {16, 22, 38, 13}, "Motor1:", true, true},
    {"Label5", Kind::Label, "GroupBox5", {64, 22, 18, 13}, "N/A", true, true},
    {"Label6", Kind::Label, "GroupBox5", {16, 41, 38, 13}, "Motor2:", true, true},
    {"Label7", Kind::Label, "GroupBox5", {64, 41, 18, 13}, "N/A", true, true},
    {"Label8", Kind::Label, "GroupBox5", {16, 60, 38, 13}, "Motor3:", true, true},
    {"Label9", Kind::Label, "GroupBox5", {64, 60, 18, 13}, "N/A", true, true},
    {"GroupBox4", Kind::Box, nullptr, {8, 195, 185, 288}, "Ovladani", true, true},
    {"Button4", Kind::Button, "GroupBox4", {14, 31, 75, 25}, "Start", true, true},
    {"Button5", Kind::Button, "GroupBox4", {14, 62, 75, 25}, "Pauza", false, true},
    {"Button6", Kind::Button, "GroupBox4", {14, 93, 75, 25}, "Restart", true, true},
    {"Button7", Kind::Button, "GroupBox4", {99, 36, 73, 74}, "STOP", true, true},
    {"Button8", Kind::Button, "GroupBox4", {58, 246, 75, 25}, "Dal", true, true},
    {"GroupBox3", Kind::Box, nullptr, {199, 1, 231, 482}, "Program", true, true},
    {"Memo1", Kind::Memo, "GroupBox3", {16, 19, 201, 404}, "", true, false},
    {"ListBox1", Kind::List, "GroupBox3", {15, 19, 202, 404}, "", true, true},
    {"Button2", Kind::Button, "GroupBox3", {16, 437, 75, 25}, "Nacist", true, true},
    {"Button3", Kind::Button, "GroupBox3", {142, 437, 75, 25}, "Ulozit", true, true},
    {"GroupBox2", Kind::Box, nullptr, {436, 1, 216, 482}, "Parametry", true, true},
    {"Label3", Kind::Label, "GroupBox2", {78, 11, 54, 13}, "Pocet cyklu", true, true},
    {"Edit2", Kind::Edit, "GroupBox2", {72, 30, 73, 21}, "10", true, true},
    {"Label11",
     Kind::Label,
     "GroupBox2",
     {24, 57, 169, 13},
     "a = pocet kroku pro odizol. zacatku",
     true,
     true},
    {"Edita", Kind::Edit, "GroupBox2", {72, 76, 73, 21}, "100", true, true},
    {"Label12",
     Kind::Label,
     "GroupBox2",
     {24, 103, 160, 13},
     "b = pocet kroku pro odizol. konce",
     true,
     true},
    {"Editb", Kind::Edit, "GroupBox2", {72, 122, 73, 21}, "100", true, true},
    {"Label13", Kind::Label, "GroupBox2", {11, 156, 87, 13}, "Delka vodice (mm)", true, true},
    {"Edit4", Kind::Edit, "GroupBox2", {24, 175, 57, 21}, "100", true, true},
    {"Label15", Kind::Label, "GroupBox2", {128, 156, 12, 13}, "K1", true, true},
    {"Edit6", Kind::Edit, "GroupBox2", {112, 175, 64, 21}, "1,33", true, true},
    {"Label14", Kind::Label, "GroupBox2", {24, 210, 68, 13}, "c = delka * K1", true, true},
    // c and d are shown by the recomputation at start-up.
    {"Editc", Kind::Edit, "GroupBox2", {72, 229, 73, 21}, "133", false, true},
    {"Label2", Kind::Label, "GroupBox2", {24, 256, 88, 13}, "d = a + (n - 1) * b", true, true},
    {"Editd", Kind::Edit, "GroupBox2", {72, 275, 73, 21}, "100", false, true},
    {"Label16",
     Kind::Label,
     "GroupBox2",
     {24, 303, 119, 13},
     "e = pocet kroku pro strih",
     true,
     true},
    {"Edite", Kind::Edit, "GroupBox2", {72, 322, 73, 21}, "100", true, true},
    {"Label17",
     Kind::Label,
     "GroupBox2",
     {24, 349, 149, 13},
     "f = pocet kroku pro odizolovani",
     true,
     true},
    {"Editf", Kind::Edit, "GroupBox2", {72, 368, 73, 21}, "100", true, true},
    {"GroupBox1", Kind::Box, nullptr, {658, 1, 242, 482}, "Detail", true, true},
    {"CheckBox1", Kind::Check, "GroupBox1", {17, 21, 97, 17}, "Ukaz komunikaci", true, true},
    {"CheckBox2", Kind::Check, "GroupBox1", {128, 21, 97, 17}, "Jen prikazy", true, true},
    {"ListBox2", Kind::Log, "GroupBox1", {17, 44, 209, 365}, "", true, true},
    {"Label10", Kind::Label, "GroupBox1", {16, 416, 94, 13}, "Pauza mezi prikazy:", true, true},
    {"Label18", Kind::Label, "GroupBox1", {128, 416, 36, 13}, "300 ms", true, true},
    {"TrackBar1", Kind::Track, "GroupBox1", {8, 435, 225, 45}, "", true, true},
};

// Tries one widget class after another; qobject_cast gives null for a wrong class, so the first
// match supplies the text.
QString TextOf(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->text();
    if (auto* state = qobject_cast<StateLabel*>(&widget))
        return state->Text();
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        return edit->text();
    // The common base class serves push buttons and check boxes alike.
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(&widget))
        return box->title();
    if (auto* memo = qobject_cast<JobEditor*>(&widget))
        return memo->PlainText();
    // A null string compares equal to the "" in the table, so controls without text pass.
    return {};
}

// The casts also accept derived classes, so a row fixes the family of a widget rather than its
// exact class.
bool IsOfKind(QWidget& widget, Kind kind) {
    switch (kind) {
        case Kind::Box:
            return qobject_cast<QGroupBox*>(&widget) != nullptr;
        case Kind::Label:
            // A caption may be of either class: Label5, Label7 and Label9 are read as StateLabel
            // in the first-tick test, Label18 as QLabel.
            return qobject_cast<QLabel*>(&widget) != nullptr ||
                   qobject_cast<StateLabel*>(&widget) != nullptr;
        case Kind::Edit:
            return qobject_cast<QLineEdit*>(&widget) != nullptr;
        // Narrower than the QAbstractButton used in TextOf, so a check box does not pass as a
        // button.
        case Kind::Button:
            return qobject_cast<QPushButton*>(&widget) != nullptr;
        case Kind::Check:
            return qobject_cast<QCheckBox*>(&widget) != nullptr;
        case Kind::Memo:
            return qobject_cast<JobEditor*>(&widget) != nullptr;
        case Kind::List:
            return qobject_cast<RunningListView*>(&widget) != nullptr;
        case Kind::Log:
            return qobject_cast<LogListView*>(&widget) != nullptr;
        case Kind::Lamp:
            return qobject_cast<LampShape*>(&widget) != nullptr;
        case Kind::Track:
            return qobject_cast<QSlider*>(&widget) != nullptr;
    }
    return false;
}

// A shown window with its timers left running, so a test must not assume that the first tick is
// still to come; tests that need it to have happened wait for the running list to disappear.
class WindowAtStartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        form = MakeForm(folder);
        form->show();
        // show() only asks for the window; this wait runs the event loop until it is on screen. A
        // failure here is fatal, and the test body is then skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Declared before the form so that it is destroyed after it: the folder object outlives the
    // window that was built from it.
    TempDir folder;
    std::unique_ptr<TForm1> form;
};

// The layout as it stands before the first tick and the port's opening a second later: both
// timers stopped before the window shows, so a loaded machine that takes longer than a tick to
// show it still sees the start-up texts.
TEST(WindowBeforeItsTimers, EveryControlHasItsKindPlaceTextAndState) {
    TempDir folder;
    std::unique_ptr<TForm1> form = MakeForm(folder);
    Control<QTimer>(*form, "Timer1")->stop();
    Control<QTimer>(*form, "Timer2")->stop();
    form->show();
    // The wait processes events, so a timer still running could fire inside it and change texts
    // and visibility before the loop reads them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const ControlRow& row : kControls) {
        // Adds the control's name to each failure message below, as the checks share the same
        // lines for all rows.
        SCOPED_TRACE(row.name);
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(row.name));
        // Fatal because the pointer is dereferenced next; a missing control therefore ends the
        // whole test and later rows go unchecked.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(IsOfKind(*widget, row.kind));
        const QString parent = widget->parentWidget()->objectName();
        // A row without a box must sit directly on the window, whose own object name is "Form1".
        EXPECT_EQ(parent, QString::fromLatin1(row.box ? row.box : "Form1"));
        EXPECT_EQ(widget->pos(), row.place.topLeft());
        // Place and height of a label are exact and only the width has slack: Label3, given as 54,
        // passes from 48 to 60.
        if (row.kind == Kind::Label) {
            EXPECT_EQ(widget->height(), row.place.height());
            EXPECT_NEAR(widget->width(), row.place.width(), kLabelWidthSlack);
        } else {
            EXPECT_EQ(widget->size(), row.place.size());
        }
        EXPECT_EQ(TextOf(*widget), QString::fromLatin1(row.text));
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        EXPECT_EQ(widget->isVisible(), row.visibleWhenShown);
    }
}

TEST_F(WindowAtStartUp, WindowCaptionSizeAndComponents) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tarkelo v1.2"));
    // The form's client area keeps its 908 x 494 layout; the status bar lies below it.
    EXPECT_EQ(form->size(), QSize(908, 494 + kStatusBarHeight));
    RunStatusBar& bar = form->StatusBar();
    EXPECT_EQ(bar.geometry(), QRect(0, 494, 908, kStatusBarHeight));
    EXPECT_TRUE(bar.isVisible());
    // family() returns the name asked for, not the font the system picked, so this holds on a
    // machine that substitutes another font.
    EXPECT_EQ(bar.StatusLabel()->font().family(), QStringLiteral("Tahoma"));
    // pixelSize() is -1 for a font set in points, so this also checks that the size was given in
    // pixels.
    EXPECT_EQ(bar.StatusLabel()->font().pixelSize(), 11);
    // Direct children only, since geometry() is relative to the parent and deeper widgets could
    // not be compared with the window's area.
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The status bar is left out because it starts at y = 494, just below the area tested.
        if (child != &bar && child->isVisible()) {
            EXPECT_TRUE(QRect(0, 0, 908, 494).contains(child->geometry()))
                << child->objectName().toStdString();
        }
    }
    EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(Control<LogListView>(*form, "ListBox2")->font().pixelSize(), 11);

    EXPECT_FALSE(Control<QCheckBox>(*form, "CheckBox1")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(*form, "CheckBox2")->isChecked());
    EXPECT_EQ(Control<LampShape>(*form, "Shape1")->Brush(), QColor(255, 0, 0));
    EXPECT_EQ(Control<RunningListView>(*form, "ListBox1")->palette().color(QPalette::Base),
              QColor(192, 192, 192));

    auto* track = Control<QSlider>(*form, "TrackBar1");
    EXPECT_EQ(track->orientation(), Qt::Horizontal);
    EXPECT_EQ(track->minimum(), 1);
    EXPECT_EQ(track->maximum(), 100);
    // Position 30 stands for 300 ms, ten per step, and must agree with Timer2's interval below and
    // with the "300 ms" in Label18.
    EXPECT_EQ(track->value(), 30);
    EXPECT_EQ(track->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(track->singleStep(), 1);
    EXPECT_EQ(track->pageStep(), 2);

    auto* timer1 = Control<QTimer>(*form, "Timer1");
    auto* timer2 = Control<QTimer>(*form, "Timer2");
    EXPECT_TRUE(timer1->isActive());
    EXPECT_EQ(timer1->interval(), 1000);
    EXPECT_TRUE(timer2->isActive());
    EXPECT_EQ(timer2->interval(), 300);
    // Qt's default coarse timer may be off by about 5 percent, some 15 ms at this period.
    EXPECT_EQ(timer2->timerType(), Qt::PreciseTimer);

    for (const char* name : {"OpenDialog1", "SaveDialog1"}) {
        SCOPED_TRACE(name);
        auto* dialog = Control<QFileDialog>(*form, name);
        // The suffix is added to a name typed without one: "job" becomes "job.txt".
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.txt")});
        // AnyFile also accepts a name that does not exist yet, and this is expected of the open
        // dialog as well as the save dialog.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }
}

TEST_F(WindowAtStartUp, FirstTickUncoversTheEditorAndShowsTimeOut) {
    auto* list = Control<RunningListView>(*form, "ListBox1");
    auto* memo = Control<JobEditor>(*form, "Memo1");
    // The list's disappearance marks the first tick. The checks after it do not wait again, so the
    // memo and the three labels must have changed by then.
    ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }));
    EXPECT_TRUE(memo->isVisible());
    for (const char* name : {"Label5", "Label7", "Label9"}) {
        EXPECT_EQ(Control<StateLabel>(*form, name)->Text(), QStringLiteral("TimeOut")) << name;
    }
    // The track bar has not moved; its caption shows the period it stands at all the same.
    EXPECT_EQ(Control<QLabel>(*form, "Label18")->text(), QStringLiteral("300 ms"));
}

TEST_F(WindowAtStartUp, TabGoesThroughTheBoxesInTheirOrder) {
    auto* list = Control<RunningListView>(*form, "ListBox1");
    // Until the first tick Memo1 is hidden and could not take focus, and the order would come out
    // without it.
    ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }));
    // Keyboard focus belongs to the active window; without this focusWidget() could be null and
    // the loop would stop at its first check.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Control<QCheckBox>(*form, "CheckBox1")->setFocus();

    QStringList visited;
    // The limit only guards against a chain that never returns to its start. Normally 19 names are
    // collected and the twentieth pass breaks out.
    for (int i = 0; i < 30; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Tested before the name is added, so the starting control is not listed twice; the empty
        // check keeps first() from being called on an empty list.
        if (!visited.isEmpty() && focus->objectName() == visited.first()) {
            break;
        }
        visited << focus->objectName();
        // Sent to whichever control has the focus, so each one must pass Tab on. An editor that
        // kept it as text would be listed again and fail the comparison.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Disabled and hidden controls take no focus: "Pauza", c, d, the running list, "Zmenit".
    const QStringList expected{"CheckBox1", "ListBox2", "CheckBox2", "TrackBar1", "Edit2",
                               "Edita",     "Editb",    "Edit4",     "Edit6",     "Edite",
                               "Editf",     "Memo1",    "Button2",   "Button3",   "Button4",
                               "Button6",   "Button7",  "Button8",   "Edit1"};
    // Compares order and length. The boxes come as GroupBox1, 2, 3, 4 and 6, which is not their
    // order from left to right.
    EXPECT_EQ(visited, expected);
}

TEST_F(WindowAtStartUp, NothingMovesWhenTheWindowGrows) {
    auto* stop = Control<QPushButton>(*form, "Button7");
    // Taken in window coordinates, so a shift of the surrounding box is noticed as well as one of
    // the button inside it.
    const QPoint before = stop->mapTo(form.get(), QPoint(0, 0));
    form->resize(1400, 900);
    // Lets pending resize and layout events run; otherwise the positions could be read before
    // anything had a chance to move.
    QApplication::processEvents();
    EXPECT_EQ(stop->mapTo(form.get(), QPoint(0, 0)), before);
    EXPECT_EQ(stop->size(), QSize(73, 74));
    // The rightmost box, next to the space gained, keeps its size too.
    EXPECT_EQ(Control<QGroupBox>(*form, "GroupBox1")->geometry(), QRect(658, 1, 242, 482));
}

TEST_F(WindowAtStartUp, TrackBarKeysStepByOneAndPageByTwo) {
    auto* track = Control<QSlider>(*form, "TrackBar1");
    auto* label = Control<QLabel>(*form, "Label18");
    // The key goes straight to the slider, so the test does not depend on focus or on an active
    // window.
    QTest::keyClick(track, Qt::Key_Right);
    EXPECT_EQ(track->value(), 31);
    EXPECT_EQ(label->text(), QStringLiteral("310 ms"));
    // The new period must reach the timer together with the caption: 31 * 10 = 310.
    EXPECT_EQ(Control<QTimer>(*form, "Timer2")->interval(), 310);
    QTest::keyClick(track, Qt::Key_PageUp);
    // One page is two steps, 31 + 2.
    EXPECT_EQ(track->value(), 33);
    QTest::keyClick(track, Qt::Key_Home);
    // Home goes to the minimum, which is 1 and not 0, so the period cannot drop below 10 ms from
    // here.
    EXPECT_EQ(track->value(), 1);
    EXPECT_EQ(label->text(), QStringLiteral("10 ms"));
}

TEST_F(WindowAtStartUp, TypingInThePortFieldShowsZmenit) {
    auto* zmenit = Control<QPushButton>(*form, "Button1");
    ASSERT_FALSE(zmenit->isVisible());
    // A counter-check: typing in some other field must leave the button hidden.
    QTest::keyClicks(Control<QLineEdit>(*form, "Edita"), "5");
    EXPECT_FALSE(zmenit->isVisible());
    QTest::keyClicks(Control<QLineEdit>(*form, "Edit1"), "2");
    EXPECT_TRUE(zmenit->isVisible());
}

}  // namespace
}  // namespace tarkelo::testing

namespace tarkelo::testing {
namespace {

// The expected corner is computed from the frame, title bar and borders included. Half the spare
// space goes on each side, and max() holds it at 0 when the frame is larger: 800 - 1000 halved is
// -100, which becomes 0.
TEST(WindowPlacement, CentredOnTheDesktopNeverAboveOrLeftOfIt) {
    TempDir folder;
    auto form = MakeForm(folder);
    form->show();
    // The size comes from the whole virtual desktop, all screens together, while the offset starts
    // at the primary screen's corner.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint corner = QGuiApplication::primaryScreen()->geometry().topLeft();
    const QSize frame = form->frameGeometry().size();
    EXPECT_EQ(form->frameGeometry().topLeft(),
              corner + QPoint(std::max(0, (desktop.width() - frame.width()) / 2),
                              std::max(0, (desktop.height() - frame.height()) / 2)));
}

TEST(WindowPlacement, OtherDensitiesScaleFontAndLayoutTogether) {
    EXPECT_EQ(LayoutScale(96), 1.0);
    EXPECT_EQ(FontPixelHeight(96), 11);
    EXPECT_EQ(FontPixelHeight(192), 22);
    // The factor need only be near the ratio of the densities, here 1.8 to 2.2. The checks below
    // therefore take it from LayoutScale instead of assuming 2.
    EXPECT_NEAR(LayoutScale(192), 2.0, 0.2);
    EXPECT_NEAR(LayoutScale(144), 1.5, 0.15);

    TempDir folder;
    FormOptions options;
    const std::string settings = folder.File("Setup.ini");
    // The lambda holds its own copy of the path, so it stays valid however long the options are
    // kept.
    options.settingsPath = [settings] { return settings; };
    // Sets the density by hand, so the result does not depend on the screen the test runs on.
    options.dotsPerInch = 192;
    TForm1 form(options);
    const qreal scale = LayoutScale(192);
    EXPECT_EQ(form.font().pixelSize(), 22);
    // Layout and status bar heights are rounded separately and then added. Rounding their sum
    // could differ by a pixel: two parts ending in .4 each round down, but together round up.
    EXPECT_EQ(form.size(),
              QSize(qRound(908 * scale), qRound(494 * scale) + qRound(kStatusBarHeight * scale)));
    // The bar begins at the same rounded height, so no gap or overlap arises between it and the
    // layout.
    EXPECT_EQ(form.StatusBar().geometry().top(), qRound(494 * scale));
    // Position and size are each rounded on their own, still relative to the parent box; a factor
    // of exactly 2 would give (198, 72, 146, 148).
    EXPECT_EQ(
        Control<QPushButton>(form, "Button7")->geometry(),
        QRect(qRound(99 * scale), qRound(36 * scale), qRound(73 * scale), qRound(74 * scale)));
}

}  // namespace
}  // namespace tarkelo::testing
