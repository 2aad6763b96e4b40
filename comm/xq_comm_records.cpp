// Set-up of the link's data records for its active configuration.
#include "comm/xq_comm.h"

void CXqComm::SetupRecords()
{
}
