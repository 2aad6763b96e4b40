// guide-pdf IN.md OUT.pdf: typesets a Markdown text as an A4 PDF (the Quick
// Guide the program's Help menu opens). Runs without a screen.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

#include "tools/docs/guide_document.h"

// Exits with 2 on a wrong argument count, and with 1 when the input cannot be opened or the output
// does not exist afterwards.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: guide-pdf IN.md OUT.pdf\n");
        return 2;
    }
    // The platform plugin is chosen while QGuiApplication is constructed, so this has to come
    // first. Set later, it would have no effect, and a machine without a display could not start
    // the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "guide-pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    SetGuideMarkdown(doc, QString::fromUtf8(in.readAll()));
    QFont font = doc.defaultFont();
    font.setPointSize(10);
    doc.setDefaultFont(font);

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Qumo Quick Guide"));
    pdf.setCreator(QStringLiteral("Qumo"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // On A4, 210 by 297 mm, these margins leave a paintable area of 170 by 257 mm.
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    doc.print(&pdf);
    // print() returns no status, so the outcome is judged by whether the output file exists.
    if (!QFile::exists(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "guide-pdf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
