#pragma once

#include <QChar>
#include <QStringView>
#include <string_view>
#include <vector>

namespace tarkelo {

// The log draws some bytes as a small framed label instead of a character: the control bytes
// (below 32, and DEL), whose Unicode pictures no installed font has, and the C1 bytes 0x80-0x9F,
// which have no glyph in Latin-1 either.

// A framed byte's label: its ASCII control name ("NUL", "CR", "LF", "ESC", "TAB", "DEL") or, for a
// C1 byte, its two hex digits ("85"). Empty for a byte drawn as its Latin-1 character.
std::string_view FramedByteLabel(unsigned char byte);

// The byte a character of VisibleLineText stands for when that byte is framed, or -1 when the
// character is drawn as it is.
int FramedByteOf(QChar shown);

// A piece of a log row: plain text, or one framed byte.
struct LogRun {
    qsizetype start = 0;   // the run's first character in the row's text
    qsizetype length = 0;  // in characters; a framed byte is one
    int byte = -1;         // the framed byte, or -1 for text

    bool Framed() const { return byte >= 0; }
    bool operator==(const LogRun&) const = default;
};

// Splits a row's text, as VisibleLineText makes it (one character per byte), into the text between
// framed bytes and each framed byte on its own, in order. The text holds every byte one to one, so
// the view needs nothing from the model but DisplayRole.
std::vector<LogRun> SplitLogRow(QStringView shown);

}  // namespace tarkelo
