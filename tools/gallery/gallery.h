// The window gallery: every main window, view and dialog of the program,
// built from fixtures and saved as a picture, so a person can look at all of
// them at once.
//
// To add a picture, write one function in a gallery_<topic>.cpp of this
// folder that builds the widget (sized, filled with fixture data, not yet
// shown) and register it:
//
//   GALLERY_ENTRY(progress_dialog, "Progress dialog")
//   {
//       auto dlg = std::make_unique<CProgressDlg>();
//       ...
//       return dlg;
//   }
//
// The name is the picture's file name; entries are written in name order.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gallery {

using Builder = std::function<std::unique_ptr<QWidget>()>;

struct Entry {
    std::string name;
    std::string title;
    Builder build;
};

// All registered entries, sorted by name.
std::vector<Entry> Entries();

struct Registrar {
    Registrar(const char* name, const char* title, Builder build);
};

// Builds every entry, writes <name>.png for each and index.html into folder.
// Returns the number of entries that gave no picture; their errors go to err.
int WriteGallery(const std::string& folder, std::string& err);

}  // namespace gallery

#define GALLERY_ENTRY(name, title)                                                   \
    static std::unique_ptr<QWidget> gallery_build_##name();                          \
    static const gallery::Registrar gallery_registrar_##name(#name, title, &gallery_build_##name); \
    static std::unique_ptr<QWidget> gallery_build_##name()
