// The running list against the operator's keys and clicks: while locked (the run steps on by
// itself) nothing the operator does moves the selection; unlocked, the keys and a click choose
// the line; typing a letter never jumps to a line.
#include "widgets/running_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

namespace tarkelo {
namespace {

// A shown list of a loop job with the focus, locked while `locked` is set.
class RunningList : public ::testing::Test {
  public:
    void SetUp() override {
        model.Fill(LineList{"M123=0*", "M1=a*", "LOOP", "M2=e*", "M3=f*", "ENDL", "M123=STOP*"});
        view.setModel(&model);
        view.resize(200, 200);
        view.SetSelectionLocked([this] { return locked; });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();
    }
    QPoint Row(int row) const { return view.visualRect(model.index(row, 0)).center(); }

    RunningListModel model;
    RunningListView view;
    bool locked = false;
};

// What the operator does to the list, and the line selected afterwards when it is not locked.
struct Input {
    const char* name;
    std::function<void(RunningList&)> act;
    int unlockedRow;
};
Input Key(const char* name, Qt::Key key, int unlockedRow) {
    return {name, [key](RunningList& l) { QTest::keyClick(&l.view, key); }, unlockedRow};
}

TEST_F(RunningList, KeysAndClicksMoveTheSelectionOnlyWhenUnlocked) {
    const Input inputs[] = {
        Key("Down", Qt::Key_Down, 3),
        Key("Up", Qt::Key_Up, 1),
        Key("Home", Qt::Key_Home, 0),
        Key("End", Qt::Key_End, 6),
        Key("PageDown", Qt::Key_PageDown, 6),
        {"click on line 4",
         [](RunningList& l) { QTest::mouseClick(l.view.viewport(), Qt::LeftButton, {}, l.Row(4)); },
         4},
        {"double click on line 5",
         [](RunningList& l) {
             QTest::mouseDClick(l.view.viewport(), Qt::LeftButton, {}, l.Row(5));
         },
         5},
        {"drag from line 1 to line 3",
         [](RunningList& l) {
             QTest::mousePress(l.view.viewport(), Qt::LeftButton, {}, l.Row(1));
             QTest::mouseMove(l.view.viewport(), l.Row(3));
             QTest::mouseRelease(l.view.viewport(), Qt::LeftButton, {}, l.Row(3));
         },
         3},
    };
    for (const bool lock : {true, false}) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(input.name) + (lock ? ", locked" : ", unlocked"));
            locked = lock;
            view.SelectRow(2);
            input.act(*this);
            EXPECT_EQ(view.SelectedRow(), lock ? 2 : input.unlockedRow);
        }
    }
}

TEST_F(RunningList, TypingALetterNeverJumpsToALine) {
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "locked" : "unlocked");
        locked = lock;
        view.SelectRow(1);
        QTest::keyClicks(&view, QStringLiteral("eLm"));
        EXPECT_EQ(view.SelectedRow(), 1);
    }
}

TEST_F(RunningList, TheWheelScrollsALockedListWithoutMovingTheSelection) {
    std::vector<std::string> many(400, "M1=1*");
    model.Fill(LineList(many));
    view.SelectRow(0);
    locked = true;
    const int top = view.indexAt(QPoint(5, 5)).row();
    QWheelEvent wheel(QPointF(20, 20), view.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_GT(view.indexAt(QPoint(5, 5)).row(), top);
    EXPECT_EQ(view.SelectedRow(), 0);
}

// While locked the run moves the selection at every advance: the selection is exact at once, and
// the view catches up with it within a moment (drawn and scrolled to) rather than at each step.
// Unlocked, a change shows at once.
TEST_F(RunningList, ALockedListShowsTheRunsSelectionAFewTimesASecond) {
    std::vector<std::string> many(400, "M1=1*");
    model.Fill(LineList(many));
    const auto inSight = [&](int row) {
        return view.viewport()->rect().intersects(view.visualRect(model.index(row, 0)));
    };
    locked = true;
    view.SelectRow(0);
    ASSERT_TRUE(inSight(0));
    for (int row = 1; row <= 300; ++row) {
        view.SelectRow(row);
        ASSERT_EQ(view.SelectedRow(), row);
    }
    EXPECT_FALSE(inSight(300)) << "scrolled at every step";
    EXPECT_TRUE(inSight(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(300); }, 4 * RunningListView::kShowEveryMs));

    locked = false;
    view.SelectRow(50);
    EXPECT_TRUE(inSight(50));
    EXPECT_EQ(view.SelectedRow(), 50);
}

// The list shows the lines in the editor's code page; choosing it during a run keeps the line the
// run stands on.
TEST(RunningListText, LinesAreShownInTheCodePage) {
    RunningListModel model;
    RunningListView view;
    view.setModel(&model);
    model.Fill(LineList{"M1=1*",
                        "; \xE8\xE1st \xF8"
                        "ezu",
                        "M2=\x8A*"});
    view.SelectRow(1);
    auto shown = [&](int row) { return model.data(model.index(row, 0)).toString(); };
    EXPECT_EQ(shown(1), QString::fromLatin1("; \xE8\xE1st \xF8"
                                            "ezu"));
    model.SetCodePage(CodePage::Windows1250);
    EXPECT_EQ(shown(1), QStringLiteral("; část řezu"));
    EXPECT_EQ(shown(2), QStringLiteral("M2=Š*"));
    EXPECT_EQ(model.Line(1),
              "; \xE8\xE1st \xF8"
              "ezu");
    EXPECT_EQ(view.SelectedRow(), 1);
}

}  // namespace
}  // namespace tarkelo
