#include "shell/form_layout.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cmath>
#include <vector>

#include "job/fields.h"
#include "log/log_view.h"
#include "run/tick_period.h"
#include "shell/job_file_dialogs.h"
#include "widgets/form_button.h"
#include "widgets/form_fonts.h"
#include "widgets/job_editor.h"
#include "widgets/label_caption.h"
#include "widgets/lamp_shape.h"
#include "widgets/running_list.h"
#include "widgets/state_label.h"
#include "widgets/tick_slider.h"

namespace tarkelo {

namespace {

const QColor kSilver(192, 192, 192);

class Placer {
  public:
    explicit Placer(qreal scale) : scale_(scale) {}

    template <class W>
    W* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
        W* widget = new W(parent);
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
        return widget;
    }

  private:
    int Scaled(int pixels) const { return int(std::lround(pixels * scale_)); }
    qreal scale_;
};

QGroupBox* Box(Placer& placer, QWidget& form, const char* name, const char* caption, int left,
               int top, int width, int height) {
    auto* box = placer.Make<QGroupBox>(&form, name, left, top, width, height);
    box->setTitle(QString::fromLatin1(caption));
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* Label(Placer& placer, QWidget* box, const char* name, const char* caption, int left,
              int top, int width, int height = 13) {
    // The width given is the caption's width in Tahoma; the label then sizes itself to its
    // caption in the font it really has.
    auto* label = placer.Make<QLabel>(box, name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    SetLabelCaption(*label, QString::fromLatin1(caption));
    return label;
}

// A motor's state label: as the other labels, its width follows its text; a motor that answers
// Error or Busy stands out in red.
StateLabel* StateLabelAt(Placer& placer, QWidget* box, const char* name, int left, int top) {
    auto* label = placer.Make<StateLabel>(box, name, left, top, 0, 13);
    label->SetAlarmsInRed(true);
    label->SetText(QStringLiteral("N/A"));
    return label;
}

QLineEdit* Edit(Placer& placer, QWidget* box, const char* name, const char* text, int left, int top,
                int width) {
    auto* edit = placer.Make<QLineEdit>(box, name, left, top, width, 21);
    edit->setText(QString::fromLatin1(text));
    return edit;
}

// A field that shows a derived value: read-only, on the button-face background.
void MakeDerived(QLineEdit& edit) {
    edit.setEnabled(false);
    QPalette palette = edit.palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
    }
    edit.setPalette(palette);
}

// A parameter field: its name, first text and whether it is derived come from the table of the
// parameter fields.
QLineEdit* ParameterEdit(Placer& placer, QWidget* box, Field field, int left, int top, int width) {
    const FieldInfo& info = InfoOf(field);
    auto* edit = Edit(placer, box, info.name.data(), info.initialText.data(), left, top, width);
    if (info.derived)
        MakeDerived(*edit);
    return edit;
}

QPushButton* Button(Placer& placer, QWidget* box, const char* name, const char* caption, int left,
                    int top, int width, int height) {
    // Enter presses it when it has the focus (widgets/form_button.h); it is no default button,
    // which would take Enter typed anywhere in the window, the editor's new lines included.
    auto* button = placer.Make<FormButton>(box, name, left, top, width, height);
    button->setText(QString::fromLatin1(caption));
    button->setAutoDefault(false);
    return button;
}

QFileDialog* MakeJobFileDialog(QWidget& form, const char* name, QFileDialog::AcceptMode mode) {
    auto* dialog = new JobFileDialog(&form);
    dialog->setObjectName(QString::fromLatin1(name));
    // Our own dialog rather than the desktop's, so it behaves the same everywhere.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    // A name that does not exist is not refused on opening, and an existing file is replaced
    // without a question on saving.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setNameFilter(QStringLiteral("*.txt"));
    // The name field is no longer "*.txt" (a pattern, which JobFileDialog takes as a filter):
    // ExecJobFileDialog fills it with the last job file's name.
    return dialog;
}

}  // namespace

int ExecJobFileDialog(QFileDialog& dialog, const std::string& lastPath) {
    // A filter typed last time is not kept: each opening shows the "*.txt" files.
    dialog.setNameFilter(QStringLiteral("*.txt"));
    QLineEdit* name = FileNameField(dialog);
    const QFileInfo last(QFile::decodeName(QByteArray::fromStdString(lastPath)));
    if (!lastPath.empty() && last.absoluteDir().exists())
        dialog.setDirectory(last.absolutePath());
    if (name != nullptr) {
        name->setText(lastPath.empty() ? QString() : last.fileName());
        // Selected when the dialog opens: typing replaces the name instead of being appended.
        QTimer::singleShot(0, name, [name] { name->selectAll(); });
    }
    const int result = dialog.exec();
    // Enter in the name field accepts the dialog but leaves the name completion's popup open
    // over the window, where it would swallow the next click: no popup outlives its dialog.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr)
            completer->popup()->hide();
    }
    return result;
}

FormControls BuildFormControls(QWidget& form, qreal scale, qreal dotsPerInch) {
    Placer p(scale);
    FormControls c;

    c.GroupBox6 = Box(p, form, "GroupBox6", "COM port", 8, 1, 185, 90);
    c.Shape1 = p.Make<LampShape>(c.GroupBox6, "Shape1", 16, 25, 24, 25);
    c.Label1 = Label(p, c.GroupBox6, "Label1", "Port:", 58, 29, 24);
    // As wide as the box leaves beside its caption: a device name after "/dev/" ("ttyUSB0",
    // "pts/3") is seen whole, a longer name from its start, the whole name in the tooltip.
    c.Edit1 = Edit(p, c.GroupBox6, "Edit1", "1", 86, 25, 91);
    c.Button1 = Button(p, c.GroupBox6, "Button1", "Zmenit", 58, 52, 89, 18);

    c.GroupBox5 = Box(p, form, "GroupBox5", "Stav motoru:", 8, 97, 185, 92);
    {
        // The motor states change at every tick and their labels take the width of their text;
        // an opaque backing under them takes the repaints that a narrower text leaves, so the
        // group box and the window are not drawn again under them (a frame at the 10 ms tick:
        // about 550 instead of 600 microseconds).
        auto* backing = p.Make<QWidget>(c.GroupBox5, "", 60, 20, 118, 55);
        backing->setAutoFillBackground(true);
    }
    c.Label4 = Label(p, c.GroupBox5, "Label4", "Motor1:", 16, 22, 38);
    c.Label5 = StateLabelAt(p, c.GroupBox5, "Label5", 64, 22);
    c.Label6 = Label(p, c.GroupBox5, "Label6", "Motor2:", 16, 41, 38);
    c.Label7 = StateLabelAt(p, c.GroupBox5, "Label7", 64, 41);
    c.Label8 = Label(p, c.GroupBox5, "Label8", "Motor3:", 16, 60, 38);
    c.Label9 = StateLabelAt(p, c.GroupBox5, "Label9", 64, 60);

    c.GroupBox4 = Box(p, form, "GroupBox4", "Ovladani", 8, 195, 185, 288);
    c.Button4 = Button(p, c.GroupBox4, "Button4", "Start", 14, 31, 75, 25);
    c.Button5 = Button(p, c.GroupBox4, "Button5", "Pauza", 14, 62, 75, 25);
    c.Button5->setEnabled(false);
    c.Button6 = Button(p, c.GroupBox4, "Button6", "Restart", 14, 93, 75, 25);
    c.Button7 = Button(p, c.GroupBox4, "Button7", "STOP", 99, 36, 73, 74);
    c.Button8 = Button(p, c.GroupBox4, "Button8", "Dal", 58, 246, 75, 25);

    c.GroupBox3 = Box(p, form, "GroupBox3", "Program", 199, 1, 231, 482);
    // Word wrap, no scroll bars; Tab moves on to the next control.
    c.Memo1 = p.Make<JobEditor>(c.GroupBox3, "Memo1", 16, 19, 201, 404);
    // Until the first tick the running list lies on top and the editor is not seen.
    c.Memo1->hide();
    c.ListBox1 = p.Make<RunningListView>(c.GroupBox3, "ListBox1", 15, 19, 202, 404);
    {
        QPalette palette = c.ListBox1->palette();
        palette.setColor(QPalette::Base, kSilver);
        c.ListBox1->setPalette(palette);
    }
    c.ListBox1->raise();
    c.Button2 = Button(p, c.GroupBox3, "Button2", "Nacist", 16, 437, 75, 25);
    c.Button3 = Button(p, c.GroupBox3, "Button3", "Ulozit", 142, 437, 75, 25);

    c.GroupBox2 = Box(p, form, "GroupBox2", "Parametry", 436, 1, 216, 482);
    c.Label3 = Label(p, c.GroupBox2, "Label3", "Pocet cyklu", 78, 11, 54);
    c.Edit2 = ParameterEdit(p, c.GroupBox2, Field::Edit2, 72, 30, 73);
    c.Label11 =
        Label(p, c.GroupBox2, "Label11", "a = pocet kroku pro odizol. zacatku", 24, 57, 169);
    c.Edita = ParameterEdit(p, c.GroupBox2, Field::Edita, 72, 76, 73);
    c.Label12 = Label(p, c.GroupBox2, "Label12", "b = pocet kroku pro odizol. konce", 24, 103, 160);
    c.Editb = ParameterEdit(p, c.GroupBox2, Field::Editb, 72, 122, 73);
    c.Label13 = Label(p, c.GroupBox2, "Label13", "Delka vodice (mm)", 11, 156, 87);
    c.Edit4 = ParameterEdit(p, c.GroupBox2, Field::Edit4, 24, 175, 57);
    c.Label15 = Label(p, c.GroupBox2, "Label15", "K1", 128, 156, 12);
    c.Edit6 = ParameterEdit(p, c.GroupBox2, Field::Edit6, 112, 175, 64);
    c.Label14 = Label(p, c.GroupBox2, "Label14", "c = delka * K1", 24, 210, 68);
    c.Editc = ParameterEdit(p, c.GroupBox2, Field::Editc, 72, 229, 73);
    c.Label2 = Label(p, c.GroupBox2, "Label2", "d = a + (n - 1) * b", 24, 256, 88);
    c.Editd = ParameterEdit(p, c.GroupBox2, Field::Editd, 72, 275, 73);
    c.Label16 = Label(p, c.GroupBox2, "Label16", "e = pocet kroku pro strih", 24, 303, 119);
    c.Edite = ParameterEdit(p, c.GroupBox2, Field::Edite, 72, 322, 73);
    c.Label17 = Label(p, c.GroupBox2, "Label17", "f = pocet kroku pro odizolovani", 24, 349, 149);
    c.Editf = ParameterEdit(p, c.GroupBox2, Field::Editf, 72, 368, 73);

    c.GroupBox1 = Box(p, form, "GroupBox1", "Detail", 658, 1, 242, 482);
    c.CheckBox1 = p.Make<QCheckBox>(c.GroupBox1, "CheckBox1", 17, 21, 97, 17);
    c.CheckBox1->setText(QStringLiteral("Ukaz komunikaci"));
    c.CheckBox1->setChecked(false);
    c.CheckBox2 = p.Make<QCheckBox>(c.GroupBox1, "CheckBox2", 128, 21, 97, 17);
    c.CheckBox2->setText(QStringLiteral("Jen prikazy"));
    c.CheckBox2->setChecked(true);
    for (QCheckBox* box : {c.CheckBox1, c.CheckBox2}) {
        box->setStyleSheet(QStringLiteral(
            "QCheckBox { spacing: 3px; } QCheckBox::indicator { width: 13px; height: 13px; }"));
    }
    c.ListBox2 = p.Make<LogListView>(c.GroupBox1, "ListBox2", 17, 44, 209, 365);
    c.ListBox2->setFont(LogFont(dotsPerInch));
    c.Label10 = Label(p, c.GroupBox1, "Label10", "Pauza mezi prikazy:", 16, 416, 94);
    // The period the track bar stands at, as moving it shows it.
    c.Label18 = Label(p, c.GroupBox1, "Label18",
                      tick_period::Caption(tick_period::kDefaultMs).c_str(), 128, 416, 36);
    c.TrackBar1 = p.Make<TickSlider>(c.GroupBox1, "TrackBar1", 8, 435, 225, 45);
    c.TrackBar1->setOrientation(Qt::Horizontal);
    c.TrackBar1->setRange(tick_period::kMinPosition, tick_period::kMaxPosition);
    c.TrackBar1->setValue(tick_period::kDefaultPosition);
    c.TrackBar1->setTickPosition(QSlider::TicksBelow);
    c.TrackBar1->setTickInterval(1);
    c.TrackBar1->setSingleStep(1);
    c.TrackBar1->setPageStep(2);

    c.Timer1 = new QTimer(&form);
    c.Timer1->setObjectName(QStringLiteral("Timer1"));
    c.Timer1->setInterval(1000);
    c.Timer2 = new QTimer(&form);
    c.Timer2->setObjectName(QStringLiteral("Timer2"));
    c.Timer2->setTimerType(Qt::PreciseTimer);
    c.Timer2->setInterval(tick_period::kDefaultMs);

    c.OpenDialog1 = MakeJobFileDialog(form, "OpenDialog1", QFileDialog::AcceptOpen);
    c.SaveDialog1 = MakeJobFileDialog(form, "SaveDialog1", QFileDialog::AcceptSave);

    // Tab order: the boxes "Detail", "Parametry", "Program", "Ovladani", "Stav motoru:",
    // "COM port", and within each box its controls in their own order.
    const std::vector<QWidget*> tabOrder{
        c.CheckBox1, c.ListBox2, c.CheckBox2, c.TrackBar1,  // Detail
        c.Edit2,     c.Edita,    c.Editb,     c.Edit4,     c.Editc,
        c.Edit6,     c.Edite,    c.Editf,     c.Editd,                 // Parametry
        c.Memo1,     c.ListBox1, c.Button2,   c.Button3,               // Program
        c.Button4,   c.Button5,  c.Button6,   c.Button7,   c.Button8,  // Ovladani
        c.Edit1,     c.Button1,                                        // COM port
    };
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    c.CheckBox1->setFocus();
    return c;
}

}  // namespace tarkelo
