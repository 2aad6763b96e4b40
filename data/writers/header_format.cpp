// The data file format section of the ".hdr" file.
#include "data/files/xq_file.h"
#include "data/writers/header_text.h"

void CXqFile::WriteDataFileFormat(plat::TextFileWriter& file, const std::string& baseName, std::uint32_t options)
{
    (void)baseName;
    (void)options;
    file.Write("\nData file format");
}
