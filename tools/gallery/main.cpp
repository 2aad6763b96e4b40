// gallery <out-folder>: builds every window, view and dialog from fixtures
// and writes one PNG each plus index.html into the folder. Runs without a
// screen (the offscreen platform unless QT_QPA_PLATFORM says otherwise).
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gallery.h"
#include "platform/write_signals.h"

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: gallery <out-folder>\n");
        return 2;
    }
    // A picture or index that cannot be written (a FIFO whose reader quits)
    // counts as failed; the gallery goes on with the others.
    plat::IgnoreWriteSignals();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string err;
    const int failed = gallery::WriteGallery(argv[1], err);
    std::fputs(err.c_str(), stderr);
    std::printf("%zu pictures in %s, %d failed\n", gallery::Entries().size(), argv[1], failed);
    return failed == 0 ? 0 : 1;
}
