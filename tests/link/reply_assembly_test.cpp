/*
 * Feeds chunks of received bytes to the protocol's AssembleReply and checks the motor states and
 * what stays in the receive buffer. Bytes up to a '*' make one frame; a frame without its '*'
 * waits in RxBuffer for the next chunk, so chunks of one case have to go to the same ProtocolRig
 * in order. A table covers the form of a frame and the ways it can be split, and two further tests
 * cover frames that reach or pass the buffer's cap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace tarkelo::testing {
namespace {

using namespace std::string_literals;

// A reply sets OK, Busy, Error or TimeOut in these cases, so a motor that is still NA was not
// touched.
constexpr States kAllNA{MotorStatus::NA, MotorStatus::NA, MotorStatus::NA};

struct ReplyCase {
    const char* name;
    // Held as std::string because a chunk may contain a NUL; the cases with one use the s suffix,
    // since a plain literal would end at it.
    std::vector<std::string> chunks;  // fed one after another
    States expected;                  // starting from all N/A, so "unchanged" stays visible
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
    // Checked in each case, so a frame that is ignored also has to leave the buffer.
    EXPECT_EQ(rig.state.RxBuffer, c.left_in_buffer);
}

// A frame counts when it starts with 'M', has a motor digit from 1 to 3 and is at least five
// characters long without line breaks and '*'. The third character is not looked at and the word
// starts at the fourth: "M12=OK" is motor 1 with the word "=OK", which is unknown and gives
// TimeOut. Line breaks go before the length is judged, so "M1=\r\n\r\n" is three characters and
// ignored. The names become test names, which googletest requires to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Protocol, ReplyFrames,
    ::testing::Values(
        ReplyCase{"Ok", {"M1=OK*"}, {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA}, ""},
        ReplyCase{"Busy", {"M2=BUSY*"}, {MotorStatus::NA, MotorStatus::Busy, MotorStatus::NA}, ""},
        ReplyCase{
            "Error", {"M3=ERROR*"}, {MotorStatus::NA, MotorStatus::NA, MotorStatus::Error}, ""},
        ReplyCase{"LowerCaseWord",
                  {"M1=ok*"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"MixedCaseWord",
                  {"M1=Ok*"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"TrailingBlank",
                  {"M1=OK *"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"LeadingBlankInWord",
                  {"M2= BUSY*"},
                  {MotorStatus::NA, MotorStatus::TimeOut, MotorStatus::NA},
                  ""},
        ReplyCase{"LongerWord",
                  {"M1=ERRORS*"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"ThirdCharNotExamined",
                  {"M1:OK*"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"ThirdCharNul",
                  {"M3\0ERROR*"s},
                  {MotorStatus::NA, MotorStatus::NA, MotorStatus::Error},
                  ""},
        ReplyCase{"TwoDigitMotor",
                  {"M12=OK*"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"FourCharsIgnored", {"M1=X*"}, kAllNA, ""},
        ReplyCase{"FiveCharsEvaluated",
                  {"M1=XY*"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{
            "MotorZero", {"M0=OK*M2=OK*"}, {MotorStatus::NA, MotorStatus::OK, MotorStatus::NA}, ""},
        ReplyCase{
            "MotorFour", {"M4=OK*M2=OK*"}, {MotorStatus::NA, MotorStatus::OK, MotorStatus::NA}, ""},
        ReplyCase{
            "MotorNine", {"M9=OK*M2=OK*"}, {MotorStatus::NA, MotorStatus::OK, MotorStatus::NA}, ""},
        ReplyCase{"MotorLetter",
                  {"MA=OK*M2=OK*"},
                  {MotorStatus::NA, MotorStatus::OK, MotorStatus::NA},
                  ""},
        ReplyCase{"MotorSign", {"M+=OK*M-=OK*"}, kAllNA, ""},
        ReplyCase{"MotorBlank", {"M =OK*"}, kAllNA, ""},
        ReplyCase{"LowerCaseM", {"m1=OK*"}, kAllNA, ""},
        ReplyCase{"BlankInFront", {" M1=OK*"}, kAllNA, ""},
        ReplyCase{"StrayByteSpoilsOnlyItsFrame",
                  {"xM1=OK*M2=OK*"},
                  {MotorStatus::NA, MotorStatus::OK, MotorStatus::NA},
                  ""},
        ReplyCase{"NulInFront", {"\0M1=OK*"s}, kAllNA, ""},
        ReplyCase{"HighByteInWord",
                  {"M1=OK\xff*"},
                  {MotorStatus::TimeOut, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"LoneStar", {"*"}, kAllNA, ""},
        ReplyCase{
            "StarAfterStar", {"M1=OK**"}, {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA}, ""},
        ReplyCase{"LineBreakInsideFrame",
                  {"M1=O\r\nK*"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"LineBreakAfterMotor",
                  {"M1\r=OK*"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"LineBreaksAroundFrames",
                  {"\r\nM3=BUSY*\r\nM1=OK*\n"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::Busy},
                  ""},
        ReplyCase{"LineBreaksOnlyAreNotAFrame", {"M1=\r\n\r\n*"}, kAllNA, ""},
        ReplyCase{"SplitAcrossChunks",
                  {"M2=BU", "SY*"},
                  {MotorStatus::NA, MotorStatus::Busy, MotorStatus::NA},
                  ""},
        ReplyCase{"SplitThenWhole",
                  {"M2=BU", "SY*M1=OK*M3"},
                  {MotorStatus::OK, MotorStatus::Busy, MotorStatus::NA},
                  "M3"},
        ReplyCase{"StarInItsOwnChunk",
                  {"M1=OK", "*"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"LineBreakSplitAcrossChunks",
                  {"M3=ERR\r", "\nOR*"},
                  {MotorStatus::NA, MotorStatus::NA, MotorStatus::Error},
                  ""},
        ReplyCase{"SeveralFramesInOneChunk",
                  {"M1=OK*M2=OK*M3=OK*"},
                  {MotorStatus::OK, MotorStatus::OK, MotorStatus::OK},
                  ""},
        ReplyCase{"LaterFrameWins",
                  {"M1=OK*M1=BUSY*"},
                  {MotorStatus::Busy, MotorStatus::NA, MotorStatus::NA},
                  ""},
        ReplyCase{"TailWaitsForNextStar",
                  {"M1=OK*M2=BU\r\n"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA},
                  "M2=BU"},
        ReplyCase{"EmptyChunk",
                  {"M1=O", "", "K*"},
                  {MotorStatus::OK, MotorStatus::NA, MotorStatus::NA},
                  ""}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// The cap has to hold on the buffer's size and on the memory it keeps, and the stream must not
// stop later frames from being read.
TEST(ReplyBuffer, StaysBoundedOnAStreamWithoutFrameEnd) {
    ProtocolRig rig;
    rig.SetStates({MotorStatus::OK, MotorStatus::OK, MotorStatus::OK});
    // 100 MB of bytes with no '*', line breaks, NULs and high bytes among them, in 64 KiB chunks.
    std::string chunk(64 * 1024, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // 7 and 256 have no common factor, so each run of 256 bytes goes through all byte values
        // once; the '*' among them is then replaced, as it would end the frame.
        chunk[i] = static_cast<char>(i * 7 % 256);
        if (chunk[i] == '*') {
            chunk[i] = 'x';
        }
    }
    // Puts a valid beginning on the first chunk, so that the over-long frame belongs to motor 1.
    chunk.replace(0, 3, "M1=");
    // 64 KiB go 1525 times into 100 MB, and the one added makes 1526 chunks, just past 100 MB.
    const std::size_t chunks = 100'000'000 / chunk.size() + 1;
    for (std::size_t i = 0; i < chunks; ++i) {
        rig.protocol.AssembleReply(chunk);
        // ASSERT and not EXPECT, so that a broken cap stops at the first chunk instead of
        // reporting each one.
        ASSERT_LE(rig.state.RxBuffer.size(), ControllerProtocol::kRxBufferCap) << "chunk " << i;
    }
    EXPECT_EQ(rig.state.RxBuffer.size(), ControllerProtocol::kRxBufferCap);
    // A string can keep a large allocation after it is cut, which its size would not show.
    EXPECT_LE(rig.state.RxBuffer.capacity(), 2 * ControllerProtocol::kRxBufferCap);
    // What is kept is the beginning of the frame, not its latest bytes; without the "M1=" the
    // motor would be lost.
    EXPECT_EQ(rig.state.RxBuffer.substr(0, 3), "M1=");

    // The over-long frame is a reply for motor 1 with an unknown word.
    rig.protocol.AssembleReply("*M2=BUSY*");
    // Motor 3 got no reply and keeps the OK it was given at the start.
    EXPECT_EQ(StatesOf(rig.state),
              (States{MotorStatus::TimeOut, MotorStatus::Busy, MotorStatus::OK}));
    EXPECT_EQ(rig.state.RxBuffer, "");
}

TEST(ReplyBuffer, FrameOfCapLengthEndsLikeAnyOtherLongFrame) {
    struct Case {
        std::string frame;
        States expected;
    };
    const std::size_t cap = ControllerProtocol::kRxBufferCap;
    // With the three characters of "M2=" the first frame is exactly as long as the cap and the
    // second three bytes longer; both end as an unknown word. The last one is over-long too but
    // does not start with 'M', so it changes no motor.
    const std::vector<Case> cases{
        {"M2=" + std::string(cap - 3, 'K'),
         {MotorStatus::NA, MotorStatus::TimeOut, MotorStatus::NA}},
        {"M2=" + std::string(cap, 'K'), {MotorStatus::NA, MotorStatus::TimeOut, MotorStatus::NA}},
        {"M2=OK" + std::string(cap, '\n'),
         {MotorStatus::NA, MotorStatus::OK, MotorStatus::NA}},  // line breaks take no room
        {"x" + std::string(cap + 10, 'M'), kAllNA},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each frame is tried with its '*' in the same chunk and in the next, because in the
        // second way the cut frame has to rest in the buffer between two calls.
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
