// The program's file filters in Qt's file dialog: every filter of the string
// table, turned into Qt's form, lists exactly the files its patterns name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>

#include <set>
#include <string>
#include <vector>

#include "dialogs/qt_text.h"
#include "support/gui_app.h"
#include "support/temp_dir.h"

namespace
{

// Every text of the string table that has the program's filter form:
// "Description (patterns) | patterns; | ... ||".
std::vector<std::string> ProgramFilters()
{
    static const char* const kTexts[] = {
#define QUMO_STRING(name, id, text) text,
#include "resources/strings/strings_all.inc"
#undef QUMO_STRING
    };
    std::vector<std::string> filters;
    for (const char* t : kTexts) {
        const std::string text = t;
        if (text.size() > 2 && text.compare(text.size() - 2, 2, "||") == 0 && text.find(" | ") != std::string::npos)
            filters.push_back(text);
    }
    return filters;
}

// The file names a pattern field ("*.qmr;*.qmb;") accepts among names;
// "*.*" accepts every file.
std::set<std::string> Accepted(const std::string& field, const std::vector<std::string>& names)
{
    std::set<std::string> out;
    std::size_t start = 0;
    while (start < field.size()) {
        std::size_t end = field.find(';', start);
        if (end == std::string::npos)
            end = field.size();
        const std::string pattern = field.substr(start, end - start);
        start = end + 1;
        for (const std::string& n : names) {
            if (pattern == "*.*")
                out.insert(n);
            else if (pattern.rfind("*.", 0) == 0 && n.size() > pattern.size() - 1 &&
                     n.compare(n.size() - (pattern.size() - 1), pattern.size() - 1, pattern, 1) == 0)
                out.insert(n);
        }
    }
    return out;
}

// The files the dialog's listing shows under the chosen entry; waits until
// the listing holds what is expected (it is read by a worker) or a generous
// bound passes.
std::set<std::string> Listed(QFileDialog& dlg, const QString& folder, const std::set<std::string>& expected)
{
    auto* model = dlg.findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
    if (model == nullptr)
        return {};
    std::set<std::string> shown;
    QDeadlineTimer deadline(20000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        shown.clear();
        const QModelIndex root = model->index(folder);
        for (int r = 0; r < model->rowCount(root); ++r)
            shown.insert(model->fileName(model->index(r, 0, root)).toStdString());
    } while (shown != expected && !deadline.hasExpired());
    return shown;
}

TEST(QtFileFilters, EveryProgramFilterListsTheFilesItsPatternsName)
{
    testsupport::GuiApp();
    const std::vector<std::string> filters = ProgramFilters();
    // The data files, deployment files, logs, binaries and command files.
    ASSERT_GE(filters.size(), 6u);

    testsupport::TempDir dir;
    const std::vector<std::string> names = {"a.qmr", "b.qmb", "c.qhr", "d.vmc", "e.prf", "f.dat", "g.dep",
                                            "h.log", "i.bin", "j.xqc", "k.txt", "l.csv"};
    for (const std::string& n : names)
        dir.Write(n, "x");
    const QString folder = QString::fromStdString(dir.Path().string());

    for (const std::string& filter : filters) {
        SCOPED_TRACE(filter);
        const QStringList entries = QtFilter(filter).split(QStringLiteral(";;"));
        // The program's entries: description, patterns, description, ...
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t bar = filter.find(" | ", start);
            fields.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 3;
        }
        ASSERT_EQ(static_cast<std::size_t>(entries.size()), fields.size() / 2);

        QFileDialog dlg(nullptr, QString(), folder, QtFilter(filter));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        for (qsizetype e = 0; e < entries.size(); ++e) {
            SCOPED_TRACE(entries[e].toStdString());
            // The entry keeps its description's name.
            const std::string description = fields[static_cast<std::size_t>(2 * e)];
            EXPECT_TRUE(entries[e].startsWith(QString::fromStdString(description.substr(0, description.find(" (")))));
            dlg.selectNameFilter(entries[e]);
            const std::set<std::string> expected = Accepted(fields[static_cast<std::size_t>(2 * e + 1)], names);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Listed(dlg, folder, expected), expected);
        }
    }
}

// An entry keeps its name and takes the patterns of its pair, blank-separated.
TEST(QtFileFilters, QtFormOfAnEntry)
{
    EXPECT_EQ(QtFilter("QUMO Files (*.qmr;*.qmb) | *.qmr;*.qmb; | All Files (*.*) | *.*; ||"),
              QStringLiteral("QUMO Files (*.qmr *.qmb);;All Files (*)"));
}

}  // namespace
