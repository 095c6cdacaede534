#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace tarkelo {

// Byte strings and the texts of the controls: Latin-1 both ways, so every byte survives.
QString BytesToText(std::string_view bytes);
std::string TextToBytes(const QString& text);

// The editor's whole text as a byte string, lines separated by CR LF; word wrap adds no breaks.
std::string EditorText(const QPlainTextEdit& editor);
// Makes the byte string the editor's whole text; CR LF, a lone CR and a lone LF all break lines.
void SetEditorText(QPlainTextEdit& editor, std::string_view text);

// The editor's lines as the editor shows them: a line wider than the editor becomes as many
// lines as word wrap shows, each with the characters of its row (a blank at which a row breaks
// stays at the end of that row). A final empty line after the last line break is dropped;
// other empty lines are kept.
std::vector<std::string> EditorLines(const QPlainTextEdit& editor);

}  // namespace tarkelo
