// The Quick Guide's text as guide-pdf typesets it.
#pragma once

#include <QString>
#include <QTextDocument>

// Reads Markdown into the document. Raw HTML is not taken as markup: the
// guide writes names such as "<recording>.wap", which would otherwise start
// an HTML element that swallows the rest of the text.
inline void SetGuideMarkdown(QTextDocument& doc, const QString& markdown)
{
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                              QTextDocument::MarkdownNoHTML));
}
