#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job/fields.h"

namespace tarkelo::dryrun {

struct Options {
    std::vector<std::pair<Field, std::string>> sets;  // --set FIELD=TEXT, in order
    std::optional<char> separator;                    // --separator C; the locale's otherwise
    long long ticks = 100000;                         // --ticks N
    bool controllerAnswers = true;                    // --controller ok|none
    std::string scenarioPath;                         // --scenario FILE
    bool noStart = false;                             // --no-start
    bool notesSkipped = false;                        // --notes, or Poznamky=1 in --settings
    std::string resumePath;                           // --resume FILE: a run journal
    std::string journalPath;                          // --journal FILE: keep one there
    std::string settingsPath;                         // --settings FILE
    std::string portName;                             // --port NAME: run in real time on that port
    std::optional<int> intervalMs;                    // --interval MS: the tick period
    int baud = 0;  // --baud N: the line's rate in virtual time; 0: bytes take no time on it
    std::string jobFile;
    // --article NUMBER instead of JOBFILE: the article's job and field texts, from the production
    // record beside the --settings file (jobText, articleSets), as if the window loaded it.
    std::string article;
    std::optional<std::string> jobText;                      // the article's job
    std::vector<std::pair<Field, std::string>> articleSets;  // before the --set ones
    bool help = false;     // -h, --help: print HelpText() and do nothing else
    bool version = false;  // -v, --version: print VersionText() and do nothing else
};

// Parses the command line. Throws std::invalid_argument with a message for bad usage. With help
// or version asked for, JOBFILE may be left out; with --article (which needs --settings) it is.
Options ParseOptions(const std::vector<std::string>& args);

// The command's form, after a message about bad usage.
std::string UsageText();
// The command's form, what it does and every option with a line describing it (--help).
std::string HelpText();
// "tarkelo-dryrun" and the program's version (--version).
std::string VersionText();

}  // namespace tarkelo::dryrun
