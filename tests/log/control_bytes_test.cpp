#include "log/control_bytes.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "log/communication_log.h"
#include "log/log_line_delegate.h"
#include "log/log_view.h"

namespace tarkelo {

void PrintTo(const LogRun& run, std::ostream* out) {
    *out << "{start " << run.start << ", length " << run.length << ", byte " << run.byte << "}";
}

namespace {

// A line of raw bytes, NUL included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

LogRun Text(qsizetype start, qsizetype length) {
    return {start, length, -1};
}

LogRun Framed(qsizetype at, int byte) {
    return {at, 1, byte};
}

TEST(FramedByteTest, ControlAndC1BytesHaveLabelsAndTheRestNone) {
    struct LabelCase {
        unsigned char byte;
        std::string_view label;
    };
    const std::vector<LabelCase> cases = {
        {0x00, "NUL"}, {0x07, "BEL"}, {0x08, "BS"},  {0x09, "TAB"}, {0x0A, "LF"}, {0x0D, "CR"},
        {0x1B, "ESC"}, {0x1F, "US"},  {0x7F, "DEL"}, {0x80, "80"},  {0x85, "85"}, {0x9F, "9F"},
        {0x20, ""},    {'A', ""},     {0x7E, ""},    {0xA0, ""},    {0xE9, ""},   {0xFF, ""},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(FramedByteLabel(c.byte), c.label);
    }

    // Every byte: framed exactly when it is a control or C1 byte, with a short label of capitals
    // and digits that no other byte shares.
    std::set<std::string_view> labels;
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string_view label = FramedByteLabel(static_cast<unsigned char>(byte));
        const bool framed = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0);
        EXPECT_EQ(!label.empty(), framed);
        if (!framed)
            continue;
        EXPECT_GE(label.size(), 2u);
        EXPECT_LE(label.size(), 3u);
        for (char c : label) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
        labels.insert(label);
    }
    EXPECT_EQ(labels.size(), 65u);  // 32 controls, DEL, 32 C1 bytes
}

TEST(FramedByteTest, ShownCharactersMapBackToTheirFramedBytes) {
    struct ShownCase {
        char16_t shown;
        int byte;
    };
    const std::vector<ShownCase> cases = {
        {0x2400, 0x00}, {0x240D, 0x0D}, {0x241B, 0x1B}, {0x241F, 0x1F}, {0x2421, 0x7F},
        {0x0080, 0x80}, {0x0085, 0x85}, {0x009F, 0x9F}, {0x2420, -1},   {0x2422, -1},
        {0x007F, -1},   {0x00A0, -1},   {0x00E9, -1},   {'A', -1},      {' ', -1},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shown));
        EXPECT_EQ(FramedByteOf(QChar(c.shown)), c.byte);
    }
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char raw = static_cast<char>(byte);
        const QString shown = VisibleLineText(std::string_view(&raw, 1));
        ASSERT_EQ(shown.size(), 1);
        const bool framed = !FramedByteLabel(static_cast<unsigned char>(byte)).empty();
        EXPECT_EQ(FramedByteOf(shown[0]), framed ? byte : -1);
    }
}

TEST(SplitLogRowTest, SplitsALineIntoTextRunsAndFramedBytes) {
    struct SplitCase {
        std::string line;
        std::vector<LogRun> runs;
    };
    const std::vector<SplitCase> cases = {
        {"", {}},
        {"M3=OK*", {Text(0, 6)}},
        {"\r", {Framed(0, 0x0D)}},
        {"\n", {Framed(0, 0x0A)}},
        {Bytes("\0"), {Framed(0, 0x00)}},
        {"\x1b", {Framed(0, 0x1B)}},
        {"\x7f", {Framed(0, 0x7F)}},
        {"\x85", {Framed(0, 0x85)}},
        {"\xe9", {Text(0, 1)}},
        {"M3=OK*\r\n", {Text(0, 6), Framed(6, 0x0D), Framed(7, 0x0A)}},
        {Bytes("\0A"), {Framed(0, 0x00), Text(1, 1)}},
        {"\x1b[2J", {Framed(0, 0x1B), Text(1, 3)}},
        {"caf\xe9\x7f", {Text(0, 4), Framed(4, 0x7F)}},
        {"\xa0\xff\x9f\x80 ", {Text(0, 2), Framed(2, 0x9F), Framed(3, 0x80), Text(4, 1)}},
        {Bytes("> SY*\r\n\0\x1b\x85\xe9z\t"),
         {Text(0, 5), Framed(5, 0x0D), Framed(6, 0x0A), Framed(7, 0x00), Framed(8, 0x1B),
          Framed(9, 0x85), Text(10, 2), Framed(12, 0x09)}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(QByteArray::fromStdString(c.line).toHex().toStdString());
        const std::vector<LogRun> runs = SplitLogRow(VisibleLineText(c.line));
        EXPECT_EQ(runs, c.runs);
        // The runs cover the line, in order, without a gap.
        qsizetype next = 0;
        for (const LogRun& run : runs) {
            EXPECT_EQ(run.start, next);
            EXPECT_GT(run.length, 0);
            next = run.start + run.length;
        }
        EXPECT_EQ(next, static_cast<qsizetype>(c.line.size()));
    }
}

// The log view with its item option open to the test, to draw single rows as the view does.
class OpenLogView : public LogListView {
  public:
    using LogListView::initViewItemOption;
};

class LogRowPaintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.setModel(&log);
        delegate = dynamic_cast<LogLineDelegate*>(view.itemDelegate());
        ASSERT_NE(delegate, nullptr);
        view.initViewItemOption(&option);
        // A row in the middle of an image three rows high, wide enough for the whole line.
        option.rect = QRect(0, LogListView::kRowHeight, kWidth, LogListView::kRowHeight);
    }

    QImage Paint(const QAbstractItemDelegate& drawer, const QModelIndex& index) const {
        QImage image(kWidth, 3 * LogListView::kRowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(kMarker);
        QPainter p(&image);
        drawer.paint(&p, option, index);
        return image;
    }

    QColor FrameColour() const {
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        return option.palette.color(group, QPalette::Text);
    }

    static constexpr int kWidth = 400;
    static constexpr QRgb kMarker = 0xFFFF00FF;  // neither the text nor the background colour

    CommunicationLog log{[] { return true; }, [] { return false; }};
    OpenLogView view;
    LogLineDelegate* delegate = nullptr;
    QStyleOptionViewItem option;
};

TEST_F(LogRowPaintTest, ControlBytesAreFramedLabelsInTheFontAndWithinTheRow) {
    log.LogReceived(Bytes("M3=OK*\r\n\0\x1b\xe9\x85!"));
    const QModelIndex index = log.index(0);
    const QString shown = log.data(index).toString();
    const std::vector<PlacedRun> placed = delegate->Place(option, shown);
    ASSERT_FALSE(placed.empty());

    // The control and C1 bytes are framed; every character drawn as text, in the row or in a
    // label, has a glyph in the font it is drawn with.
    const QRawFont rowFont = QRawFont::fromFont(option.font);
    const QRawFont labelFont = QRawFont::fromFont(FramedLabelFont(option.font));
    ASSERT_TRUE(rowFont.isValid());
    ASSERT_TRUE(labelFont.isValid());
    std::vector<int> framedBytes;
    for (const PlacedRun& p : placed) {
        if (p.run.Framed()) {
            framedBytes.push_back(p.run.byte);
            for (char c : FramedByteLabel(static_cast<unsigned char>(p.run.byte))) {
                EXPECT_TRUE(labelFont.supportsCharacter(QLatin1Char(c))) << c;
            }
            continue;
        }
        for (QChar c : shown.mid(p.run.start, p.run.length)) {
            EXPECT_TRUE(rowFont.supportsCharacter(c)) << std::hex << static_cast<int>(c.unicode());
        }
    }
    EXPECT_EQ(framedBytes, (std::vector<int>{0x0D, 0x0A, 0x00, 0x1B, 0x85}));

    // A fixed pitch: each run starts where the one before ends, on whole character cells.
    const qreal cell = QFontMetricsF(option.font).horizontalAdvance(QLatin1Char('M'));
    qreal next = placed.front().left;
    for (const PlacedRun& p : placed) {
        SCOPED_TRACE(p.run.start);
        EXPECT_NEAR(p.left, next, 1e-6);
        if (!p.run.Framed()) {
            EXPECT_EQ(p.cells, p.run.length);
        }
        EXPECT_GE(p.cells, p.run.Framed() ? 2 : 1);
        next = p.left + p.cells * cell;
    }

    // Each frame is drawn in the text colour, inside the row and inside its cells, around a label.
    const QImage image = Paint(*delegate, index);
    const QRgb frame = FrameColour().rgba();
    ASSERT_NE(frame, kMarker);
    for (const PlacedRun& p : placed) {
        if (!p.run.Framed())
            continue;
        SCOPED_TRACE(p.run.byte);
        const QRect box = p.frame;
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(option.rect.contains(box));
        EXPECT_GE(box.left(), std::floor(p.left));
        EXPECT_LE(box.right(), std::ceil(p.left + p.cells * cell));
        int outline = 0;
        for (int x = box.left(); x <= box.right(); ++x) {
            outline += image.pixel(x, box.top()) == frame;
            outline += image.pixel(x, box.bottom()) == frame;
        }
        for (int y = box.top() + 1; y < box.bottom(); ++y) {
            outline += image.pixel(box.left(), y) == frame;
            outline += image.pixel(box.right(), y) == frame;
        }
        EXPECT_EQ(outline, 2 * box.width() + 2 * (box.height() - 2));
        const QRgb inside = image.pixel(box.left() + 1, box.top() + 1);  // beside the label
        int label = 0;
        for (int y = box.top() + 1; y < box.bottom(); ++y) {
            for (int x = box.left() + 1; x < box.right(); ++x) label += image.pixel(x, y) != inside;
        }
        EXPECT_GT(label, 0);
    }

    // Only the framed bytes have frames: a frame's sides are the only columns of text colour as
    // high as a frame.
    const auto firstFramed = std::find_if(placed.begin(), placed.end(),
                                          [](const PlacedRun& p) { return p.run.Framed(); });
    const int frameTop = firstFramed->frame.top();
    const int frameBottom = firstFramed->frame.bottom();
    int frameHigh = 0;
    for (int x = 0; x < kWidth; ++x) {
        bool high = true;
        for (int y = frameTop; y <= frameBottom && high; ++y) high = image.pixel(x, y) == frame;
        frameHigh += high;
    }
    EXPECT_EQ(frameHigh, 2 * static_cast<int>(framedBytes.size()));

    // Nothing is drawn above or below the row.
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (y >= option.rect.top() && y <= option.rect.bottom())
            continue;
        for (int x = 0; x < kWidth; ++x) outside += image.pixel(x, y) != kMarker;
    }
    EXPECT_EQ(outside, 0);
}

// A flood makes rows far wider than the list, and only their beginning is laid out: cut off at
// any width, a row shows exactly what the wide row shows there.
TEST_F(LogRowPaintTest, ARowWiderThanTheListShowsTheBeginningOfTheWholeRow) {
    std::string line;
    for (int i = 0; i < 200; ++i) line += "M1=OK*\r\n\x1b[" + std::to_string(i) + "m\x85 ";
    log.LogReceived(line);
    const QModelIndex index = log.index(0);
    const QImage whole = Paint(*delegate, index);
    const int full = option.rect.width();
    for (int width : {1, 7, 45, 46, 47, 121, 230}) {
        SCOPED_TRACE(width);
        option.rect.setWidth(width);
        const QImage cut = Paint(*delegate, index);
        option.rect.setWidth(full);
        const QRect shown(0, 0, width, cut.height());
        EXPECT_TRUE(cut.copy(shown) == whole.copy(shown));
        int outside = 0;  // and nothing to the right of the row
        for (int y = 0; y < cut.height(); ++y) {
            for (int x = width; x < kWidth; ++x) outside += cut.pixel(x, y) != kMarker;
        }
        EXPECT_EQ(outside, 0);
    }
    EXPECT_LT(delegate->Place(option, log.data(index).toString()).size(),
              SplitLogRow(log.data(index).toString()).size());
}

TEST_F(LogRowPaintTest, RowsWithoutControlBytesLookAsTheyDidWithTheDefaultDelegate) {
    const std::vector<std::string> lines = {"M1=100*", "M2?*", "caf\xe9 \xa0\xff\xc5 \xb5m"};
    QStyledItemDelegate plain;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        log.LogCommand(lines[i]);
        const QModelIndex index = log.index(static_cast<int>(i));
        const QImage expected = Paint(plain, index);
        const QImage drawn = Paint(*delegate, index);
        EXPECT_TRUE(drawn == expected);
        int ink = 0;  // the comparison means something only if the line was drawn at all
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < kWidth; ++x) ink += expected.pixel(x, y) != kMarker;
        }
        EXPECT_GT(ink, 0);
    }
}

}  // namespace
}  // namespace tarkelo
