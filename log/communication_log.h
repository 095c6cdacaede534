#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "link/traffic_log.h"
#include "log/line_store.h"

namespace tarkelo {

// The log keeps this much line storage and drops its oldest lines beyond it: about 15 million
// lines of polls and replies, some 21 hours at the fastest tick with everything shown, or weeks
// at the usual tick.
inline constexpr std::size_t kDefaultLogByteBudget = std::size_t{256} << 20;

// ListBox2's contents: the lines of traffic the operator asked to see.
// The two switches are read at the moment a line would be added: CheckBox1 "Ukaz komunikaci",
// CheckBox2 "Jen prikazy". Lines live in a compact LineStore, so a day at the fastest tick
// costs a few bytes per line beyond the line itself.
class CommunicationLog : public QAbstractListModel, public TrafficLog {
    Q_OBJECT
  public:
    CommunicationLog(std::function<bool()> showTraffic, std::function<bool()> commandsOnly,
                     QObject* parent = nullptr);

    void LogCommand(std::string_view command) override;
    void LogPoll(std::string_view poll) override;
    void LogReceived(std::string_view chunk) override;

    // Empties the list (ListBox2DblClick).
    void Clear();

    std::size_t LineCount() const;
    // The raw bytes of a line, prefix included; index counts from the oldest line kept.
    std::string Line(std::size_t index) const;

    // How many bytes the line storage may hold before the oldest lines are dropped.
    void SetByteBudget(std::size_t bytes);
    std::size_t ByteBudget() const;
    // Bytes the line storage holds now: the lines, four bytes per line and unused block ends.
    std::size_t HeldBytes() const;
    // Lines dropped from the top to stay within the budget since the last Clear.
    std::size_t DroppedLines() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the line as VisibleLineText, one character per byte, for copying,
    // accessibility and the view's delegate, which draws the control bytes itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void Add(std::string_view prefix, std::string_view text);
    void DropOldestOverBudget();

    std::function<bool()> showTraffic_;
    std::function<bool()> commandsOnly_;
    LineStore lines_;
    std::size_t byteBudget_;
    std::size_t droppedLines_ = 0;
};

// A log line as text, one character per byte: bytes below 32 become U+2400 + byte (so CR is
// U+240D, LF U+240A, NUL U+2400), DEL becomes U+2421, every other byte is its Latin-1 character.
// No installed font has those control pictures, so the log view never draws them:
// LogLineDelegate draws the control and C1 bytes as framed labels instead (log/control_bytes.h).
QString VisibleLineText(std::string_view bytes);

}  // namespace tarkelo
