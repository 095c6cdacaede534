/*
 * Feeds byte chunks to AssembleReply and compares the three motor states and the bytes left in
 * RxBuffer with what is expected. A frame ends at '*', line breaks are dropped, the second
 * character picks the motor, and the text after the third is the state word. The table covers
 * framing and words on short input, and the two tests after it cover input that fills the buffer
 * up to and past kRxBufferCap. RxBuffer carries an unfinished frame from one call to the next, so
 * the order of chunks matters and each case starts with its own rig.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace tarkelo::testing {
namespace {

using namespace std::string_literals;

// An ignored frame leaves this untouched, while a frame with an unknown word sets kTimeOut, so the
// two outcomes can be told apart.
constexpr States kAllNA{kNA, kNA, kNA};

struct ReplyCase {
    const char* name;
    // Chunks that hold a NUL are written as ""s literals, because a plain literal would be cut at
    // the NUL when turned into a string.
    std::vector<std::string> chunks;  // fed one after another
    States expected;                  // starting from all N/A, so "unchanged" stays visible
    // What follows the last '*', without its line breaks: "M1=OK*M2=BU\r\n" leaves "M2=BU".
    std::string left_in_buffer;
};

class ReplyFrames : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyFrames, SetMotorStates) {
    const ReplyCase& c = GetParam();
    ProtocolRig rig;
    rig.SetStates(kAllNA);
    for (const std::string& chunk : c.chunks) {
        rig.protocol.AssembleReply(chunk);
    }
    EXPECT_EQ(StatesOf(rig.state), c.expected);
    EXPECT_EQ(rig.state.RxBuffer, c.left_in_buffer);
}

// A frame needs five characters once line breaks are gone: "M1=X" is ignored, "M1=XY" gives
// kTimeOut. The motor is one digit, so "M12=OK" is motor 1 with '2' skipped as the third character
// and "=OK" as an unknown word. The case names become test names, so they must stay unique and
// purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Protocol, ReplyFrames,
    ::testing::Values(
        ReplyCase{"Ok", {"M1=OK*"}, {kOK, kNA, kNA}, ""},
        ReplyCase{"Busy", {"M2=BUSY*"}, {kNA, kBusy, kNA}, ""},
        ReplyCase{"Error", {"M3=ERROR*"}, {kNA, kNA, kError}, ""},
        ReplyCase{"LowerCaseWord", {"M1=ok*"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"MixedCaseWord", {"M1=Ok*"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"TrailingBlank", {"M1=OK *"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"LeadingBlankInWord", {"M2= BUSY*"}, {kNA, kTimeOut, kNA}, ""},
        ReplyCase{"LongerWord", {"M1=ERRORS*"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"ThirdCharNotExamined", {"M1:OK*"}, {kOK, kNA, kNA}, ""},
        ReplyCase{"ThirdCharNul", {"M3\0ERROR*"s}, {kNA, kNA, kError}, ""},
        ReplyCase{"TwoDigitMotor", {"M12=OK*"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"FourCharsIgnored", {"M1=X*"}, kAllNA, ""},
        ReplyCase{"FiveCharsEvaluated", {"M1=XY*"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"MotorZero", {"M0=OK*M2=OK*"}, {kNA, kOK, kNA}, ""},
        ReplyCase{"MotorFour", {"M4=OK*M2=OK*"}, {kNA, kOK, kNA}, ""},
        ReplyCase{"MotorNine", {"M9=OK*M2=OK*"}, {kNA, kOK, kNA}, ""},
        ReplyCase{"MotorLetter", {"MA=OK*M2=OK*"}, {kNA, kOK, kNA}, ""},
        ReplyCase{"MotorSign", {"M+=OK*M-=OK*"}, kAllNA, ""},
        ReplyCase{"MotorBlank", {"M =OK*"}, kAllNA, ""},
        ReplyCase{"LowerCaseM", {"m1=OK*"}, kAllNA, ""},
        ReplyCase{"BlankInFront", {" M1=OK*"}, kAllNA, ""},
        ReplyCase{"StrayByteSpoilsOnlyItsFrame", {"xM1=OK*M2=OK*"}, {kNA, kOK, kNA}, ""},
        ReplyCase{"NulInFront", {"\0M1=OK*"s}, kAllNA, ""},
        ReplyCase{"HighByteInWord", {"M1=OK\xff*"}, {kTimeOut, kNA, kNA}, ""},
        ReplyCase{"LoneStar", {"*"}, kAllNA, ""},
        ReplyCase{"StarAfterStar", {"M1=OK**"}, {kOK, kNA, kNA}, ""},
        ReplyCase{"LineBreakInsideFrame", {"M1=O\r\nK*"}, {kOK, kNA, kNA}, ""},
        ReplyCase{"LineBreakAfterMotor", {"M1\r=OK*"}, {kOK, kNA, kNA}, ""},
        ReplyCase{"LineBreaksAroundFrames", {"\r\nM3=BUSY*\r\nM1=OK*\n"}, {kOK, kNA, kBusy}, ""},
        ReplyCase{"LineBreaksOnlyAreNotAFrame", {"M1=\r\n\r\n*"}, kAllNA, ""},
        ReplyCase{"SplitAcrossChunks", {"M2=BU", "SY*"}, {kNA, kBusy, kNA}, ""},
        ReplyCase{"SplitThenWhole", {"M2=BU", "SY*M1=OK*M3"}, {kOK, kBusy, kNA}, "M3"},
        ReplyCase{"StarInItsOwnChunk", {"M1=OK", "*"}, {kOK, kNA, kNA}, ""},
        ReplyCase{"LineBreakSplitAcrossChunks", {"M3=ERR\r", "\nOR*"}, {kNA, kNA, kError}, ""},
        ReplyCase{"SeveralFramesInOneChunk", {"M1=OK*M2=OK*M3=OK*"}, {kOK, kOK, kOK}, ""},
        ReplyCase{"LaterFrameWins", {"M1=OK*M1=BUSY*"}, {kBusy, kNA, kNA}, ""},
        ReplyCase{"TailWaitsForNextStar", {"M1=OK*M2=BU\r\n"}, {kOK, kNA, kNA}, "M2=BU"},
        ReplyCase{"EmptyChunk", {"M1=O", "", "K*"}, {kOK, kNA, kNA}, ""}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(ReplyBuffer, StaysBoundedOnAStreamWithoutFrameEnd) {
    ProtocolRig rig;
    rig.SetStates({kOK, kOK, kOK});
    // 100 MB of bytes with no '*', line breaks, NULs and high bytes among them, in 64 KiB chunks.
    std::string chunk(64 * 1024, '\0');
    // 7 and 256 share no factor, so each run of 256 bytes goes through all byte values once. The
    // '*' among them is replaced, since it would end the frame.
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<char>(i * 7 % 256);
        if (chunk[i] == '*') {
            chunk[i] = 'x';
        }
    }
    // Three bytes replace three, so the chunk keeps its size, and the endless frame starts as a
    // reply for motor 1.
    chunk.replace(0, 3, "M1=");
    // 100,000,000 / 65,536 is 1525 with a remainder, and the one added makes 1526 chunks, or
    // 100,007,936 bytes.
    const std::size_t chunks = 100'000'000 / chunk.size() + 1;
    for (std::size_t i = 0; i < chunks; ++i) {
        rig.protocol.AssembleReply(chunk);
        ASSERT_LE(rig.state.RxBuffer.size(), ControllerProtocol::kRxBufferCap) << "chunk " << i;
    }
    // The buffer is full but no larger, and it still begins with the first bytes fed: what comes
    // after the cap is dropped, not the start. The start has to stay because it names the motor.
    // Twice the cap leaves room for a string that grows by doubling.
    EXPECT_EQ(rig.state.RxBuffer.size(), ControllerProtocol::kRxBufferCap);
    EXPECT_LE(rig.state.RxBuffer.capacity(), 2 * ControllerProtocol::kRxBufferCap);
    EXPECT_EQ(rig.state.RxBuffer.substr(0, 3), "M1=");

    // The over-long frame is a reply for motor 1 with an unknown word.
    rig.protocol.AssembleReply("*M2=BUSY*");
    // Motor 3 keeps the kOK set at the start, and the short frame behind the long one is read as
    // usual.
    EXPECT_EQ(StatesOf(rig.state), (States{kTimeOut, kBusy, kOK}));
    EXPECT_EQ(rig.state.RxBuffer, "");
}

TEST(ReplyBuffer, FrameOfCapLengthEndsLikeAnyOtherLongFrame) {
    struct Case {
        std::string frame;
        States expected;
    };
    const std::size_t cap = ControllerProtocol::kRxBufferCap;
    // In order: a frame of exactly the cap, one three bytes over it, one that shrinks to the five
    // characters "M2=OK", and an over-long one that does not start with 'M' and so changes
    // nothing.
    const std::vector<Case> cases{
        {"M2=" + std::string(cap - 3, 'K'), {kNA, kTimeOut, kNA}},
        {"M2=" + std::string(cap, 'K'), {kNA, kTimeOut, kNA}},
        {"M2=OK" + std::string(cap, '\n'), {kNA, kOK, kNA}},  // line breaks take no room
        {"x" + std::string(cap + 10, 'M'), kAllNA},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The result must not depend on whether '*' comes along with the bytes or only after the
        // buffer has been filled.
        for (const bool star_in_next_chunk : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "case " << i << ", '*' in next chunk " << star_in_next_chunk);
            ProtocolRig rig;
            rig.SetStates(kAllNA);
            if (star_in_next_chunk) {
                rig.protocol.AssembleReply(cases[i].frame);
                EXPECT_LE(rig.state.RxBuffer.size(), cap);
                rig.protocol.AssembleReply("*");
            } else {
                rig.protocol.AssembleReply(cases[i].frame + "*");
            }
            EXPECT_EQ(StatesOf(rig.state), cases[i].expected);
            EXPECT_EQ(rig.state.RxBuffer, "");
        }
    }
}

}  // namespace
}  // namespace tarkelo::testing
