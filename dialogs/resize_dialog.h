// Resizable dialogs: CResize keeps each registered control's rectangle and
// four anchors (the share of the dialog's width or height change that moves
// its left, top, right and bottom edge), adds a size grip and keeps the
// dialog from becoming smaller than it opened. CResizeDialog wires it to a
// dialog: the initial layout after OnInitDialog, a layout after every resize.
#pragma once

#include <QRectF>
#include <QSize>

#include <memory>
#include <vector>

#include "dialogs/dialog_base.h"

class QWidget;

class CResize {
public:
    // Option bits of m_nFlags, set before the initial layout.
    static constexpr unsigned NoGrip = 0x01;
    static constexpr unsigned FixedWidth = 0x02;
    static constexpr unsigned FixedHeight = 0x04;
    static constexpr unsigned NoMinSize = 0x08;
    // The control id of the size grip.
    static constexpr int GripId = 32767;

    explicit CResize(QWidget* parent);
    virtual ~CResize();
    CResize(const CResize&) = delete;
    CResize& operator=(const CResize&) = delete;

    // Registers control id of the parent with its anchors; a control that is
    // already registered gets the anchors added to its own.
    void AddControl(int id, float left, float top, float right, float bottom);
    // Once, after the parent's controls exist and it has its initial size.
    void InitialLayout();
    // After every size change of the parent.
    void Layout();

    // The tracking limits; an empty size means no limit.
    QSize MinimumSize() const;
    QSize MaximumSize() const;

    unsigned m_nFlags = 0;
    QSize m_sizeMin{0, 0};
    QSize m_sizeMax{0, 0};

    // For tests: the stored (fractional) rectangle and anchors of a control.
    bool ItemRect(int id, QRectF& rect) const;
    bool ItemAnchors(int id, float anchors[4]) const;

private:
    struct ResizeItem;
    ResizeItem* Find(int id) const;
    void ApplyLimits();

    QWidget* m_pParent;
    std::vector<std::unique_ptr<ResizeItem>> m_arrItems;
    QSize m_rcWindow{0, 0};
    bool m_bLaidOut = false;
};

class CResizeDialog : public DialogBase {
    Q_OBJECT
public:
    explicit CResizeDialog(QWidget* parent = nullptr);

    CResize& Resize() { return m_resize; }

protected:
    // The base initialisation, then the initial layout; a subclass calls it
    // first and then registers its controls with AddControl.
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void AddControl(int id, float left, float top, float right, float bottom)
    {
        m_resize.AddControl(id, left, top, right, bottom);
    }

private:
    CResize m_resize;
};
