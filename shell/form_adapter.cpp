#include "shell/form_adapter.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "core/error.h"
#include "run/run_engine.h"
#include "run/tick_period.h"
#include "shell/error_box.h"
#include "widgets/code_page_text.h"
#include "widgets/job_editor.h"
#include "widgets/label_caption.h"
#include "widgets/lamp_shape.h"
#include "widgets/running_list.h"
#include "widgets/state_label.h"

namespace tarkelo {

namespace {
RunningListModel& Model(const RunningListView& view) {
    return *static_cast<RunningListModel*>(view.model());
}
}  // namespace

// ---- Parameter fields ----

QLineEdit* FormAdapter::FieldEdit(Field field) const {
    QLineEdit* const edits[] = {c_.Edit2, c_.Edita, c_.Editb, c_.Edit4, c_.Edit6,
                                c_.Editc, c_.Editd, c_.Edite, c_.Editf};
    static_assert(std::size(edits) == kFields.size());
    return edits[static_cast<std::size_t>(field)];
}

std::string FormAdapter::FieldBytes(const QLineEdit& edit) const {
    // The field's validator refuses what the code page cannot hold, and the texts set from bytes
    // are the code page's own; a text set otherwise (a port name offered from a device's name)
    // is refused here, by the error box, with the same words.
    QString refused;
    if (std::optional<std::string> bytes = TextToBytes(edit.text(), codePage_, &refused))
        return std::move(*bytes);
    throw Error(RefusalMessage(refused, codePage_).toStdString());
}

std::string FormAdapter::FieldText(Field field) const {
    return FieldBytes(*FieldEdit(field));
}

void FormAdapter::SetFieldText(Field field, std::string_view text) {
    FieldEdit(field)->setText(BytesToText(text, codePage_));
}

// ---- The sequencer's controls ----

bool FormAdapter::StartEnabled() const {
    return c_.Button4->isEnabled();
}
void FormAdapter::SetStartEnabled(bool enabled) {
    SetRunButtonEnabled(*c_.Button4, enabled);
}
bool FormAdapter::PauseEnabled() const {
    return c_.Button5->isEnabled();
}
void FormAdapter::SetPauseEnabled(bool enabled) {
    SetRunButtonEnabled(*c_.Button5, enabled);
}

void FormAdapter::SetRunButtonEnabled(QPushButton& button, bool enabled) {
    // Qt hands the focus of a control being disabled to the next one in the tab order, which
    // here is another run button: Space right after "Start" would press "Restart". The focus
    // goes nowhere instead, and Space and Enter do nothing until the operator moves it.
    // After a question box the window only remembers the button as its focus and gives it back
    // when it is active again, so a remembered focus is moved too: to the window's own plain
    // surface, where Space and Enter press nothing.
    QWidget* window = button.window();
    if (!enabled && (button.hasFocus() || (window && window->focusWidget() == &button))) {
        if (button.hasFocus())
            button.clearFocus();
        else
            window->setFocus(Qt::OtherFocusReason);
    }
    button.setEnabled(enabled);
}

void FormAdapter::SetRunningListVisible(bool visible) {
    // Exactly one of the two is seen; the editor is hidden under the list rather than covered,
    // so typing never goes into an editor the operator cannot see.
    c_.ListBox1->setVisible(visible);
    c_.Memo1->setVisible(!visible);
}

LineList FormAdapter::EditorLines() const {
    return c_.Memo1->ShownLines();
}

int FormAdapter::RunningCount() const {
    return Model(*c_.ListBox1).Count();
}
std::string FormAdapter::RunningLine(int index) const {
    return Model(*c_.ListBox1).Line(index);
}
void FormAdapter::SetRunningLine(int index, std::string_view text) {
    Model(*c_.ListBox1).SetLine(index, text);
}
void FormAdapter::FillRunningList(LineList lines) {
    Model(*c_.ListBox1).Fill(std::move(lines));
}
int FormAdapter::Selection() const {
    return c_.ListBox1->SelectedRow();
}
void FormAdapter::SetSelection(int index) {
    c_.ListBox1->SelectRow(index);
}

bool FormAdapter::RunStepsOn() const {
    // A held run stands like a paused one: the operator may pick the line it goes on from.
    return !StartEnabled() && engine_ != nullptr && !engine_->State().Paused &&
           engine_->State().Held == HoldReason::None;
}

void FormAdapter::SetStatusLabel(int motor, std::string_view text) {
    StateLabels().at(std::size_t(motor - 1))->SetText(BytesToText(text, codePage_));
}

void FormAdapter::ProcessWaitingEvents() {
    QCoreApplication::processEvents();
}

void FormAdapter::SetTickInterval(int milliseconds) {
    c_.Timer2->setInterval(milliseconds);
}
void FormAdapter::SetTickLabel(std::string_view text) {
    SetLabelCaption(*c_.Label18, BytesToText(text, codePage_));
}

// ---- The link's controls ----

std::string FormAdapter::Edit1Text() const {
    return FieldBytes(*c_.Edit1);
}
void FormAdapter::SetEdit1Text(std::string text) {
    c_.Edit1->setText(BytesToText(text, codePage_));
}
void FormAdapter::SetCodePage(CodePage page) {
    codePage_ = page;
    c_.Memo1->SetCodePage(page);
    Model(*c_.ListBox1).SetCodePage(page);
    auto refuseOutside = [page](QLineEdit* edit) {
        delete qobject_cast<const CodePageValidator*>(edit->validator());
        edit->setValidator(new CodePageValidator(page, edit));
    };
    for (const FieldInfo& field : kFields) refuseOutside(FieldEdit(field.field));
    refuseOutside(c_.Edit1);
}

void FormAdapter::SetButton1Visible(bool visible) {
    c_.Button1->setVisible(visible);
}

void FormAdapter::SetLamp(LampColor color) {
    c_.Shape1->SetBrush(color == LampColor::Lime ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void FormAdapter::ShowOpenFailedBox(const std::string& detail) {
    QString text = QStringLiteral("Nelze otevrit COM port.");
    if (!detail.empty())
        text += u'\n' + MessageToQString(detail);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok, &form_);
    box.setObjectName(QStringLiteral("OpenFailedBox"));
    box.exec();
}

void FormAdapter::GreyStateLabels(bool grey) {
    for (StateLabel* label : StateLabels()) {
        QPalette palette = label->parentWidget()->palette();
        if (grey) {
            const QColor disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
            palette.setColor(QPalette::Active, QPalette::WindowText, disabled);
            palette.setColor(QPalette::Inactive, QPalette::WindowText, disabled);
        }
        label->setPalette(palette);
    }
}

// ---- The settings' view of the window ----

int FormAdapter::TrackBarPosition() const {
    return c_.TrackBar1->value();
}
void FormAdapter::SetTrackBarPosition(int position) {
    // The slider keeps its range and signals only a real change of position.
    c_.TrackBar1->setValue(tick_period::ClampPosition(position));
}
int FormAdapter::TickInterval() const {
    return engine_->TickInterval();
}
std::optional<std::int64_t> FormAdapter::PieceCount() const {
    return engine_->Pieces().Get();
}
void FormAdapter::SetPieceCount(std::int64_t pieces) {
    engine_->Pieces().Set(pieces);
}

}  // namespace tarkelo
