#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>

#include "dialogs/resize_dialog.h"
#include "support/gui_app.h"

namespace {

using testsupport::GuiApp;

// A dialog with an edit that stretches, a button that follows the
// bottom-right corner, a box that keeps its place and a label kept at half
// the width change.
class AnchoredDialog : public CResizeDialog {
public:
    AnchoredDialog()
    {
        resize(300, 200);
        WithId(new QLineEdit(this), 10)->setGeometry(10, 10, 200, 100);
        WithId(new QPushButton("OK", this), 11)->setGeometry(220, 160, 70, 24);
        WithId(new QGroupBox(this), 12)->setGeometry(10, 120, 100, 60);
        WithId(new QLineEdit(this), 13)->setGeometry(120, 120, 40, 20);
    }

protected:
    bool OnInitDialog() override
    {
        CResizeDialog::OnInitDialog();
        AddControl(10, 0, 0, 1, 1);
        AddControl(11, 1, 1, 1, 1);
        AddControl(12, 0, 0, 0, 0);
        AddControl(13, 0.5f, 0, 0.5f, 0);
        // Registered twice: the anchors add up.
        AddControl(12, 0, 1, 0, 1);
        return true;
    }
};

QRect Geometry(QWidget& dlg, int id)
{
    return FindControl(&dlg, id)->geometry();
}

TEST(ResizeDialog, ControlsFollowTheirAnchorsAtTwoSizes)
{
    GuiApp();
    AnchoredDialog dlg;
    dlg.InitDialog();
    ASSERT_NE(dlg.findChild<QSizeGrip*>(ControlName(CResize::GripId)), nullptr);
    EXPECT_EQ(Geometry(dlg, CResize::GripId), QRect(284, 184, 16, 16));

    struct Size {
        int width, height;
        QRect edit, button, box, half, grip;
    };
    const Size sizes[] = {
        {400, 260, {10, 10, 300, 160}, {320, 220, 70, 24}, {10, 180, 100, 60}, {170, 120, 40, 20}, {384, 244, 16, 16}},
        {320, 200, {10, 10, 220, 100}, {240, 160, 70, 24}, {10, 120, 100, 60}, {130, 120, 40, 20}, {304, 184, 16, 16}},
        // Back to the opening size: everything where it started.
        {300, 200, {10, 10, 200, 100}, {220, 160, 70, 24}, {10, 120, 100, 60}, {120, 120, 40, 20}, {284, 184, 16, 16}},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.width);
        dlg.resize(s.width, s.height);
        dlg.Resize().Layout();
        EXPECT_EQ(Geometry(dlg, 10), s.edit);
        EXPECT_EQ(Geometry(dlg, 11), s.button);
        EXPECT_EQ(Geometry(dlg, 12), s.box);
        EXPECT_EQ(Geometry(dlg, 13), s.half);
        EXPECT_EQ(Geometry(dlg, CResize::GripId), s.grip);
    }
}

TEST(ResizeDialog, ALayoutAtAnUnchangedSizeMovesNothing)
{
    GuiApp();
    AnchoredDialog dlg;
    dlg.InitDialog();
    // A control placed by the dialog itself stays where it was put.
    FindControl(&dlg, 11)->move(5, 5);
    dlg.Resize().Layout();
    EXPECT_EQ(Geometry(dlg, 11).topLeft(), QPoint(5, 5));
}

TEST(ResizeDialog, CannotShrinkBelowItsOpeningSizeAndHasNoMaximum)
{
    GuiApp();
    AnchoredDialog dlg;
    dlg.InitDialog();
    EXPECT_EQ(dlg.minimumSize(), QSize(300, 200));
    EXPECT_EQ(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    dlg.resize(100, 100);
    EXPECT_EQ(dlg.size(), QSize(300, 200));
}

TEST(ResizeDialog, HalfPixelMovesAccumulateWithoutDrift)
{
    GuiApp();
    AnchoredDialog dlg;
    dlg.InitDialog();
    float anchors[4];
    ASSERT_TRUE(dlg.Resize().ItemAnchors(12, anchors));
    EXPECT_EQ(std::vector<float>(anchors, anchors + 4), (std::vector<float>{0, 1, 0, 1}));
    // One pixel at a time: the stored left edge moves by halves, the control
    // by a whole pixel every second step.
    for (int step = 1; step <= 6; ++step) {
        dlg.resize(300 + step, 200);
        dlg.Resize().Layout();
        QRectF r;
        ASSERT_TRUE(dlg.Resize().ItemRect(13, r));
        EXPECT_FLOAT_EQ(r.left(), 120 + step * 0.5f);
        EXPECT_EQ(Geometry(dlg, 13).left(), 120 + step / 2);
        EXPECT_EQ(Geometry(dlg, 13).width(), 40);
    }
}

TEST(ResizeDialog, FlagsFixTheWidthOrDropTheGrip)
{
    GuiApp();
    AnchoredDialog dlg;
    dlg.Resize().m_nFlags = CResize::FixedWidth | CResize::NoGrip;
    dlg.InitDialog();
    EXPECT_EQ(FindControl(&dlg, CResize::GripId), nullptr);
    EXPECT_EQ(dlg.maximumSize().width(), 300);
    EXPECT_EQ(dlg.maximumSize().height(), QWIDGETSIZE_MAX);
}

}  // namespace
