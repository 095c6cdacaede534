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
#include <memory>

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

TEST_F(LogListViewTest, AddingLinesNeitherSelectsNorScrolls) {
    AddLines(10);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);  // at the top it stays at the top ...
    AddLines(1000);
    ASSERT_TRUE(ScrollRangeCoversRows());
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const int bottom = view.verticalScrollBar()->value();
    AddLines(50);  // ... and at the bottom it does not follow the new lines
    ASSERT_TRUE(ScrollRangeCoversRows());
    EXPECT_EQ(view.verticalScrollBar()->value(), bottom);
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
}

}  // namespace
}  // namespace tarkelo
