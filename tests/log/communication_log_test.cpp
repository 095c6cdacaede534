/*
 * Checks which protocol events become lines of the communication log and how the log behaves as a
 * Qt list model. Two switches, read through callbacks, decide whether a command, poll or received
 * chunk is added; lines already shown are not filtered again. The raw bytes are kept in the line,
 * while the display role gives a printable form. Further tests cover the model signals for
 * inserting, clearing and dropping old lines under a byte budget. The last two connect a real
 * protocol to the log through an in-memory line, so that splitting of chunks and failed writes are
 * tested end to end.
 */
#include "log/communication_log.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "core/error.h"
#include "link/byte_channel.h"
#include "link/link_state.h"
#include "link/protocol.h"
#include "switches.h"

namespace tarkelo {
namespace {

using testing::Switches;

// Received lines are indented further than the "> " in front of commands and polls, and the prefix
// is part of the stored line.
const std::string kReceived = ">             ";

class CommunicationLogTest : public ::testing::Test {
  protected:
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < log.LineCount(); ++i) lines.push_back(log.Line(i));
        return lines;
    }

    // Declared before the log, whose callbacks read it through the fixture, so it is constructed
    // first and destroyed last.
    Switches switches;
    CommunicationLog log{[this] { return switches.showTraffic; },
                         [this] { return switches.commandsOnly; }};
};

enum class Event { Command, Poll, Received };

struct FilterCase {
    bool showTraffic;
    bool commandsOnly;
    Event event;
    std::vector<std::string> expected;
};

TEST_F(CommunicationLogTest, EachEventAddsItsLineOnlyWhenTheCheckBoxesAskForIt) {
    const std::string reply("M2=OK*\r\n", 8);
    // All four switch settings against all three events. Commands-only matters just while traffic
    // is shown; with traffic off, even a command adds nothing.
    const std::vector<FilterCase> cases = {
        {false, true, Event::Command, {}},
        {false, true, Event::Poll, {}},
        {false, true, Event::Received, {}},
        {false, false, Event::Command, {}},
        {false, false, Event::Poll, {}},
        {false, false, Event::Received, {}},
        {true, true, Event::Command, {"> M1=100*"}},
        {true, true, Event::Poll, {}},
        {true, true, Event::Received, {}},
        {true, false, Event::Command, {"> M1=100*"}},
        {true, false, Event::Poll, {"> M2?*"}},
        {true, false, Event::Received, {kReceived + reply}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "show " << c.showTraffic << " commands only " << c.commandsOnly << " event "
                     << static_cast<int>(c.event));
        // All cases share one log, so the lines of the case before must go first.
        log.Clear();
        switches = {c.showTraffic, c.commandsOnly};
        switch (c.event) {
            case Event::Command:
                log.LogCommand("M1=100*");
                break;
            case Event::Poll:
                log.LogPoll("M2?*");
                break;
            case Event::Received:
                log.LogReceived(reply);
                break;
        }
        EXPECT_EQ(Lines(), c.expected);
        EXPECT_EQ(log.rowCount(), static_cast<int>(c.expected.size()));
    }
}

TEST_F(CommunicationLogTest, SwitchesAreReadWhenALineWouldBeAddedAndShownLinesStay) {
    switches = {true, false};
    log.LogPoll("M1?*");
    log.LogReceived("M1=OK*");
    // From here the poll is refused and the command accepted; once traffic is off as well, both
    // following events are refused. That leaves three lines, and after switching back the next
    // chunk lands at index 3, with no trace of the refused ones.
    switches.commandsOnly = true;
    log.LogPoll("M2?*");
    log.LogCommand("M3=5*");
    switches.showTraffic = false;
    log.LogCommand("M3=6*");
    log.LogReceived("M2=BUSY*");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"> M1?*", kReceived + "M1=OK*", "> M3=5*"}));
    switches = {true, false};
    log.LogReceived("M3=ERROR*");
    EXPECT_EQ(log.Line(3), kReceived + "M3=ERROR*");
}

TEST_F(CommunicationLogTest, ControlBytesStayInTheLineAndAreDrawnVisiblyOnOneRow) {
    switches = {true, false};
    // The length 10 keeps the leading NUL from ending the string at once.
    const std::string chunk("\0\x01\r\n\x1f \x7f~\xe9\xff", 10);
    log.LogReceived(chunk);
    EXPECT_EQ(log.Line(0), kReceived + chunk);

    const QString shown = log.data(log.index(0), Qt::DisplayRole).toString();
    // Bytes below 0x20 are shown at 0x2400 plus their value, so CR, 0x0D, becomes 0x240D. DEL does
    // not follow that sum and has its own symbol, 0x2421; 0xE9 and 0xFF keep their Latin-1
    // characters.
    const QString expected = QString::fromLatin1(kReceived) + QString(QChar(0x2400)) +
                             QChar(0x2401) + QChar(0x240D) + QChar(0x240A) + QChar(0x241F) +
                             QChar(' ') + QChar(0x2421) + QChar('~') + QChar(0x00E9) +
                             QChar(0x00FF);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(shown.contains(QChar('\n')));
    EXPECT_FALSE(shown.contains(QChar('\r')));
    EXPECT_FALSE(log.data(log.index(0), Qt::EditRole).isValid());
    EXPECT_FALSE(log.flags(log.index(0)) & Qt::ItemIsSelectable);
}

TEST_F(CommunicationLogTest, ClearEmptiesAFullLogAndLeavesAnEmptyOneEmpty) {
    // Watching starts before the first Clear, so the single reset counted at the end proves that
    // clearing an empty log sends no signal.
    QSignalSpy resets(&log, &QAbstractItemModel::modelReset);
    log.Clear();
    EXPECT_EQ(log.LineCount(), 0u);
    EXPECT_EQ(log.rowCount(), 0);

    switches = {true, false};
    for (int i = 0; i < 1000; ++i) log.LogPoll("M1?*");
    log.Clear();
    EXPECT_EQ(log.LineCount(), 0u);
    EXPECT_EQ(log.rowCount(), 0);
    EXPECT_EQ(resets.count(), 1);
    log.LogCommand("M1=1*");
    EXPECT_EQ(Lines(), std::vector<std::string>{"> M1=1*"});
}

TEST_F(CommunicationLogTest, EachLineIsAnnouncedAsOneRowAtTheEnd) {
    QSignalSpy inserted(&log, &QAbstractItemModel::rowsInserted);
    switches = {true, false};
    log.LogPoll("M1?*");
    log.LogReceived("M1=OK*");
    ASSERT_EQ(inserted.count(), 2);
    for (int row = 0; row < 2; ++row) {
        // Arguments 1 and 2 of rowsInserted are the first and last new row. Both equal to the row
        // number means one row, appended at the end.
        EXPECT_EQ(inserted.at(row).at(1).toInt(), row);
        EXPECT_EQ(inserted.at(row).at(2).toInt(), row);
    }
}

TEST_F(CommunicationLogTest, OverTheBudgetTheOldestLinesGoAndTheNewestStay) {
    log.SetByteBudget(4096);
    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);
    switches = {true, false};
    constexpr int kLines = 5000;
    // Each line carries its own number, so the content tells which lines were dropped. The text
    // alone comes to 33,890 bytes, far over the budget of 4096.
    for (int i = 0; i < kLines; ++i) log.LogCommand("C" + std::to_string(i));

    EXPECT_LE(log.HeldBytes(), log.ByteBudget());
    EXPECT_EQ(log.LineCount() + log.DroppedLines(), static_cast<std::size_t>(kLines));
    EXPECT_GT(log.DroppedLines(), 0u);
    EXPECT_EQ(log.Line(log.LineCount() - 1), "> C" + std::to_string(kLines - 1));
    // Lines leave strictly from the front: with 10 dropped, the oldest one held must be "> C10".
    EXPECT_EQ(log.Line(0), "> C" + std::to_string(log.DroppedLines()));
    ASSERT_GT(removed.count(), 0);
    // Argument 1 is the first removed row. Views rely on it to shift their rows, so it must be 0
    // whenever old lines go.
    for (const auto& signal : removed) EXPECT_EQ(signal.at(1).toInt(), 0);
    EXPECT_EQ(log.rowCount(), static_cast<int>(log.LineCount()));
}

// Traffic as the controller protocol reports it, through an in-memory line.
class MemoryLine final : public ByteChannel {
  public:
    bool Connected() const override { return true; }
    void Write(std::string_view bytes) override {
        // Throws before anything is appended, so a failed write leaves no bytes behind. The flag
        // stays set until it is cleared, which lets one setting fail several writes in a row.
        if (failWrite)
            throw Error("Write failed");
        written.append(bytes);
    }
    std::string Read(int count) override {
        // Asking for more than has arrived gives what there is, and an empty string when nothing
        // is waiting.
        std::string chunk = incoming.substr(0, static_cast<std::size_t>(count));
        incoming.erase(0, chunk.size());
        return chunk;
    }
    // The receive event for bytes that have just arrived.
    void Arrive(ControllerProtocol& protocol, std::string_view bytes) {
        // The bytes must be in place before the event is reported, because the protocol fetches
        // them through Read during that call.
        incoming.append(bytes);
        protocol.BytesArrived(static_cast<int>(bytes.size()));
    }

    std::string written;
    std::string incoming;
    bool failWrite = false;
};

TEST_F(CommunicationLogTest, OneLinePerReceiveEventWhateverTheChunkHolds) {
    LinkState state;
    MemoryLine line;
    ControllerProtocol protocol(state, line, log);
    switches = {true, false};

    protocol.SendPoll();           // M2?*
    line.Arrive(protocol, "M2=");  // a reply split over two receive events
    line.Arrive(protocol, "OK*\r\n");
    line.Arrive(protocol, "M1=OK*M2=BUSY*M3=ERROR*");  // three replies in one event

    EXPECT_EQ(Lines(), (std::vector<std::string>{"> M2?*", kReceived + "M2=", kReceived + "OK*\r\n",
                                                 kReceived + "M1=OK*M2=BUSY*M3=ERROR*"}));
    // States are indexed by motor number, from 1. Motor 2 was OK after the split reply and ends as
    // Busy, since the later reply in the last chunk replaces it.
    EXPECT_EQ(state.MotorStates[1], MotorStatus::OK);
    EXPECT_EQ(state.MotorStates[2], MotorStatus::Busy);
    EXPECT_EQ(state.MotorStates[3], MotorStatus::Error);
}

TEST_F(CommunicationLogTest, AFailedWriteLogsNothing) {
    LinkState state;
    MemoryLine line;
    ControllerProtocol protocol(state, line, log);
    // With everything shown, an empty log at the end means the protocol never reported the failed
    // sends, not that the switches filtered them out.
    switches = {true, false};
    line.failWrite = true;
    state.PendingCommand = "M1=100*";
    EXPECT_THROW(protocol.SendCommand(), Error);
    EXPECT_THROW(protocol.SendPoll(), Error);
    EXPECT_EQ(log.LineCount(), 0u);
}

}  // namespace
}  // namespace tarkelo
