// The controller unplugged again and again during one long run: tarkelo-sim stopped at a seeded
// moment and started anew under the same link. Every loss holds the run until "Pauza": the
// controller that comes back hears nothing but polls before it, and the commands go on from where
// they stopped, none of them doubled or left out. A few rounds in every run; scripts/stress makes
// them a hundred and more through TARKELO_STRESS_UNPLUGS.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <random>
#include <string>

#include "test_seed.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// A first command, then pieces of two commands each, as many as the run is given.
const QByteArray kEndlessPieces = "M9=0*\r\nLOOP\r\nM1=a*\r\nM2=d*\r\nENDL\r\n";

// Where the commands stop taking turns as those of the second piece do (a command doubled or one
// left out), or "" when they do. They are the pieces' after the first command; the first piece
// may differ (the parameter fields are taken in as it goes).
std::string OutOfTurn(const QStringList& commands) {
    for (qsizetype i = 5; i < commands.size(); ++i) {
        const QString& due = commands[3 + (i - 3) % 2];
        if (commands[i] != due)
            return "command " + std::to_string(i + 1) + " is " + Str(commands[i]) + ", not " +
                   Str(due) + ": " + Str(commands);
    }
    return {};
}

TEST(Unplugs, EveryLossHoldsTheRunUntilPauzaAndNoCommandIsDoubledOrLeftOut) {
    const int unplugs = StressCount(kStressUnplugs, 3);
    const unsigned seed = TestSeed();
    SCOPED_TRACE(SeedNote(seed));
    std::printf("unplugs: %d, %s\n", unplugs, SeedNote(seed).c_str());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> runFor(0, 400);  // ms of run between the unplugs

    SimulatedMachine m;
    ASSERT_TRUE(m.Open(kEndlessPieces));
    TForm1& form = *m.form;
    form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("1000000"));
    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return m.Commands().size() >= 3; }, 20000));

    QStringList heard;  // by every controller in turn
    int held = 0;
    for (int round = 1; round <= unplugs; ++round) {
        SCOPED_TRACE("unplug " + std::to_string(round));
        QTest::qWait(runFor(random));
        const qsizetype sentBefore = m.Commands().size();
        ASSERT_TRUE(m.simulator->Stop());
        ASSERT_TRUE(WaitFor([&] { return !form.ComPort().Connected(); }, 20000));
        ASSERT_TRUE(
            WaitFor([&] { return form.Engine().State().Held == HoldReason::LinkLost; }, 20000));
        heard += CommandsHeard(m.simulator->Trace());

        m.simulator =
            std::make_unique<Simulator>(m.folder.File("link"), QStringList{},
                                        m.folder.File("trace-" + std::to_string(round) + ".txt"));
        ASSERT_TRUE(m.simulator->Start());
        ASSERT_TRUE(WaitFor([&] { return form.ComPort().Connected(); }, 20000));
        ASSERT_TRUE(m.TicksGoOn(3));
        // Held: polls only, until the operator presses "Pauza".
        EXPECT_TRUE(CommandsHeard(m.simulator->Trace()).isEmpty()) << m.simulator->Trace();
        EXPECT_LE(m.Commands().size(), sentBefore + 1);  // at most the write the loss failed
        EXPECT_EQ(form.Engine().StatusFields(true).front().text, "Drzeno");
        held += form.Engine().State().Held == HoldReason::LinkLost;

        const qsizetype sentHeld = m.Commands().size();
        Click(m.Button("Button5"));
        ASSERT_TRUE(WaitFor([&] { return m.Commands().size() >= sentHeld + 2; }, 20000));
        if (HasFailure())
            break;
    }
    const QStringList sent = m.Commands();
    heard += CommandsHeard(m.simulator->Trace());
    m.ticks.reset();
    m.form.reset();
    std::printf("unplugs: %d held of %d, %lld commands heard\n", held, unplugs,
                static_cast<long long>(heard.size()));
    EXPECT_EQ(held, unplugs);
    ASSERT_GE(heard.size(), 5);
    EXPECT_EQ(Str(heard.front()), "M9=0*");
    EXPECT_NE(heard[3], heard[4]);
    EXPECT_EQ(OutOfTurn(heard), "");
    // What the window logged as sent was heard once each, but for the last, which may not have
    // reached the trace yet.
    EXPECT_EQ(Str(heard), Str(sent.mid(0, heard.size())));
    EXPECT_LE(sent.size(), heard.size() + 1);
}

}  // namespace
}  // namespace tarkelo::testing
