// The common window of the sensor calibration dialogs: while it runs it is
// the link's owner window, so the records the link announces come to it
// (queued onto the GUI thread); on closing it stops the instrument and gives
// the link its previous owner back. It carries the live graph with its
// right-click menu (Clear, Undo Zoom, Scaling..., Customization...,
// Export...) in the document's colours.
#pragma once

#include <QPointer>

#include "dialogs/dialog_base.h"
#include "document/color_scheme.h"
#include "platform/message_target.h"
#include "chart/chart_widget.h"

class CXqComm;
class QLabel;

class CCalibDialog : public DialogBase, public plat::MessageTarget {
    Q_OBJECT
public:
    // The control id of the graph window and of the frame it sits in.
    enum : int { kGraph = 300, kGraphFrame = 1378 };

    CCalibDialog(CXqComm* comm, QWidget* parent);
    ~CCalibDialog() override;

    // The document's colours in chart form (positions 1, 2, 5 and 6 are used).
    void SetColors(const SchemeColors* colors) { colors_ = colors; }

    // MessageTarget: the link's messages, handled on the GUI thread.
    bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs, LRESULT* result) override;

    chart::ChartWidget* Graph() const { return graph_; }
    bool OwnsLink() const { return attached_; }

    // Ends the dialog: the instrument stops, the link's owner goes back.
    void done(int result) override;

protected:
    bool OnInitDialog() override;
    // A message of the link: WM_NEW_RECORD, WM_COMM_ERROR.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // What closing does before the owner goes back (stops the instrument).
    virtual void OnDestroy() = 0;
    // The graph's menu commands.
    virtual void OnClear() = 0;
    virtual void OnScaling() = 0;
    // The model's colours, subset fonts and the like.
    void ApplyColors(chart::ChartModel& model) const;
    void ShowModel(const chart::ChartModel& model);

    CXqComm* comm_;
    chart::ChartWidget* graph_;

private:
    void Attach();
    void Detach();
    void OnGraphMenu(QPoint globalPos);

    const SchemeColors* colors_ = nullptr;
    plat::MessageTarget* previousOwner_ = nullptr;
    bool attached_ = false;
};

// A bold font for the dialogs' buttons and value fields.
void MakeBold(QWidget* widget);
