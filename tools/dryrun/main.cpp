// tarkelo-dryrun: shows exactly what a job program will send, tick by tick.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/articles.h"
#include "record/production_record.h"
#include "tools/dryrun/options.h"
#include "tools/dryrun/port_run.h"
#include "tools/dryrun/virtual_run.h"

namespace {

// --article: the article's job and field texts from the record beside the settings file, into
// `options`; false with the reason on stderr.
bool LoadArticle(int argc, char** argv, tarkelo::dryrun::Options& options) {
    QCoreApplication application(argc, argv);  // the SQL driver is a plugin
    const tarkelo::Result<tarkelo::Article> article = tarkelo::ReadArticleOfRecord(
        tarkelo::RecordPathFor(options.settingsPath, false), options.article);
    if (!article) {
        std::cerr << "tarkelo-dryrun: " << article.error() << "\n";
        return false;
    }
    options.jobText = article->jobText;
    for (const auto& [key, text] : article->parameters) {
        for (const tarkelo::FieldInfo& info : tarkelo::kFields) {
            if (info.settingsKey == key)
                options.articleSets.emplace_back(info.field, text);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarkelo::dryrun;
    Options options;
    std::vector<ScenarioAction> actions;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        // As the window program answers them: the version first, then the help, nothing run.
        if (options.version || options.help) {
            std::cout << (options.version ? VersionText() : HelpText());
            return 0;
        }
        if (!options.scenarioPath.empty())
            actions = LoadScenario(options.scenarioPath);
    } catch (const std::exception& e) {
        std::cerr << "tarkelo-dryrun: " << e.what() << "\n" << UsageText();
        return 2;
    }
    if (!options.article.empty() && !LoadArticle(argc, argv, options))
        return 2;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const int status = options.portName.empty()
                           ? RunVirtual(options, std::move(actions), stdout)
                           : RunOnPort(argc, argv, options, std::move(actions), stdout);
    std::fflush(stdout);
    return status;
}
