// Opening a file or a web page for the person in the desktop's default
// application (xdg-open), and for text files in an editor where the desktop
// cannot. Every program is started with an argument vector (never through a
// shell, so no file name or address can change what runs) and waited for
// without blocking the window: the opener says how it ended once it has
// ended, so a failing opener is reported, the next viewer is tried, and no
// ended program is left unreaped. The program uses Qt's process object
// (app/qt_opener.*); tests put a recording stand-in or a stub program in its
// place.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How a program started for the person ended.
struct OpenerEnd {
    bool started = false;  // false: it could not be run at all
    int exitCode = -1;     // its exit status; -1 when it crashed
    // The last line of its error output (xdg-open ends with its verdict
    // after the programs it tried), or why it could not be run.
    std::string message;
    bool Opened() const { return started && exitCode == 0; }
};

class DesktopOpener {
public:
    using Ended = std::function<void(const OpenerEnd&)>;
    virtual ~DesktopOpener() = default;
    // Starts argv and returns; ended is called on the caller's thread once
    // the program has ended (at once when it could not be started).
    virtual void Start(const std::vector<std::string>& argv, Ended ended) = 0;
    // The desktop's opener program (tests name a stub).
    std::string program = "xdg-open";
};

// Opens target with the opener's program and, while each fails, with the
// fallbacks in turn (argument vectors that get target as their last
// argument). done is called once: with the end of the program that opened
// it, or when none did with the end of the last one that ran (started false
// when none could be started).
void OpenTarget(DesktopOpener& opener, const std::string& target,
                const std::vector<std::vector<std::string>>& fallbacks,
                const std::function<void(const OpenerEnd&)>& done);

// The person's editors from $VISUAL and $EDITOR, in that order, split at
// blanks into a program and its arguments ("xterm -e less"); no shell.
std::vector<std::vector<std::string>> EditorsFromEnvironment();

// What the message says after the target: that it could not be opened, and
// the program's own line (or its exit code when it said nothing).
std::string OpenFailureText(const OpenerEnd& end);

// The last non-empty line of a program's error output.
std::string LastErrorLine(const std::string& text);

// Starts each program with plat::RunProcess and waits for it: for a caller
// without an event loop (a document without the program's opener).
class WaitingOpener final : public DesktopOpener {
public:
    void Start(const std::vector<std::string>& argv, Ended ended) override;
};
