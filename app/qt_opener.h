// The program's opener: each program runs in a QProcess, whose end arrives
// on the GUI thread through its finished signal, so the window goes on while
// the opener works and the ended program is reaped by Qt.
#pragma once

#include "document/desktop_opener.h"

class QtDesktopOpener final : public DesktopOpener {
public:
    void Start(const std::vector<std::string>& argv, Ended ended) override;
    // Programs started that have not ended yet.
    int Running() const { return m_running; }

private:
    int m_running = 0;
};
