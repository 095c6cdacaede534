/*
 * Runs the simulator through its launcher and reads from the trace file what passed over the line.
 * Each query reads the whole trace anew and keeps nothing between calls, so a test can repeat one
 * while the simulator is still writing. CommandsHeard works on trace text the caller already
 * holds.
 */
#include "simulator.h"

#include <QRegularExpression>
#include <QString>
#include <fstream>
#include <sstream>
#include <utility>

namespace tarkelo::testing {

Simulator::Simulator(std::string linkPath, QStringList options, std::string tracePath)
    : process_(std::move(linkPath), std::move(options), std::move(tracePath)) {}

::testing::AssertionResult Simulator::Start() {
    const std::string failure = process_.Start();
    if (!failure.empty()) {
        return ::testing::AssertionFailure() << failure;
    }
    return ::testing::AssertionSuccess();
}

std::string Simulator::Trace() const {
    std::ifstream file(process_.TracePath(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Simulator::TraceHas(const std::string& direction, const std::string& text) const {
    std::istringstream lines(Trace());
    std::string line;
    const std::string marker = " " + direction + " ";
    while (std::getline(lines, line)) {
        const auto at = line.find(marker);
        // The search starts behind the marker, so `text` cannot match the start of the line. It is
        // compared with the bytes as the trace writes them, escapes included.
        if (at != std::string::npos && line.find(text, at + marker.size()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t Simulator::HeardBytes() const {
    std::istringstream lines(Trace());
    std::string line;
    std::size_t total = 0;
    while (std::getline(lines, line)) {
        const auto at = line.find(" RX \"");
        if (at == std::string::npos) {
            continue;
        }
        // A shortened run ends in "... (<n> bytes)"; otherwise the quoted bytes, an escape
        // standing for one byte.
        const auto length = line.rfind(" (");
        if (line.size() > 7 && line.compare(line.size() - 7, 7, " bytes)") == 0 &&
            length != std::string::npos) {
            // For "... (300 bytes)" the number starts two characters after `length`, and stoul
            // stops at the space: 300.
            total += std::stoul(line.substr(length + 2));
            continue;
        }
        // Starts behind the five characters of the marker and stops before the closing quote. The
        // bytes a\x1b\r count as 3: an \x escape skips three further characters, another escape
        // one.
        for (std::size_t i = at + 5; i + 1 < line.size(); ++i) {
            if (line[i] == '\\') {
                i += line[i + 1] == 'x' ? 3 : 1;
            }
            ++total;
        }
    }
    return total;
}

QStringList CommandsHeard(const std::string& trace, std::size_t from) {
    QString bytes;
    static const QRegularExpression rx(QStringLiteral(R"re( RX "(.*)"$)re"));
    // `from` may equal the trace's length, which gives an empty list; beyond it substr throws.
    for (const QString& line : QString::fromStdString(trace.substr(from)).split('\n')) {
        const auto match = rx.match(line);
        if (match.hasMatch())
            bytes += match.captured(1).replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    }
    QStringList commands;
    // Splitting waits until the lines are joined, so a command heard in two pieces, "AB" and "C*",
    // comes out as "ABC*".
    for (const QString& frame : bytes.split('*', Qt::SkipEmptyParts)) {
        if (!frame.endsWith('?'))
            commands << frame + '*';
    }
    return commands;
}

}  // namespace tarkelo::testing
