#include "log/log_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include "log/communication_log.h"
#include "switches.h"
#include "wait_for.h"

namespace tarkelo {
namespace {

using testing::Switches;
using testing::WaitFor;

// Counts the rows whose text the view asks for.
class CountingModel : public QIdentityProxyModel {
  public:
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            ++displayRequests;
        return QIdentityProxyModel::data(index, role);
    }
    mutable int displayRequests = 0;
};

class LogListViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        switches = {true, false};
        view.setModel(&log);
        view.resize(209, 365);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void AddLines(int count) {
        for (int i = 0; i < count; ++i) log.LogCommand("M1=" + std::to_string(added++) + "*");
        QApplication::processEvents();
    }

    // The scroll range follows new rows a moment later.
    bool ScrollRangeCoversRows() {
        return WaitFor([this] {
            const int content = log.rowCount() * LogListView::kRowHeight;
            return view.verticalScrollBar()->maximum() ==
                   std::max(0, content - view.viewport()->height());
        });
    }

    int RowsInSight() const { return view.viewport()->height() / LogListView::kRowHeight; }

    int added = 0;
    Switches switches;
    CommunicationLog log{[this] { return switches.showTraffic; },
                         [this] { return switches.commandsOnly; }};
    LogListView view;
};

TEST_F(LogListViewTest, DoubleClickAnywhereOnTheListIsReported) {
    QSignalSpy doubleClicks(&view, &LogListView::DoubleClicked);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));  // empty list
    AddLines(3);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 5));    // on row 0
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 300));  // below the rows
    EXPECT_EQ(doubleClicks.count(), 3);
}

// A wheel turned over the list by `notches` (positive: up, towards the oldest lines).
void TurnWheel(QWidget& target, int notches) {
    const QPointF at(20, 20);
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
}

// The list follows the newest line while the operator looks at the bottom. Scrolled up, by any
// of the ways there are, it stays on the operator's lines however many come; scrolled back to
// the bottom, it follows again. Nothing is ever selected.
TEST_F(LogListViewTest, FollowsTheNewestLineUnlessTheOperatorScrolledUp) {
    QScrollBar* bar = view.verticalScrollBar();
    AddLines(1000);
    ASSERT_TRUE(ScrollRangeCoversRows());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);

    struct Way {
        const char* name;
        std::function<void()> scrollUp;
        std::function<void()> scrollToBottom;
    };
    const std::vector<Way> ways = {
        {"wheel", [&] { TurnWheel(*view.viewport(), 2); },
         [&] {
             // One turn scrolls at most a page: turned on until the bottom shows.
             for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn)
                 TurnWheel(*view.viewport(), -3);
         }},
        {"keys", [&] { QTest::keyClick(&view, Qt::Key_PageUp); },
         [&] { QTest::keyClick(&view, Qt::Key_End); }},
        {"scroll bar", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); },
         [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.scrollUp();
        const int kept = bar->value();
        ASSERT_LT(kept, bar->maximum());
        AddLines(50);
        ASSERT_TRUE(ScrollRangeCoversRows());
        EXPECT_EQ(bar->value(), kept);
        EXPECT_FALSE(view.FollowsNewest());

        way.scrollToBottom();
        EXPECT_TRUE(view.FollowsNewest());
        AddLines(50);
        ASSERT_TRUE(ScrollRangeCoversRows());
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(LogListViewTest, NavigationKeysScrollTheList) {
    AddLines(1000);
    ASSERT_TRUE(ScrollRangeCoversRows());
    QScrollBar* bar = view.verticalScrollBar();
    struct KeyCase {
        Qt::Key key;
        int from;
        int expected;
    };
    const std::vector<KeyCase> cases = {
        {Qt::Key_Down, 0, LogListView::kRowHeight},
        {Qt::Key_Up, 0, 0},
        {Qt::Key_PageDown, 0, bar->pageStep()},
        {Qt::Key_PageUp, 3 * bar->pageStep(), 2 * bar->pageStep()},
        {Qt::Key_End, 0, bar->maximum()},
        {Qt::Key_Home, bar->maximum(), 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        bar->setValue(c.from);
        QTest::keyClick(&view, c.key);
        EXPECT_EQ(bar->value(), c.expected);
    }
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(LogListViewTest, RowsSitAtFourteenPixelsEach) {
    AddLines(100);
    ASSERT_TRUE(ScrollRangeCoversRows());
    view.verticalScrollBar()->setValue(10 * LogListView::kRowHeight + 3);
    const QModelIndex row12 = log.index(12);
    const QRect rect = view.visualRect(row12);
    EXPECT_EQ(rect.top(), 2 * LogListView::kRowHeight - 3);
    EXPECT_EQ(rect.height(), LogListView::kRowHeight);
    EXPECT_EQ(view.indexAt(rect.center()), row12);
    EXPECT_FALSE(view.indexAt(QPoint(5, 100 * LogListView::kRowHeight)).isValid());
}

TEST_F(LogListViewTest, PaintingAskOnlyForTheRowsInSight) {
    CountingModel counting;
    counting.setSourceModel(&log);
    view.setModel(&counting);
    AddLines(100'000);
    ASSERT_TRUE(ScrollRangeCoversRows());
    view.verticalScrollBar()->setValue(50'000 * LogListView::kRowHeight);
    QApplication::processEvents();

    counting.displayRequests = 0;
    view.viewport()->repaint();
    EXPECT_GT(counting.displayRequests, 0);
    EXPECT_LE(counting.displayRequests, RowsInSight() + 2);

    counting.displayRequests = 0;
    AddLines(100);  // far below the rows in sight: nothing to draw
    view.viewport()->repaint();
    EXPECT_LE(counting.displayRequests, RowsInSight() + 2);
}

TEST_F(LogListViewTest, DroppedOldLinesLeaveTheOperatorOnTheSameLines) {
    log.SetByteBudget(64 * 1024);  // blocks of 8 KiB, about 900 of these lines each
    AddLines(4000);
    ASSERT_EQ(log.DroppedLines(), 0u);
    ASSERT_TRUE(ScrollRangeCoversRows());
    view.scrollTo(log.index(3500), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const std::string topLine = log.Line(static_cast<std::size_t>(view.indexAt({5, 1}).row()));
    const std::size_t droppedBefore = log.DroppedLines();

    AddLines(1500);

    ASSERT_GT(log.DroppedLines(), droppedBefore);
    const QModelIndex top = view.indexAt({5, 1});
    ASSERT_TRUE(top.isValid());
    EXPECT_EQ(log.Line(static_cast<std::size_t>(top.row())), topLine);
}

// What the screen holds for the view, drawn piecemeal as rows came and went, against the view
// drawn afresh: the view redraws only what changed, so a missed change shows as a difference.
TEST_F(LogListViewTest, WhatIsOnScreenMatchesAFreshDrawingAfterOldLinesAreDropped) {
    log.SetByteBudget(64 * 1024);
    AddLines(4000);
    ASSERT_TRUE(ScrollRangeCoversRows());
    struct Case {
        const char* where;
        int row;  // scrolled to this row at the top; -1 for the end
    };
    const Case cases[] = {
        {"middle", 2000}, {"end", -1}, {"top", 0}, {"inside the oldest block", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(c.row < 0 ? bar->maximum() : c.row * LogListView::kRowHeight);
        QApplication::processEvents();
        const std::size_t droppedBefore = log.DroppedLines();
        AddLines(1500);
        ASSERT_GT(log.DroppedLines(), droppedBefore);
        ASSERT_TRUE(ScrollRangeCoversRows());
        QApplication::processEvents();
        const QImage onScreen = QGuiApplication::primaryScreen()
                                    ->grabWindow(view.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(onScreen.size(), fresh.size());
        EXPECT_TRUE(onScreen == fresh);
    }
}

TEST_F(LogListViewTest, ClearingTheModelEmptiesTheView) {
    AddLines(500);
    ASSERT_TRUE(ScrollRangeCoversRows());
    view.verticalScrollBar()->setValue(200);
    log.Clear();
    QApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.indexAt({5, 5}).isValid());
    // Scrolled up before the clearing, the list follows the lines that come after it.
    AddLines(500);
    ASSERT_TRUE(ScrollRangeCoversRows());
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

}  // namespace
}  // namespace tarkelo
