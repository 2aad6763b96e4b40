/*
 * Keeps a dialog's controls in proportion while the dialog is resized. AddControl records where a
 * control stands and which share of the size change each edge takes; InitialLayout fixes the
 * reference size, the limits and the grip. Every later Layout adds only the change since the
 * previous one to the stored edges, then makes the current size the new reference, so rectangles
 * and reference size must advance together.
 */
#include "dialogs/resize_dialog.h"

#include <QPointer>
#include <QSizeGrip>
#include <QWidget>

// The edges stay fractional between layouts, so rounding does not build up. A left edge at 10 with
// anchor 0.5 goes to 11.5 when the width grows by 3, and to exactly 12 when it grows by 1 more.
struct CResize::ResizeItem {
    int id = 0;
    QPointer<QWidget> pWnd;
    float anchors[4] = {0, 0, 0, 0};
    float rect[4] = {0, 0, 0, 0};
};

CResize::CResize(QWidget* parent) : m_pParent(parent) {}

CResize::~CResize() = default;

CResize::ResizeItem* CResize::Find(int id) const
{
    for (const auto& item : m_arrItems)
        if (item->id == id)
            return item.get();
    return nullptr;
}

void CResize::AddControl(int id, float left, float top, float right, float bottom)
{
    if (ResizeItem* item = Find(id)) {
        item->anchors[0] += left;
        item->anchors[1] += top;
        item->anchors[2] += right;
        item->anchors[3] += bottom;
        return;
    }
    auto item = std::make_unique<ResizeItem>();
    item->id = id;
    item->pWnd = FindControl(m_pParent, id);
    item->anchors[0] = left;
    item->anchors[1] = top;
    item->anchors[2] = right;
    item->anchors[3] = bottom;
    // A control that is not found still keeps its entry, with an all-zero rectangle; Layout
    // updates that rectangle but has no widget to move.
    if (item->pWnd) {
        // Controls are children of the dialog (group boxes are their
        // siblings), so their geometry is in the dialog's client coordinates.
        const QRect r = item->pWnd->geometry();
        item->rect[0] = static_cast<float>(r.left());
        item->rect[1] = static_cast<float>(r.top());
        // The right edge is left plus width, not QRect::right(), which is one less; Layout gets
        // the width back as r[2] - r[0]. Left 10 and width 80 store 90.
        item->rect[2] = static_cast<float>(r.left() + r.width());
        item->rect[3] = static_cast<float>(r.top() + r.height());
    }
    m_arrItems.push_back(std::move(item));
}

void CResize::InitialLayout()
{
    m_rcWindow = m_pParent->size();
    // Set before ApplyLimits, because MaximumSize honours the fixed-size bits only once this is
    // true.
    m_bLaidOut = true;
    if (!(m_nFlags & NoMinSize))
        m_sizeMin = m_rcWindow;
    if (!(m_nFlags & NoGrip)) {
        auto* grip = new QSizeGrip(m_pParent);
        grip->setObjectName(ControlName(GripId));
        grip->resize(16, 16);
        grip->move(m_rcWindow.width() - 16, m_rcWindow.height() - 16);
        grip->raise();
        grip->show();
        // All four anchors are 1, so the grip follows the corner and keeps its size. It is placed
        // first, since AddControl records its geometry at this moment.
        AddControl(GripId, 1, 1, 1, 1);
    }
    ApplyLimits();
}

QSize CResize::MinimumSize() const
{
    return QSize(m_sizeMin.width(), m_sizeMin.height());
}

QSize CResize::MaximumSize() const
{
    QSize max(m_sizeMax.width() ? m_sizeMax.width() : QWIDGETSIZE_MAX,
              m_sizeMax.height() ? m_sizeMax.height() : QWIDGETSIZE_MAX);
    // An explicit maximum wins over the fixed bit. Without one, a dialog that opened 400 wide is
    // capped at 400.
    if (m_bLaidOut && (m_nFlags & FixedWidth) && !m_sizeMax.width())
        max.setWidth(m_rcWindow.width());
    if (m_bLaidOut && (m_nFlags & FixedHeight) && !m_sizeMax.height())
        max.setHeight(m_rcWindow.height());
    return max;
}

void CResize::ApplyLimits()
{
    m_pParent->setMinimumSize(MinimumSize());
    m_pParent->setMaximumSize(MaximumSize());
}

void CResize::Layout()
{
    // Resize events can arrive before InitialLayout, when there is no reference size to measure
    // from.
    if (m_arrItems.empty() || !m_bLaidOut)
        return;
    const QSize now = m_pParent->size();
    const float dx = static_cast<float>(now.width() - m_rcWindow.width());
    const float dy = static_cast<float>(now.height() - m_rcWindow.height());
    for (const auto& item : m_arrItems) {
        float r[4] = {item->rect[0] + dx * item->anchors[0], item->rect[1] + dy * item->anchors[1],
                      item->rect[2] + dx * item->anchors[2], item->rect[3] + dy * item->anchors[3]};
        if (r[0] == item->rect[0] && r[1] == item->rect[1] && r[2] == item->rect[2] && r[3] == item->rect[3])
            continue;
        for (int i = 0; i < 4; ++i)
            item->rect[i] = r[i];
        if (item->pWnd)
            item->pWnd->setGeometry(static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2] - r[0]),
                                    static_cast<int>(r[3] - r[1]));
    }
    m_rcWindow = now;
}

bool CResize::ItemRect(int id, QRectF& rect) const
{
    const ResizeItem* item = Find(id);
    if (!item)
        return false;
    rect = QRectF(QPointF(item->rect[0], item->rect[1]), QPointF(item->rect[2], item->rect[3]));
    return true;
}

bool CResize::ItemAnchors(int id, float anchors[4]) const
{
    const ResizeItem* item = Find(id);
    if (!item)
        return false;
    for (int i = 0; i < 4; ++i)
        anchors[i] = item->anchors[i];
    return true;
}

CResizeDialog::CResizeDialog(QWidget* parent) : DialogBase(parent), m_resize(this)
{
    setSizeGripEnabled(false);
}

bool CResizeDialog::OnInitDialog()
{
    DialogBase::OnInitDialog();
    m_resize.InitialLayout();
    return true;
}

void CResizeDialog::resizeEvent(QResizeEvent* event)
{
    DialogBase::resizeEvent(event);
    m_resize.Layout();
}
