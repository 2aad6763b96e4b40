// View options: colour scheme, table font and toolbar button size.
#include "document/commands.h"
#include "document/deploy_doc.h"

// Fills two tables from one scheme: the colours as they are, and the same colours passed through
// ChartColor for the charts.
void CDeployDoc::ApplyColorScheme(int index)
{
    m_nColorScheme = index;
    const SchemeColors& table = SchemeTable(index);
    for (int i = 0; i < kSchemeColors; ++i) {
        m_clrScheme[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i)];
        m_clrSchemeChart[static_cast<std::size_t>(i)] = ChartColor(table[static_cast<std::size_t>(i)]);
    }
}

void CDeployDoc::OnColorScheme(UINT id)
{
    // An id other than blue, gray or black selects white.
    int index = id == cmd::kColorBlue ? kSchemeBlue
              : id == cmd::kColorGray ? kSchemeGray
              : id == cmd::kColorBlack ? kSchemeBlack
                                       : kSchemeWhite;
    // The tables must hold the new colours before the calls below refresh the views and redraw the
    // frame.
    ApplyColorScheme(index);
    if (m_bCheckRunning)
        Views().ApplyProbeColorScheme();
    else
        Views().ApplyGraphSettings(1);
    UpdateAllViews(0);
    Frame().RedrawAll();
}

void CDeployDoc::OnFormat()
{
    // The dialog works on a copy, so cancelling keeps the stored font.
    LogFont font = m_settings.tabFont;
    if (Dialogs().ChooseFont(font) != DialogResult::OK)
        return;
    m_settings.tabFont = font;
    Views().SetDataViewFont(font);
}

void CDeployDoc::OnLargeButtons()
{
    m_bLargeButtons = m_bLargeButtons ? 0 : 1;
    Frame().SetLargeButtons(m_bLargeButtons != 0);
}
