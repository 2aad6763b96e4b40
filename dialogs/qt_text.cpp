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
    QStringList parts = QString::fromStdString(filter).split(QStringLiteral(" | "));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        description.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
        if (!description.isEmpty())
            out << description;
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
