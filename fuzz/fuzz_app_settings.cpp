// Stored settings texts and command lines of the program: fonts, processing
// parameters, window placement, port names, whole settings sections (one
// "entry=value" per line) and command-line switches. The first byte picks
// the reader; the rest is the text.
//
// The readers are plain C++ in app/; their sources are compiled in here so
// that the target needs no GUI library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/cmd_line_info.cpp"
#include "document/deploy_settings.cpp"
#include "app/window_pos.cpp"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0: {
        LogFont fallback;
        fallback.faceName = "Sans";
        LogFont f = ParseLogFont(text, fallback);
        if (f.faceName.size() > LogFont::kMaxFaceName)
            __builtin_trap();
        (void)FormatLogFont(f);
        break;
    }
    case 1: {
        XqProcPar par;
        ParseProcPar(text, par);
        (void)FormatProcPar(par);
        break;
    }
    case 2:
        (void)FormatWindowPos(ParseWindowPos(text, WindowPos{}));
        break;
    case 3:
        (void)PortFromSetting(text);
        break;
    default: {
        // A settings section, loaded and saved again, and the same lines as
        // a command line.
        plat::MemorySettingsStore store;
        std::vector<std::string> lines = Lines(text);
        for (const std::string& line : lines) {
            std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = line.substr(0, eq);
            std::string section = "Settings";
            if (std::size_t slash = key.rfind('\\'); slash != std::string::npos) {
                section += "\\" + key.substr(0, slash);
                key = key.substr(slash + 1);
            }
            store.WriteProfileString(section, key, line.substr(eq + 1));
        }
        DeploySettings s;
        s.Load(store, "Settings", "/data/", LogFont{});
        if (s.auxCount < 0 || s.auxCount > DeploySettings::kMaxAuxDevices)
            __builtin_trap();
        s.Save(store, "Settings");
        CCmdLineInfo cmd;
        cmd.Parse(lines);
        if (cmd.m_nAutoStartMinutes < 1 || cmd.m_nAutoStartMinutes > 59)
            __builtin_trap();
        break;
    }
    }
    return 0;
}
