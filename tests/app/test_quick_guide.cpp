// The Quick Guide as guide-pdf reads it: everything the Markdown source says
// reaches the typeset document, names in angle brackets included.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>

#include "tools/docs/guide_document.h"

namespace {

// Converts through SetGuideMarkdown and then reads the document back, so both tests see the text
// after typesetting rather than the source.
QString PlainText(const QString& markdown)
{
    QTextDocument doc;
    SetGuideMarkdown(doc, markdown);
    return doc.toPlainText();
}

class QuickGuide : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A text document needs a GUI application for its fonts, but a process may hold only one,
        // so one made elsewhere is reused. The application keeps referring to argc and argv, which
        // is why they are static like the application itself.
        if (QGuiApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "quick_guide_test";
            static char* argv[] = {name, nullptr};
            static QGuiApplication app(argc, argv);
        }
    }
};

TEST_F(QuickGuide, AngleBracketsAreTextAndNothingAfterThemIsLost)
{
    // Each case puts words after the brackets, because a parser that takes them for HTML can
    // swallow the tag and the text behind it.
    struct Case {
        const char* markdown;
        std::vector<const char*> shown;
    } cases[] = {
        {"A recording gets the results in \"<recording>.wap\".\n\n## Next\n\nThe last words.",
         {"\"<recording>.wap\"", "Next", "The last words."}},
        {"* **Save** writes <name>.dep\n* and <b>this</b> stays\n\nEnd.", {"<name>.dep", "<b>this</b>", "End."}},
        {"<div>\nblock\n</div>\n\nAfter.", {"<div>", "After."}},
        {"Code `<x>` and <!-- note --> text.", {"<x>", "<!-- note -->", "text."}},
    };
    for (const Case& c : cases) {
        const QString text = PlainText(QString::fromUtf8(c.markdown));
        for (const char* shown : c.shown)
            EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << c.markdown << "\n-> " << text.toStdString();
    }
}

TEST_F(QuickGuide, TheShippedGuideKeepsEverySectionToItsLastLine)
{
    QFile file(QStringLiteral(QUMO_QUICK_GUIDE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << QUMO_QUICK_GUIDE;
    const QString source = QString::fromUtf8(file.readAll());
    const QString text = PlainText(source);
    QStringList headings;
    // Only second-level headings match: "### " has a third hash where the space is expected. The
    // three characters of the marker are cut off before comparing.
    for (const QString& line : source.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("## ")))
            headings << line.mid(3).trimmed();
    // Without this the loop below would pass on a guide in which no heading was found.
    ASSERT_GE(headings.size(), 2);
    for (const QString& heading : headings)
        EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
    // The last paragraph's last words, as the source has them.
    const QString last = source.trimmed().split(QLatin1Char('\n')).last().trimmed();
    // The source line is compared raw, so the guide's last line has to be plain words; emphasis
    // marks or a link there would fail the test.
    EXPECT_TRUE(text.trimmed().endsWith(last)) << last.toStdString() << "\n-> " << text.right(200).toStdString();
}

}  // namespace
