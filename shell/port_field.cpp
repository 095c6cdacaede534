#include "shell/port_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTimer>
#include <utility>

#include "link/port_settings.h"
#include "port/port_name.h"

namespace tarkelo {

namespace {

// The completion matches and inserts the name alone; the list shows it with its description.
constexpr int kNameRole = Qt::UserRole + 1;

bool SameChoices(const std::vector<PortChoice>& a, const std::vector<PortChoice>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const PortChoice& x, const PortChoice& y) {
            return x.name == y.name && x.device == y.device && x.description == y.description;
        });
}

}  // namespace

PortField::PortField(QLineEdit& edit, std::function<std::vector<PortChoice>()> present,
                     QStringList watchedFolders)
    : QObject(&edit),
      edit_(edit),
      present_(std::move(present)),
      watchedFolders_(std::move(watchedFolders)),
      model_(new QStandardItemModel(this)),
      completer_(new QCompleter(model_, this)),
      watcher_(new QFileSystemWatcher(this)),
      gap_(new QTimer(this)),
      lister_(QStringLiteral("tarkelo-ports")) {
    completer_->setCompletionRole(kNameRole);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setWidget(&edit_);
    // The field holds some 14 characters; the list is as wide as its longest entry needs.
    completer_->popup()->setMinimumWidth(420);
    QObject::connect(completer_, qOverload<const QString&>(&QCompleter::activated), &edit_,
                     [this](const QString& name) { edit_.setText(name); });
    QObject::connect(&edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editedByKey_ = true;
        RequestListing();
        completer_->setCompletionPrefix(text);
        if (completer_->completionCount() > 0)
            completer_->complete();
        else
            completer_->popup()->hide();
    });
    QObject::connect(&edit_, &QLineEdit::textChanged, this, [this] {
        UpdateToolTip();
        // A text the program sets is shown from its start; one typed keeps the cursor where the
        // typing goes on (textEdited follows this signal for a key's change).
        QTimer::singleShot(0, this, [this] {
            if (!std::exchange(editedByKey_, false))
                ShowNameStart();
        });
    });
    gap_->setSingleShot(true);
    gap_->setInterval(kListingGapMs);
    QObject::connect(gap_, &QTimer::timeout, this, [this] {
        if (again_ && !listing_)
            StartListing();
    });
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        WatchFolders();  // a folder that has just appeared (/dev/serial/by-id) is watched too
        RequestListing();
    });
    WatchFolders();
    edit_.installEventFilter(this);
    UpdateToolTip();
    StartListing();
}

bool PortField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &edit_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        !completer_->popup()->isVisible()) {
        // Down opens the whole list, whatever the field holds.
        RequestListing();
        completer_->setCompletionPrefix(QString());
        if (model_->rowCount() > 0)
            completer_->complete();
        else
            openWhenListed_ = true;
        return true;
    }
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::Show) {
        // After the field's own handling, which may still move the cursor.
        QTimer::singleShot(0, this, [this] { ShowNameStart(); });
    }
    return QObject::eventFilter(watched, event);
}

void PortField::RequestListing() {
    if (listing_ || gap_->isActive()) {
        again_ = true;
        return;
    }
    StartListing();
}

void PortField::StartListing() {
    again_ = false;
    listing_ = true;
    ++listings_;
    gap_->start();
    lister_.Post([this, present = present_] {
        std::optional<std::vector<PortChoice>> choices;
        try {
            choices = present();
        } catch (...) {
            // Nothing listed this time: the list keeps the last listing.
        }
        QMetaObject::invokeMethod(
            this, [this, choices = std::move(choices)] { Listed(choices); }, Qt::QueuedConnection);
    });
}

void PortField::Listed(const std::optional<std::vector<PortChoice>>& choices) {
    listing_ = false;
    if (choices)
        ShowChoices(*choices);
    if (again_ && !gap_->isActive())
        StartListing();
}

void PortField::ShowChoices(const std::vector<PortChoice>& choices) {
    const bool wanted = std::exchange(openWhenListed_, false);
    const bool changed = !SameChoices(choices, shown_);
    // The same ports again leave the list alone, and the row the operator is on with it.
    if (changed) {
        shown_ = choices;
        model_->clear();
        for (const PortChoice& choice : choices) {
            const QString name = QString::fromStdString(choice.name);
            QString text = name;
            if (!choice.description.empty())
                text += QStringLiteral("  (") + QString::fromStdString(choice.description) + u')';
            auto* item = new QStandardItem(text);
            item->setData(name, kNameRole);
            item->setToolTip(QString::fromStdString(choice.device));
            item->setEditable(false);
            model_->appendRow(item);
        }
    }
    const bool open = wanted || (changed && completer_->popup()->isVisible());
    if (open && edit_.hasFocus() && completer_->completionCount() > 0)
        completer_->complete();
}

void PortField::WatchFolders() {
    QStringList missing;
    for (const QString& folder : watchedFolders_) {
        if (!watcher_->directories().contains(folder) && QFileInfo(folder).isDir())
            missing << folder;
    }
    if (!missing.isEmpty())
        watcher_->addPaths(missing);
}

void PortField::UpdateToolTip() {
    const std::string stored = std::string(kPortNamePrefix) + edit_.text().toStdString();
    const std::string device = DevicePathForPortName(stored);
    edit_.setToolTip(QString::fromStdString(
        stored + "\n" + (device.empty() ? std::string("(nic neotevre)") : device)));
}

void PortField::ShowNameStart() {
    if (edit_.hasFocus() || !edit_.isVisible())
        return;
    const QString text = edit_.text();
    const QString dev = QStringLiteral("/dev/");
    const int from = text.startsWith(dev) && text.size() > dev.size() ? int(dev.size()) : 0;
    // A line edit scrolls, when it paints, only as far as its cursor needs: painted with the
    // cursor at the end, then with the cursor at `from`, it shows the text from `from` on (a text
    // that fits is shown whole). It is painted off screen, as a window just shown is not yet
    // exposed and a repaint then paints nothing; the screen shows the scroll at its next paint.
    QPixmap scratch(edit_.size());
    edit_.setCursorPosition(int(text.size()));
    edit_.render(&scratch);
    edit_.setCursorPosition(from);
    edit_.render(&scratch);
    edit_.update();
}

std::vector<PortChoice> PresentPortChoices() {
    return ListPortChoices(PresentPorts(), "/dev/serial/by-id");
}

}  // namespace tarkelo
