/* The public header as a C program sees it: it must compile as C and give
 * the same record layout. */
#include <stddef.h>

#include "brinemarapi.h"

size_t LinkDetailsSizeInC(void)
{
    return sizeof(LinkDetails);
}

size_t LinkDetailsEnabledOffsetInC(void)
{
    return offsetof(LinkDetails, enabled);
}
