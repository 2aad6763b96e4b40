// The main window: a new deployment with the gallery's profile shown in the
// data tabs and the Profile graph.
#include <memory>

#include "document/deploy_doc.h"
#include "app/main_frame.h"
#include "gallery.h"
#include "gallery_document.h"
#include "platform/settings.h"

namespace {

// Keeps the document and its settings for the life of the window.
class DocumentHolder : public QObject {
public:
    explicit DocumentHolder(CMainFrame* frame) : QObject(frame)
    {
        // No serial port is opened for a picture.
        store_.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
        DocAppInfo app;
        app.programFolder = "/home/user/.local/share/Velmar/QUMO ZLR/";
        DocSeams seams;
        seams.frame = frame;
        seams.views = frame;
        seams.settings = &store_;
        doc_ = std::make_unique<CDeployDoc>(app, seams);
        frame->AttachDocument(doc_.get());
        doc_->OnNewDocument();
        gallery::FillDemoDocument(*doc_);
        doc_->UpdateAllViews(doc_->m_config.NumberOfCells);
        frame->UpdateCurrentGraphs();
        frame->UpdateActiveDataView();
    }
    ~DocumentHolder() override { doc_.reset(); }

private:
    plat::MemorySettingsStore store_;
    std::unique_ptr<CDeployDoc> doc_;
};

}  // namespace

GALLERY_ENTRY(main_window, "Main window with a profile")
{
    auto frame = std::make_unique<CMainFrame>();
    new DocumentHolder(frame.get());
    // As a first start lays it out on a 1600 x 1000 screen.
    frame->FitToContent(QRect(0, 0, 1600, 1000));
    return frame;
}
