/*
 * Collects widget builders that register themselves during static initialisation, then builds,
 * shows and grabs each one into a PNG and lists them all in an HTML page. Every GALLERY_ENTRY
 * defines a Registrar whose constructor appends to one shared list, and WriteGallery walks a
 * sorted copy of that list. A QApplication must exist before WriteGallery runs, because the
 * builders create widgets. An entry that fails with a standard exception, a null widget or an
 * unsaved picture is noted in err and in the page, and the run goes on.
 */
#include "gallery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTextStream>

#include <algorithm>
#include <exception>

namespace gallery {

// The list is a function-local static, constructed on first use. Registrars in other source files
// can therefore append to it whatever order the files are initialised in; a plain global might not
// exist yet.
static std::vector<Entry>& Registry()
{
    static std::vector<Entry> entries;
    return entries;
}

Registrar::Registrar(const char* name, const char* title, Builder build)
{
    Registry().push_back({name, title, std::move(build)});
}

std::vector<Entry> Entries()
{
    // Sorting is done on a copy, so the registry keeps its registration order, which depends on
    // the order the source files are initialised in.
    std::vector<Entry> all = Registry();
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return all;
}

static QString Html(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

int WriteGallery(const std::string& folder, std::string& err)
{
    QDir dir(QString::fromStdString(folder));
    // The path "." makes the folder itself, with any missing parents, and succeeds when it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        err += "cannot create the folder " + folder + "\n";
        return 1;
    }
    int failed = 0;
    QString rows;
    for (const Entry& e : Entries()) {
        QString problem;
        try {
            std::unique_ptr<QWidget> w = e.build();
            if (!w) {
                problem = QStringLiteral("no widget");
            } else {
                w->show();
                // Lets the events queued by show() run, so that layout and first painting are done
                // before the grab.
                QApplication::processEvents();
                const QPixmap picture = w->grab();
                if (picture.isNull() || !picture.save(dir.filePath(QString::fromStdString(e.name) + ".png")))
                    problem = QStringLiteral("the picture could not be written");
                w->hide();
            }
        } catch (const std::exception& ex) {
            problem = QString::fromUtf8(ex.what());
        }
        if (!problem.isEmpty()) {
            ++failed;
            err += e.name + ": " + problem.toStdString() + "\n";
            rows += QStringLiteral("<h2>%1</h2><p class=\"fail\">%2</p>\n").arg(Html(e.title), problem.toHtmlEscaped());
        } else {
            // The two-argument arg() fills all places in one pass, so a "%2" inside a title stays
            // plain text.
            rows += QStringLiteral("<h2>%1</h2><p><img src=\"%2.png\" alt=\"%1\"></p>\n")
                        .arg(Html(e.title), Html(e.name));
        }
    }
    QFile index(dir.filePath(QStringLiteral("index.html")));
    // A missing index counts as one more failure: with 2 failed entries the result is 3.
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        err += "cannot write index.html\n";
        return failed + 1;
    }
    QTextStream out(&index);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Qumo window gallery</title>\n"
           "<style>body{font-family:sans-serif} img{border:1px solid #888} .fail{color:#b00}</style>"
           "</head><body>\n<h1>Qumo window gallery</h1>\n"
        << rows << "</body></html>\n";
    return failed;
}

}  // namespace gallery
