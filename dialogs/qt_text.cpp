#include "dialogs/qt_text.h"

#include <QFontInfo>
#include <QStringList>
#include <algorithm>

QString DisplayText(const std::string& text)
{
    QString s = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString QtFilter(const std::string& filter)
{
    // The string table pairs each description with its patterns:
    // "QUMO Files (*.qmr;*.qmb) | *.qmr;*.qmb; | All Files (*.*) | *.*; ||".
    // Qt takes the patterns of an entry from the text in its parentheses,
    // separated by blanks (a ";" would join them into one pattern that
    // matches no file), and separates the entries with ";;". So each entry
    // becomes its description's name with the patterns of its pair:
    // "QUMO Files (*.qmr *.qmb)", "*.*" written as Qt's "*".
    const QStringList parts = QString::fromStdString(filter).split(QStringLiteral(" | "));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open >= 0)
            name = name.left(open).trimmed();
        QStringList patterns;
        QString field = parts[i + 1];
        field.remove(QLatin1Char('|'));
        for (const QString& p : field.split(QLatin1Char(';'))) {
            const QString pattern = p.trimmed();
            if (pattern == QStringLiteral("*.*"))
                patterns << QStringLiteral("*");
            else if (!pattern.isEmpty())
                patterns << pattern;
        }
        if (!name.isEmpty() && !patterns.isEmpty())
            out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QFont FontFromLogFont(const LogFont& font, const QFont& base)
{
    QFont f = base;
    if (!font.faceName.empty())
        f.setFamily(QString::fromStdString(font.faceName));
    if (font.height != 0)
        f.setPixelSize(font.height < 0 ? -font.height : font.height);
    if (font.weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight / 100 * 100, 100, 900)));
    f.setItalic(font.italic != 0);
    f.setUnderline(font.underline != 0);
    f.setStrikeOut(font.strikeOut != 0);
    return f;
}

LogFont LogFontFromFont(const QFont& font)
{
    LogFont f;
    f.height = -QFontInfo(font).pixelSize();
    f.weight = font.bold() ? 700 : 400;
    f.italic = font.italic() ? 1 : 0;
    f.underline = font.underline() ? 1 : 0;
    f.strikeOut = font.strikeOut() ? 1 : 0;
    f.faceName = font.family().toStdString().substr(0, LogFont::kMaxFaceName);
    return f;
}
