// Data file object: the parts that work on its data records.
#include "data/files/xq_file.h"

bool CXqFile::OpenWaveLog(bool, const std::string&, std::string&)
{
    return true;
}

void CXqFile::CloseWaveLogs()
{
}

void CXqFile::WriteCsvTitle()
{
}
