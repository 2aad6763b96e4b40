/*
 * Opening a target is a chain of attempts: the desktop's opener first, then the fallbacks, each
 * started only from the end callback of the one before. One shared record carries the viewers, the
 * target and the best failure so far from callback to callback, and the chain stops at the first
 * exit with code 0. The opener is held by plain pointer, so it must outlive the whole chain.
 */
#include "document/desktop_opener.h"

#include <memory>
#include <sstream>

#include "platform/format.h"
#include "platform/process.h"
#include "platform/string_table.h"

namespace {

struct Attempt {
    DesktopOpener* opener;
    std::string target;
    std::vector<std::vector<std::string>> viewers;
    std::function<void(const OpenerEnd&)> done;
    OpenerEnd lastStarted;
};

void TryViewer(const std::shared_ptr<Attempt>& attempt, std::size_t index)
{
    if (index == attempt->viewers.size()) {
        attempt->done(attempt->lastStarted);
        return;
    }
    std::vector<std::string> argv = attempt->viewers[index];
    argv.push_back(attempt->target);
    const std::string program = argv.front();
    // With an opener that waits inside Start, this callback runs before Start returns and the
    // attempts nest; otherwise the shared record keeps the state alive until it runs.
    attempt->opener->Start(argv, [attempt, index, program](const OpenerEnd& end) {
        if (end.Opened()) {
            attempt->done(end);
            return;
        }
        // A viewer that could not be run leaves the record alone, so an earlier real failure
        // survives: if the first exits with 3 and the second is not installed, done gets the 3.
        if (end.started) {
            attempt->lastStarted = end;
            if (attempt->lastStarted.message.empty())
                attempt->lastStarted.message =
                    end.exitCode < 0
                        ? plat::Format(plat::LoadString(IDS_OTHER_OPENER_CRASHED).c_str(), program.c_str())
                        : plat::Format(plat::LoadString(IDS_OTHER_OPENER_EXIT).c_str(), program.c_str(),
                                       end.exitCode);
        }
        TryViewer(attempt, index + 1);
    });
}

}  // namespace

void OpenTarget(DesktopOpener& opener, const std::string& target,
                const std::vector<std::vector<std::string>>& fallbacks,
                const std::function<void(const OpenerEnd&)>& done)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->opener = &opener;
    // "--" is not understood by xdg-open, so a target that looks like an
    // option is made a path of the current folder instead.
    attempt->target = !target.empty() && target[0] == '-' ? "./" + target : target;
    attempt->viewers.push_back({opener.program});
    attempt->viewers.insert(attempt->viewers.end(), fallbacks.begin(), fallbacks.end());
    attempt->done = done;
    TryViewer(attempt, 0);
}

std::vector<std::vector<std::string>> EditorsFromEnvironment()
{
    std::vector<std::vector<std::string>> editors;
    for (const char* name : {"VISUAL", "EDITOR"})
        if (const char* v = std::getenv(name); v != nullptr) {
            std::vector<std::string> argv;
            std::istringstream words(v);
            for (std::string word; words >> word;)
                argv.push_back(word);
            // A variable that is set but blank gives no words and is skipped, as TryViewer takes
            // the program from the front of the vector. The same editor in both variables is
            // listed twice.
            if (!argv.empty())
                editors.push_back(argv);
        }
    return editors;
}

std::string OpenFailureText(const OpenerEnd& end)
{
    return plat::LoadString(IDS_OTHER_OPEN_FAILED) + end.message;
}

std::string LastErrorLine(const std::string& text)
{
    std::istringstream lines(text);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        // Trimming comes before the empty test, so "no app\r\n \r\n" yields "no app".
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            last = line;
    }
    return last;
}

void WaitingOpener::Start(const std::vector<std::string>& argv, Ended ended)
{
    const plat::ProcessResult result = plat::RunProcess(argv);
    OpenerEnd end;
    end.started = result.started;
    end.exitCode = result.exitCode;
    end.message = result.started ? LastErrorLine(result.err) : result.error;
    ended(end);
}
