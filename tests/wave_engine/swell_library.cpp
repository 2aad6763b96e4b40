/*
 * Copies the built library into a temporary directory, opens the copy and binds each export to the
 * member of the same name. Failures end up in the error text, so callers check Loaded() first.
 */
#include "swell_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace swelltest {

std::string LibraryPath()
{
    return SWELLCORE_LIBRARY_PATH;
}

SwellLibrary::SwellLibrary()
{
    // A private copy: dlopen of the same file would share one state.
    const std::string copy = dir_.File("libswellcore_copy.so");
    std::error_code ec;
    std::filesystem::copy_file(LibraryPath(), copy, ec);
    if (ec) {
        error_ = "cannot copy " + LibraryPath() + ": " + ec.message();
        return;
    }
    handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return;
    }
#define SWELL_BIND(name)                                                   \
    name = reinterpret_cast<decltype(&::name)>(dlsym(handle_, #name));      \
    if (!name) error_ += std::string("missing export ") + #name + "; ";
    SWELL_EXPORT_LIST(SWELL_BIND)
#undef SWELL_BIND
    if (!error_.empty()) {
        // One missing export closes the library. Pointers already bound stay set but must not be
        // called.
        dlclose(handle_);
        handle_ = nullptr;
    }
}

SwellLibrary::~SwellLibrary()
{
    if (handle_) dlclose(handle_);
}

}  // namespace swelltest
