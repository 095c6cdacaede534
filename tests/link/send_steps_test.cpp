/*
 * Drives the protocol against a recording port and log and checks what a sent command, a poll and
 * arriving bytes leave behind in the shared link state. A command is written, logged, and then
 * sets the three motors to NA and empties both buffers. A poll first moves on to the next motor,
 * is written and logged, and then drops that motor to TimeOut. Arriving bytes are read, logged as
 * one chunk and then assembled into replies. A write or read that throws ends its sequence there,
 * so the order of steps decides what survives a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace tarkelo::testing {
namespace {

using Kind = RecordingLog::Kind;

TEST(SendCommand, WritesLogsThenMarksAllMotorsAndEmptiesBuffers) {
    ProtocolRig rig;
    rig.SetStates({MotorStatus::OK, MotorStatus::Busy, MotorStatus::TimeOut});
    rig.state.PendingCommand = "M1=100*";
    rig.state.RxBuffer = "M2=BU";
    // 99 is a count the log cannot have here, so the check for 0 below also fails if the write
    // callback never runs.
    std::size_t log_entries_at_write = 99;
    rig.port.on_write = [&](std::string_view) { log_entries_at_write = rig.log.entries.size(); };

    rig.protocol.SendCommand();

    EXPECT_EQ(rig.port.writes, std::vector<std::string>{"M1=100*"});
    EXPECT_EQ(log_entries_at_write, 0u) << "the command is logged after it is written";
    // An assertion rather than an expectation, because the next line takes a reference to the
    // first entry and must not run on an empty log.
    ASSERT_EQ(rig.log.entries.size(), 1u);
    const RecordingLog::Entry& logged = rig.log.entries[0];
    EXPECT_EQ(logged.kind, Kind::Command);
    EXPECT_EQ(logged.text, "M1=100*");
    EXPECT_EQ(StatesOf(logged.state_then),
              (States{MotorStatus::OK, MotorStatus::Busy, MotorStatus::TimeOut}))
        << "the motors change only after the log is told";
    EXPECT_EQ(StatesOf(rig.state), (States{MotorStatus::NA, MotorStatus::NA, MotorStatus::NA}));
    EXPECT_EQ(rig.state.RxBuffer, "");
    EXPECT_EQ(rig.state.PendingCommand, "");
    // A command leaves the poll rotation where it was, so the next poll still goes to motor 2.
    EXPECT_EQ(rig.state.PollMotor, 1);
}

TEST(SendCommand, WritesJobLineByteForByte) {
    // The explicit length 7 is needed for the third line: built from the bare literal, the string
    // would end at the NUL after "A". The first line lacks the closing star, so the protocol must
    // neither complete nor check what it is given.
    const std::vector<std::string> lines{"M1=100", "M123=STOP*", std::string("A\0\xff\r\n*B", 7)};
    for (const std::string& line : lines) {
        ProtocolRig rig;
        rig.state.PendingCommand = line;
        rig.protocol.SendCommand();
        EXPECT_EQ(rig.port.writes, std::vector<std::string>{line});
    }
}

TEST(SendCommand, FailedWriteLeavesCommandPendingAndStatesAlone) {
    ProtocolRig rig;
    rig.SetStates({MotorStatus::OK, MotorStatus::OK, MotorStatus::Busy});
    rig.state.PendingCommand = "M123=0*";
    rig.state.RxBuffer = "M3=ER";
    // The failure applies to one write, which lets the retry at the end of the test go through
    // without resetting the port.
    rig.port.fail_next_write = true;

    EXPECT_THROW(rig.protocol.SendCommand(), Error);
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.log.entries.empty());
    EXPECT_EQ(StatesOf(rig.state), (States{MotorStatus::OK, MotorStatus::OK, MotorStatus::Busy}));
    // Both buffers are emptied after a successful write. Clearing them earlier would lose the
    // command and half a reply when the port throws.
    EXPECT_EQ(rig.state.RxBuffer, "M3=ER");
    EXPECT_EQ(rig.state.PendingCommand, "M123=0*");

    // The next attempt writes the same command.
    rig.protocol.SendCommand();
    EXPECT_EQ(rig.port.writes, std::vector<std::string>{"M123=0*"});
    EXPECT_EQ(rig.state.PendingCommand, "");
}

TEST(SendPoll, PollsMotorsInTurnFromStartUp) {
    ProtocolRig rig;
    rig.SetStates({MotorStatus::OK, MotorStatus::OK, MotorStatus::OK});
    rig.state.RxBuffer = "M1=O";
    // The rotation starts at motor 1 and steps before sending, so the first poll goes to 2, then
    // 3, wraps to 1 and comes to 2 again.
    const std::vector<std::string> polls{"M2?*", "M3?*", "M1?*", "M2?*"};
    // One row per poll: the motor just polled falls to TimeOut and stays there, as no reply
    // arrives in this test. The fourth poll finds motor 2 already at TimeOut and changes nothing.
    const std::vector<States> after{
        {MotorStatus::OK, MotorStatus::TimeOut, MotorStatus::OK},
        {MotorStatus::OK, MotorStatus::TimeOut, MotorStatus::TimeOut},
        {MotorStatus::TimeOut, MotorStatus::TimeOut, MotorStatus::TimeOut},
        {MotorStatus::TimeOut, MotorStatus::TimeOut, MotorStatus::TimeOut}};
    for (std::size_t i = 0; i < polls.size(); ++i) {
        SCOPED_TRACE(i);
        rig.protocol.SendPoll();
        EXPECT_EQ(rig.port.writes.back(), polls[i]);
        ASSERT_EQ(rig.log.entries.size(), i + 1);
        EXPECT_EQ(rig.log.entries[i].kind, Kind::Poll);
        EXPECT_EQ(rig.log.entries[i].text, polls[i]);
        EXPECT_EQ(StatesOf(rig.state), after[i]);
    }
    EXPECT_EQ(rig.port.writes.size(), polls.size());
    EXPECT_EQ(rig.state.PollMotor, 2);
    EXPECT_EQ(rig.state.RxBuffer, "M1=O") << "a poll keeps a partly received reply";
}

TEST(SendPoll, OrderOfSteps) {
    ProtocolRig rig;
    rig.SetStates({MotorStatus::OK, MotorStatus::OK, MotorStatus::OK});
    // Zero is no motor number, so a callback that never ran would not pass for a correct advance.
    int motor_at_write = 0;
    rig.port.on_write = [&](std::string_view) {
        motor_at_write = rig.state.PollMotor;
        EXPECT_TRUE(rig.log.entries.empty());
    };
    rig.protocol.SendPoll();
    EXPECT_EQ(motor_at_write, 2) << "the motor advances before the poll is written";
    ASSERT_EQ(rig.log.entries.size(), 1u);
    EXPECT_EQ(StatesOf(rig.log.entries[0].state_then),
              (States{MotorStatus::OK, MotorStatus::OK, MotorStatus::OK}))
        << "the motor falls to TimeOut after the log is told";
}

TEST(SendPoll, FailedWriteAdvancesMotorOnly) {
    ProtocolRig rig;
    rig.SetStates({MotorStatus::OK, MotorStatus::OK, MotorStatus::OK});
    // The motor advances before the write, so the failed poll uses up motor 2's turn. The next
    // call polls motor 3, and motor 2 waits for the following round.
    rig.port.fail_next_write = true;

    EXPECT_THROW(rig.protocol.SendPoll(), Error);
    EXPECT_EQ(rig.state.PollMotor, 2);
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.log.entries.empty());
    EXPECT_EQ(StatesOf(rig.state), (States{MotorStatus::OK, MotorStatus::OK, MotorStatus::OK}));

    rig.protocol.SendPoll();
    EXPECT_EQ(rig.port.writes, std::vector<std::string>{"M3?*"});
}

TEST(ReplyAcrossSends, PollKeepsCommandDiscardsPartialReply) {
    struct Case {
        const char* name;
        int poll_motor;  // motor polled last before the poll in the middle
        bool command;    // a command instead of a poll in the middle
        States expected;
    };
    // From motor 2 the poll goes to 3, which falls to TimeOut while the joined "M2=BUSY*" sets
    // motor 2 to Busy. From motor 1 the poll goes to 2 itself, and the completed reply then
    // replaces its TimeOut with Busy. A command empties the receive buffer, so the remaining "SY*"
    // names no motor and all three stay NA.
    const std::vector<Case> cases{
        {"poll for another motor",
         2,
         false,
         {MotorStatus::OK, MotorStatus::Busy, MotorStatus::TimeOut}},
        {"poll for the replying motor",
         1,
         false,
         {MotorStatus::OK, MotorStatus::Busy, MotorStatus::OK}},
        {"command", 1, true, {MotorStatus::NA, MotorStatus::NA, MotorStatus::NA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolRig rig;
        rig.SetStates({MotorStatus::OK, MotorStatus::OK, MotorStatus::OK});
        rig.state.PollMotor = c.poll_motor;
        rig.protocol.AssembleReply("M2=BU");
        if (c.command) {
            rig.state.PendingCommand = "M1=5*";
            rig.protocol.SendCommand();
        } else {
            rig.protocol.SendPoll();
        }
        rig.protocol.AssembleReply("SY*");
        EXPECT_EQ(StatesOf(rig.state), c.expected);
    }
}

TEST(ReplyAcrossSends, ReplyAfterCommandOverwritesNA) {
    ProtocolRig rig;
    rig.state.PendingCommand = "M1=5*";
    rig.protocol.SendCommand();
    // NA lasts until a motor's next complete reply; the other two motors keep it.
    rig.protocol.AssembleReply("M1=OK*");
    EXPECT_EQ(StatesOf(rig.state), (States{MotorStatus::OK, MotorStatus::NA, MotorStatus::NA}));
}

TEST(BytesArrived, ReadsCountBytesLogsChunkOnceAndAssembles) {
    ProtocolRig rig;
    rig.port.Arrive("M1=OK*M2=BUSY*\r\nM3");
    // Eight bytes end inside the second reply: "M1=OK*" takes six and "M2" the other two, which
    // wait in the receive buffer for the next event.
    rig.protocol.BytesArrived(8);
    EXPECT_EQ(StatesOf(rig.state),
              (States{MotorStatus::OK, MotorStatus::TimeOut, MotorStatus::TimeOut}));
    EXPECT_EQ(rig.state.RxBuffer, "M2");
    // More bytes are asked for than are left, and the read delivers the ten that remain. "M2"
    // joins "=BUSY*" to a full reply, the line break is dropped in assembly, and "M3" stays
    // buffered.
    rig.protocol.BytesArrived(100);
    EXPECT_EQ(StatesOf(rig.state),
              (States{MotorStatus::OK, MotorStatus::Busy, MotorStatus::TimeOut}));
    EXPECT_EQ(rig.state.RxBuffer, "M3");

    ASSERT_EQ(rig.log.entries.size(), 2u);
    EXPECT_EQ(rig.log.entries[0].kind, Kind::Received);
    EXPECT_EQ(rig.log.entries[0].text, "M1=OK*M2");
    EXPECT_EQ(rig.log.entries[1].text, "=BUSY*\r\nM3") << "the log sees line breaks too";
    EXPECT_EQ(StatesOf(rig.log.entries[0].state_then),
              (States{MotorStatus::TimeOut, MotorStatus::TimeOut, MotorStatus::TimeOut}))
        << "the chunk is logged before it is assembled";
}

TEST(BytesArrived, FailedReadLogsAndAssemblesNothing) {
    ProtocolRig rig;
    // With the "K*" on the port this would make a full "M1=OK*", so a motor 1 still at TimeOut
    // shows that nothing was assembled after the failed read.
    rig.state.RxBuffer = "M1=O";
    rig.port.Arrive("K*");
    rig.port.fail_next_read = true;

    EXPECT_THROW(rig.protocol.BytesArrived(2), Error);
    EXPECT_TRUE(rig.log.entries.empty());
    EXPECT_EQ(rig.state.RxBuffer, "M1=O");
    EXPECT_EQ(StatesOf(rig.state),
              (States{MotorStatus::TimeOut, MotorStatus::TimeOut, MotorStatus::TimeOut}));
}

}  // namespace
}  // namespace tarkelo::testing
