// Reading numbers out of stored texts in the manner of the C library's scanf
// conversions, independent of the locale.
#pragma once

#include <cctype>
#include <string_view>

#include "platform/format.h"

// Scanning in the manner of the C library's scanf conversions, independent of
// the locale: leading blanks are skipped, then the longest number that fits.
class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    bool Int(long& value)
    {
        SkipBlanks();
        std::size_t p = pos_;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
            ++p;
        std::size_t digits = p;
        while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p])))
            ++p;
        if (p == digits)
            return false;
        value = plat::AtoI(text_.substr(pos_, p - pos_));
        pos_ = p;
        return true;
    }

    bool Float(double& value)
    {
        SkipBlanks();
        std::size_t p = pos_;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
            ++p;
        std::size_t mantissa = p;
        while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p])))
            ++p;
        bool digits = p > mantissa;
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            std::size_t frac = p;
            while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p])))
                ++p;
            digits = digits || p > frac;
        }
        if (!digits)
            return false;
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t e = p + 1;
            if (e < text_.size() && (text_[e] == '+' || text_[e] == '-'))
                ++e;
            std::size_t expDigits = e;
            while (e < text_.size() && std::isdigit(static_cast<unsigned char>(text_[e])))
                ++e;
            if (e > expDigits)
                p = e;
        }
        value = plat::AtoF(text_.substr(pos_, p - pos_));
        pos_ = p;
        return true;
    }

    bool Float(float& value)
    {
        double d = 0;
        if (!Float(d))
            return false;
        value = static_cast<float>(d);
        return true;
    }

    // Where the next read starts.
    std::size_t Position() const { return pos_; }

    // Takes one given character (no blanks skipped before it).
    bool Expect(char c)
    {
        if (pos_ >= text_.size() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

private:
    void SkipBlanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};
