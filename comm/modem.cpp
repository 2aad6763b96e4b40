/*
 * Upper-cases a modem initialisation string, then strips AT in a single pass: atm0 becomes M0,
 * while AATT becomes AT because the joined result is not scanned again.
 */
#include "comm/modem.h"

#include <cctype>

void CModem::SetInitString(const std::string& text)
{
    std::string upper;
    upper.reserve(text.size());
    for (char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Every occurrence goes, in one pass from the left.
    std::string result;
    result.reserve(upper.size());
    for (std::size_t i = 0; i < upper.size();) {
        if (upper.compare(i, 2, "AT") == 0) {
            i += 2;
            continue;
        }
        result += upper[i++];
    }
    m_initString = result;
}
