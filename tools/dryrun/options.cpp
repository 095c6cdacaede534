#include "tools/dryrun/options.h"

#include <charconv>
#include <stdexcept>

#include "tools/dryrun/field_names.h"

namespace tarkelo::dryrun {

const char* const kUsage =
    "usage: tarkelo-dryrun [--set FIELD=TEXT]... [--separator C] [--ticks N]\n"
    "                      [--controller ok|none] [--scenario FILE] [--no-start]\n"
    "                      [--settings FILE] [--port NAME [--interval MS]] JOBFILE\n";

namespace {

long long PositiveNumber(const std::string& option, const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < 1) {
        throw std::invalid_argument(option + " needs a positive whole number, not \"" + text +
                                    "\"");
    }
    return value;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveJob = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--set") {
            const std::string& assignment = value();
            const std::size_t equals = assignment.find('=');
            const auto field = SettableField(assignment.substr(0, equals));
            if (equals == std::string::npos || !field) {
                throw std::invalid_argument(
                    "--set takes FIELD=TEXT with FIELD one of Edit2 Edita "
                    "Editb Edit4 Edit6 Edite Editf");
            }
            options.sets.emplace_back(*field, assignment.substr(equals + 1));
        } else if (arg == "--separator") {
            const std::string& separator = value();
            if (separator.size() != 1)
                throw std::invalid_argument("--separator takes one character");
            options.separator = separator[0];
        } else if (arg == "--ticks") {
            options.ticks = PositiveNumber(arg, value());
        } else if (arg == "--controller") {
            const std::string& mode = value();
            if (mode != "ok" && mode != "none") {
                throw std::invalid_argument("--controller takes ok or none");
            }
            options.controllerAnswers = mode == "ok";
        } else if (arg == "--scenario") {
            options.scenarioPath = value();
        } else if (arg == "--no-start") {
            options.noStart = true;
        } else if (arg == "--settings") {
            options.settingsPath = value();
        } else if (arg == "--port") {
            options.portName = value();
        } else if (arg == "--interval") {
            const long long interval = PositiveNumber(arg, value());
            if (interval > 1000000)
                throw std::invalid_argument("--interval is too long");
            options.intervalMs = static_cast<int>(interval);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            throw std::invalid_argument("unknown option " + arg);
        } else if (!haveJob) {
            options.jobFile = arg;
            haveJob = true;
        } else {
            throw std::invalid_argument("only one JOBFILE may be given");
        }
    }
    if (!haveJob)
        throw std::invalid_argument("JOBFILE is missing");
    return options;
}

}  // namespace tarkelo::dryrun
