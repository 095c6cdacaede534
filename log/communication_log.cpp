/*
 * Turns the protocol's traffic into the rows of a Qt list model. Each Log call asks the switches
 * first; a line that passes goes through Add, which stores it between the insert notifications and
 * then drops whole oldest blocks while the store is over its limits. The view reads rows back
 * through rowCount and data, and bytes become display text only when a row is asked for. Row 0 is
 * the oldest line kept, so each drop renumbers the rows that remain.
 */
#include "log/communication_log.h"

#include <algorithm>
#include <utility>

namespace tarkelo {

namespace {

constexpr std::string_view kSentPrefix = "> ";
constexpr std::string_view kReceivedPrefix = ">             ";  // ">" and 13 blanks

// Row numbers are ints to the view, and each row is 14 pixels of an int-sized scroll range.
constexpr std::size_t kMaxLines = 100'000'000;

// The default budget of 256 MiB gives 32 MiB, which the clamp cuts to the 1 MiB default block; a
// budget of 4096 gives 512.
std::size_t BlockBytesFor(std::size_t budget) {
    // Dropping a block frees at most an eighth of the budget at a time.
    return std::clamp<std::size_t>(budget / 8, 256, LineStore::kDefaultBlockBytes);
}

}  // namespace

QString VisibleLineText(std::string_view bytes) {
    // The loop writes one character for each byte, so none stays uninitialised.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        // Where char is signed, 0x85 would be negative, pass the test for bytes below 0x20 and
        // come out as 0x2385.
        const auto byte = static_cast<unsigned char>(c);
        char16_t shown = byte;
        if (byte < 0x20) {
            shown = static_cast<char16_t>(0x2400 + byte);  // control pictures: NUL, SOH, ... US
        } else if (byte == 0x7F) {
            shown = 0x2421;  // DEL
        }
        *out++ = QChar(shown);
    }
    return text;
}

CommunicationLog::CommunicationLog(std::function<bool()> showTraffic,
                                   std::function<bool()> commandsOnly, QObject* parent)
    : QAbstractListModel(parent),
      showTraffic_(std::move(showTraffic)),
      commandsOnly_(std::move(commandsOnly)),
      lines_(BlockBytesFor(kDefaultLogByteBudget)),
      byteBudget_(kDefaultLogByteBudget) {}

void CommunicationLog::LogCommand(std::string_view command) {
    // Commands ignore the second switch. A refused line is not stored, so turning a switch on
    // later does not bring it back.
    if (showTraffic_())
        Add(kSentPrefix, command);
}

void CommunicationLog::LogPoll(std::string_view poll) {
    if (showTraffic_() && !commandsOnly_())
        Add(kSentPrefix, poll);
}

void CommunicationLog::LogReceived(std::string_view chunk) {
    if (showTraffic_() && !commandsOnly_())
        Add(kReceivedPrefix, chunk);
}

void CommunicationLog::Add(std::string_view prefix, std::string_view text) {
    // The count before the append is the new line's row.
    const int row = static_cast<int>(lines_.Size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.Append(prefix, text);
    endInsertRows();
    // The drop announces its own row removal, so the insertion must be finished first.
    DropOldestOverBudget();
}

void CommunicationLog::DropOldestOverBudget() {
    // The block just written is never dropped, so the newest line always stays.
    while (lines_.Blocks() > 1 && (lines_.HeldBytes() > byteBudget_ || lines_.Size() > kMaxLines)) {
        // Read before the drop, while the block still exists. A block of 300 lines removes rows 0
        // to 299.
        const std::size_t count = lines_.OldestBlockLines();
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(count) - 1);
        lines_.DropOldestBlock();
        droppedLines_ += count;
        endRemoveRows();
    }
}

void CommunicationLog::Clear() {
    if (lines_.Empty() && droppedLines_ == 0)
        return;
    beginResetModel();
    lines_.Clear();
    droppedLines_ = 0;
    endResetModel();
}

std::size_t CommunicationLog::LineCount() const {
    return lines_.Size();
}

std::string CommunicationLog::Line(std::size_t index) const {
    // Copied, because the store's view would dangle once the line's block is dropped.
    return std::string(lines_.At(index));
}

void CommunicationLog::SetByteBudget(std::size_t bytes) {
    byteBudget_ = bytes;
    // Blocks already started keep their size; only later ones follow the new budget.
    lines_.SetBlockBytes(BlockBytesFor(bytes));
    DropOldestOverBudget();
}

std::size_t CommunicationLog::ByteBudget() const {
    return byteBudget_;
}

std::size_t CommunicationLog::HeldBytes() const {
    return lines_.HeldBytes();
}

std::size_t CommunicationLog::DroppedLines() const {
    return droppedLines_;
}

int CommunicationLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.Size());
}

QVariant CommunicationLog::data(const QModelIndex& index, int role) const {
    // LineStore::At only asserts its index, so the row is checked here, for a negative value
    // before the cast to unsigned.
    if (role != Qt::DisplayRole || !index.isValid() || index.parent().isValid() ||
        index.row() < 0 || static_cast<std::size_t>(index.row()) >= lines_.Size()) {
        return {};
    }
    return VisibleLineText(lines_.At(static_cast<std::size_t>(index.row())));
}

Qt::ItemFlags CommunicationLog::flags(const QModelIndex& index) const {
    // Shown, never selectable: adding or clicking never highlights a line.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace tarkelo
