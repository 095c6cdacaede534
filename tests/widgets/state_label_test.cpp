// The motor state labels draw their own text: they must look and size exactly as the window's
// other labels (a QLabel from the top left, plain text, as wide as its text) for every state, in
// the live and the greyed colours, after any sequence of changes and after a change of font. A
// narrower text is drawn at once and narrows the label a moment later.
#include "widgets/state_label.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "wait_for.h"
#include "widgets/form_fonts.h"
#include "widgets/label_caption.h"

namespace tarkelo::testing {
namespace {

// A box with a QLabel set up as the window sets up its labels, and a state label, side by side.
struct LabelPair {
    QWidget box;
    QLabel* reference = new QLabel(&box);
    StateLabel* state = new StateLabel(&box);

    LabelPair() {
        box.setFont(WindowFont(96));
        box.resize(300, 40);
        reference->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reference->setTextFormat(Qt::PlainText);
        reference->setGeometry(10, 5, 20, 13);
        state->setGeometry(10, 22, 20, 13);
        box.show();
    }
    void Show(const QString& text) {
        SetLabelCaption(*reference, text);
        state->SetText(text);
    }
    void Grey() {
        // As the window greys the labels while the port is closed.
        for (QWidget* label : {static_cast<QWidget*>(reference), static_cast<QWidget*>(state)}) {
            QPalette palette = box.palette();
            const QColor grey = palette.color(QPalette::Disabled, QPalette::WindowText);
            palette.setColor(QPalette::Active, QPalette::WindowText, grey);
            palette.setColor(QPalette::Inactive, QPalette::WindowText, grey);
            label->setPalette(palette);
        }
    }
    void ExpectAlike(const QString& text) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(state->Text(), text);
        // The text is drawn at once; a narrower one narrows the label a moment later.
        const QImage early = state->grab(QRect(QPoint(0, 0), reference->size())).toImage();
        EXPECT_EQ(early, reference->grab().toImage());
        EXPECT_GE(state->width(), reference->width());
        EXPECT_TRUE(WaitFor([&] { return state->size() == reference->size(); },
                            10 * StateLabel::kNarrowAfterMs));
        const QImage drawn = state->grab().toImage();
        const QImage expected = reference->grab().toImage();
        EXPECT_EQ(drawn, expected);
        // The text was drawn at all: some pixels are not the background's.
        const QRgb background = box.palette().color(QPalette::Window).rgb();
        int ink = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) ink += expected.pixel(x, y) != background;
        EXPECT_GT(ink, 0);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(state);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), text);
        EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    }
};

const char* const kStates[] = {"N/A", "TimeOut", "OK", "Busy", "Error"};

TEST(StateLabel, DrawsAndSizesEachStateAsTheWindowsLabels) {
    for (const bool greyed : {false, true}) {
        SCOPED_TRACE(greyed ? "greyed" : "live");
        LabelPair pair;
        if (greyed)
            pair.Grey();
        for (const char* state : kStates) {
            pair.Show(QString::fromLatin1(state));
            pair.ExpectAlike(QString::fromLatin1(state));
        }
    }
}

TEST(StateLabel, FollowsChangesBackAndForthAndAChangeOfFont) {
    LabelPair pair;
    for (const char* state : {"TimeOut", "OK", "Busy", "OK", "TimeOut", "Error", "OK"}) {
        pair.Show(QString::fromLatin1(state));
        pair.ExpectAlike(QString::fromLatin1(state));
    }
    QFont larger = WindowFont(144);
    pair.box.setFont(larger);
    pair.reference->resize(pair.reference->width(), 20);
    SetLabelCaption(*pair.reference, pair.reference->text());  // a QLabel re-measured
    pair.state->resize(pair.state->width(), 20);
    pair.ExpectAlike(QStringLiteral("OK"));
    pair.Show(QStringLiteral("TimeOut"));
    pair.ExpectAlike(QStringLiteral("TimeOut"));
}

}  // namespace
}  // namespace tarkelo::testing
