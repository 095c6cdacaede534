/*
 * Turns the command-line arguments into an Options value and builds the usage, help and version
 * texts. The arguments are read once from left to right, an option with a value taking the
 * argument after it, and the rules that tie options to each other are checked only after that
 * pass, so their order on the command line does not matter. Bad usage leaves as
 * std::invalid_argument, whose message main prints before UsageText() and exit status 2. No file
 * is opened here: paths are only stored.
 */
#include "tools/dryrun/options.h"

#include <charconv>
#include <stdexcept>

#include "core/version.h"
#include "run/tick_period.h"
#include "tools/dryrun/field_names.h"

namespace tarkelo::dryrun {

namespace {

// std::from_chars skips no blanks and takes no leading plus sign, and it stops at the first
// character that is not a digit. Comparing its end pointer with the end of the text is what
// refuses "12x", where it would otherwise hand back 12. A number too large for long long comes
// back as an error code, and the test for less than 1 refuses "0" and "-5".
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

// The synopsis, its lines lined up after "usage: " or "Usage: ".
constexpr const char* kSynopsis =
    "tarkelo-dryrun [--set FIELD=TEXT]... [--separator C] [--ticks N]\n"
    "                      [--controller ok|none] [--scenario FILE] [--no-start]\n"
    "                      [--journal FILE] [--resume FILE] [--notes]\n"
    "                      [--settings FILE] [--baud N] [--port NAME [--interval MS]]\n"
    "                      JOBFILE | --settings FILE --article NUMBER\n";

}  // namespace

std::string UsageText() {
    return std::string("usage: ") + kSynopsis;
}

// The default interval and the field names are put in from the tick period constant and
// SettableFieldNames(), so this text follows them when they change. An option added to
// ParseOptions has to be added here and to kSynopsis by hand.
std::string HelpText() {
    return std::string("Usage: ") + kSynopsis +
           "\n"
           "Runs the job program JOBFILE through the same parameter, protocol and sequencer\n"
           "code as tarkelo, in virtual time against a simulated motor controller, and prints\n"
           "every frame written: the tick, a tab and the frame. The set-up is the window's at\n"
           "start-up, then \"Start\" is pressed. Exit status: 0 finished, 3 stopped by the tick\n"
           "limit, 2 bad usage or an unreadable JOBFILE.\n"
           "\n"
           "Options:\n"
           "  --set FIELD=TEXT      set a field to TEXT (taken literally) first; may be repeated\n"
           "  --separator C         the decimal separator (default: the user's locale)\n"
           "  --ticks N             stop after N ticks (default 100000)\n"
           "  --controller ok|none  answer each poll at the next tick (ok, the default) or never\n"
           "  --scenario FILE       actions at given ticks, one a line: TICK ACTION [ARG]\n"
           "  --no-start            leave \"Start\" unpressed after the set-up\n"
           "  --journal FILE        keep the run journal in FILE, as the window keeps\n"
           "                        Setup.ini.beh beside its settings\n"
           "  --resume FILE         continue the interrupted run that the run journal FILE\n"
           "                        holds (Setup.ini.beh), held until \"Pauza\", instead of\n"
           "                        pressing \"Start\"\n"
           "  --settings FILE       read the fields, the tick interval and whether notes are\n"
           "                        sent ([Program] Poznamky) from a Setup.ini\n"
           "  --notes               pass over lines starting with ';' without sending them,\n"
           "                        as Poznamky=1 does\n"
           "  --article NUMBER      run the article NUMBER of the production record beside\n"
           "                        --settings (Vyroba.sqlite) instead of JOBFILE: its job,\n"
           "                        then its field texts over the settings file's\n"
           "  --baud N              bytes take their time on a line of N baud: a poll's\n"
           "                        answer is read only once both are through (virtual run)\n"
           "  --port NAME           run in real time against the serial port NAME\n"
           "  --interval MS         the tick period with --port "
           "(default " +
           std::to_string(tick_period::kDefaultMs) +
           ", or the settings file's)\n"
           "  -h, --help            show this text\n"
           "  -v, --version         show the version\n"
           "\n"
           "FIELD is one of " +
           SettableFieldNames() + ".\n";
}

std::string VersionText() {
    return std::string("tarkelo-dryrun ") + kVersion + "\n";
}

// A single-value option given twice keeps its last value, while each --set adds an entry. Help and
// version do not end the parsing, so bad usage elsewhere on the line is still reported instead of
// the help.
Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveJob = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Fetches the current option's value and moves the index onto it, so the loop does not
        // read it again as an option. The value is taken whatever it looks like, even with a
        // leading dash. The name in the message stays that of the option, because arg is bound to
        // its element and does not follow the index.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--set") {
            const std::string& assignment = value();
            const std::size_t equals = assignment.find('=');
            // Without an equals sign, find gives npos and substr hands over the whole argument;
            // the lookup then does no harm, and the next test refuses the argument even if it is a
            // field's name.
            const auto field = SettableField(assignment.substr(0, equals));
            if (equals == std::string::npos || !field) {
                throw std::invalid_argument("--set takes FIELD=TEXT with FIELD one of " +
                                            SettableFieldNames());
            }
            // Only the first equals sign divides: for a field F, "F=a=b" sets the text "a=b" and
            // "F=" sets an empty text.
            options.sets.emplace_back(*field, assignment.substr(equals + 1));
        } else if (arg == "--separator") {
            const std::string& separator = value();
            // The size counts bytes, so a character that takes two bytes in UTF-8 is refused.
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
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version" || arg == "-v") {
            options.version = true;
        } else if (arg == "--no-start") {
            options.noStart = true;
        } else if (arg == "--notes") {
            options.notesSkipped = true;
        } else if (arg == "--journal") {
            options.journalPath = value();
        } else if (arg == "--resume") {
            options.resumePath = value();
        } else if (arg == "--settings") {
            options.settingsPath = value();
        } else if (arg == "--article") {
            options.article = value();
            // An empty number is refused here because an empty article means, in the checks below
            // and in main, that the option was not given.
            if (options.article.empty())
                throw std::invalid_argument("--article needs an article number");
        } else if (arg == "--port") {
            options.portName = value();
        } else if (arg == "--interval") {
            const long long interval = PositiveNumber(arg, value());
            // The limit is tested while the value is still a long long, so the narrowing to int
            // below cannot change it.
            if (interval > 1000000)
                throw std::invalid_argument("--interval is too long");
            options.intervalMs = static_cast<int>(interval);
        } else if (arg == "--baud") {
            const long long baud = PositiveNumber(arg, value());
            if (baud > 100000000)
                throw std::invalid_argument("--baud is too high");
            options.baud = static_cast<int>(baud);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A lone "-" and an empty argument are not taken for options; they fall through to the
            // job file branch.
            throw std::invalid_argument("unknown option " + arg);
        } else if (!haveJob) {
            options.jobFile = arg;
            // A flag of its own, since an empty jobFile could not tell a missing argument from an
            // empty one.
            haveJob = true;
        } else {
            throw std::invalid_argument("only one JOBFILE may be given");
        }
    }
    // PositiveNumber never returns 0, so a baud other than 0 means that --baud was given.
    if (options.baud != 0 && !options.portName.empty())
        throw std::invalid_argument("--baud is for the virtual run; a --port has its own rate");
    if (!options.article.empty()) {
        if (haveJob)
            throw std::invalid_argument("--article runs the article's job: no JOBFILE with it");
        if (options.settingsPath.empty())
            throw std::invalid_argument("--article needs --settings, beside which the record is");
        // The article stands in for the job file, so the check for a missing JOBFILE below lets it
        // pass; main reads the job text later.
        haveJob = true;
    }
    if (!haveJob && !options.help && !options.version)
        throw std::invalid_argument("JOBFILE is missing");
    return options;
}

}  // namespace tarkelo::dryrun
