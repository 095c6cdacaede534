/*
 * Runs the simulator as a child process and reads back the trace file it writes. Start() hands
 * over the link path and the optional trace path as arguments, then waits until the link is echoed
 * on standard output. Trace() reads the file anew on each call, and TraceHas() and HeardBytes()
 * scan that text line by line, so a test can poll them while the simulator runs.
 */
#include "sim_process.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tarkelo::test {

SimProcess::SimProcess(std::string linkPath, QStringList options, std::string tracePath)
    : linkPath_(std::move(linkPath)),
      options_(std::move(options)),
      tracePath_(std::move(tracePath)) {
    // Only standard error is passed through to the test's own; standard output stays readable for
    // Start().
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimProcess::~SimProcess() {
    Stop();
}

bool SimProcess::Start() {
    QStringList arguments = options_;
    arguments << "--link" << QString::fromStdString(linkPath_);
    if (!tracePath_.empty()) {
        arguments << "--trace" << QString::fromStdString(tracePath_);
    }
    process_.start(QStringLiteral(TARKELO_SIM_PATH), arguments);
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    // readyRead may come with half a line, hence the loop. The 5 seconds apply to each wait, not
    // to the whole.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(5000)) {
            return false;
        }
    }
    const QByteArray line = process_.readLine().trimmed();
    return line.toStdString() == linkPath_;
}

bool SimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return true;
    }
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        // A forced kill returns false even when it works, because SIGTERM was not obeyed in time.
        process_.kill();
        process_.waitForFinished(5000);
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

std::string SimProcess::Trace() const {
    std::ifstream file(tracePath_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool SimProcess::TraceHas(const std::string& direction, const std::string& text) const {
    std::istringstream lines(Trace());
    std::string line;
    const std::string marker = " " + direction + " ";
    while (std::getline(lines, line)) {
        const auto at = line.find(marker);
        // The search starts behind the marker, so `text` cannot match a line's prefix.
        if (at != std::string::npos && line.find(text, at + marker.size()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t SimProcess::HeardBytes() const {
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
            total += std::stoul(line.substr(length + 2));
            continue;
        }
        // Starts behind the 5 characters of ` RX "` and stops before the closing quote. `\x0d`
        // skips 3 more characters and `\n` one, so each counts once: `a\x0d` gives 2.
        for (std::size_t i = at + 5; i + 1 < line.size(); ++i) {
            if (line[i] == '\\') {
                i += line[i + 1] == 'x' ? 3 : 1;
            }
            ++total;
        }
    }
    return total;
}

int CountFrames(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '*'));
}

}  // namespace tarkelo::test
