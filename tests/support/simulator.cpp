#include "simulator.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace tarkelo::testing {

Simulator::Simulator(std::string linkPath, QStringList options, std::string tracePath)
    : linkPath_(std::move(linkPath)),
      options_(std::move(options)),
      tracePath_(std::move(tracePath)) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

Simulator::~Simulator() {
    Stop();
}

::testing::AssertionResult Simulator::Start() {
    QStringList arguments = options_;
    arguments << "--link" << QString::fromStdString(linkPath_);
    if (!tracePath_.empty()) {
        arguments << "--trace" << QString::fromStdString(tracePath_);
    }
    process_.start(QStringLiteral(TARKELO_SIM_PATH), arguments);
    if (!process_.waitForStarted(5000)) {
        return ::testing::AssertionFailure()
               << "tarkelo-sim did not start: " << process_.errorString().toStdString();
    }
    // The simulator prints the link's path once the pseudo-terminal is ready.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(5000)) {
            return ::testing::AssertionFailure() << "tarkelo-sim made no link " << linkPath_;
        }
    }
    const std::string line = process_.readLine().trimmed().toStdString();
    if (line != linkPath_) {
        return ::testing::AssertionFailure()
               << "tarkelo-sim printed \"" << line << "\" for the link " << linkPath_;
    }
    return ::testing::AssertionSuccess();
}

bool Simulator::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return true;
    }
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

std::string Simulator::Trace() const {
    std::ifstream file(tracePath_, std::ios::binary);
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
            total += std::stoul(line.substr(length + 2));
            continue;
        }
        for (std::size_t i = at + 5; i + 1 < line.size(); ++i) {
            if (line[i] == '\\') {
                i += line[i + 1] == 'x' ? 3 : 1;
            }
            ++total;
        }
    }
    return total;
}

}  // namespace tarkelo::testing
