/*
 * Attaches a pop-up list of serial ports to a line edit. Typing and the Down key both take the
 * same path: the model is refilled from the callback, the completion prefix is set, and the popup
 * is shown. A picked entry puts its bare name in the field, and each change of the text rebuilds
 * the tooltip.
 */
#include "widgets/port_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>

#include "link/port_settings.h"
#include "port/com_port.h"

namespace tarkelo {

namespace {

// The completion matches and inserts the name alone; the list shows it with its description.
constexpr int kNameRole = Qt::UserRole + 1;

}  // namespace

// The line edit is the parent, so it deletes this object, and the model and completer go with it.
PortField::PortField(QLineEdit& edit, std::function<std::vector<PortChoice>()> present)
    : QObject(&edit),
      edit_(edit),
      present_(std::move(present)),
      model_(new QStandardItemModel(this)),
      completer_(new QCompleter(model_, this)) {
    completer_->setCompletionRole(kNameRole);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    // The completer is attached with setWidget, not QLineEdit::setCompleter, so the field does not
    // drive it: opening the list and inserting the picked name are wired by hand below.
    completer_->setWidget(&edit_);
    // The field is 33 pixels wide; the list is as wide as its longest entry needs.
    completer_->popup()->setMinimumWidth(420);
    QObject::connect(completer_, qOverload<const QString&>(&QCompleter::activated), &edit_,
                     [this](const QString& name) { edit_.setText(name); });
    // textEdited is sent for the operator's edits but not for setText, so picking a name does not
    // open the list again.
    QObject::connect(&edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        Refresh();
        completer_->setCompletionPrefix(text);
        if (completer_->completionCount() > 0)
            completer_->complete();
        else
            completer_->popup()->hide();
    });
    QObject::connect(&edit_, &QLineEdit::textChanged, this, [this] { UpdateToolTip(); });
    edit_.installEventFilter(this);
    // textChanged reports later changes only; text already in the field needs this first call.
    UpdateToolTip();
}

bool PortField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        !completer_->popup()->isVisible()) {
        // Down opens the whole list, whatever the field holds.
        Refresh();
        completer_->setCompletionPrefix(QString());
        completer_->complete();
        // Taking the key here keeps it from the field; with the list already open it passes on.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PortField::Refresh() {
    model_->clear();
    for (const PortChoice& choice : present_()) {
        const QString name = QString::fromStdString(choice.name);
        QString shown = name;
        // A port "ttyS0" described as "Serial" is listed as "ttyS0  (Serial)", while kNameRole
        // keeps "ttyS0".
        if (!choice.description.empty())
            shown += QStringLiteral("  (") + QString::fromStdString(choice.description) + u')';
        auto* item = new QStandardItem(shown);
        item->setData(name, kNameRole);
        item->setToolTip(QString::fromStdString(choice.device));
        item->setEditable(false);
        // The model takes ownership of the item, and the next clear() deletes it.
        model_->appendRow(item);
    }
}

void PortField::UpdateToolTip() {
    const std::string stored = std::string(kPortNamePrefix) + edit_.text().toStdString();
    const std::string device = DevicePathForPortName(stored);
    edit_.setToolTip(QString::fromStdString(
        stored + "\n" + (device.empty() ? std::string("(opens nothing)") : device)));
}

std::vector<PortChoice> PresentPortChoices() {
    return ListPortChoices(PresentPorts(), "/dev/serial/by-id");
}

}  // namespace tarkelo
