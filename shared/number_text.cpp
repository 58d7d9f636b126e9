/*
 * Reads decimal text into 32-bit numbers that wrap on overflow, and writes 64-bit numbers with
 * commas between groups of three digits. Both ReadCommaFields overloads run one splitting loop
 * that hands each field to ReadWrappingDecimal, so a field and a lone number follow the same rule.
 * Nothing is kept between calls.
 */
#include "shared/number_text.h"

namespace shared {

namespace {
bool IsDecimalWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

uint32_t ReadWrappingDecimal(std::string_view text, std::size_t* consumed) {
    std::size_t i = 0;
    while (i < text.size() && IsDecimalWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0; // unsigned arithmetic wraps modulo 2^32 by definition
    while (i < text.size() && IsDigit(text[i])) {
        // 4294967297 reads as 1: the last step makes 2^32 + 1, and the 2^32 is lost.
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
        ++i;
    }
    // Skipped blanks and a sign count even when no digit follows: " -x" gives 0 with 2 consumed.
    if (consumed)
        *consumed = i;
    return negative ? 0u - value : value;
}

namespace {
// Calls `take` with each field's number, at most `maxFields` times; returns how many.
template <typename Take>
std::size_t ForEachCommaField(std::string_view line, std::size_t maxFields, Take&& take) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < maxFields) {
        // Skipping the whole run means "1,,2" gives two fields and a trailing comma adds none.
        while (pos < line.size() && line[pos] == ',')
            ++pos;
        if (pos >= line.size())
            break;
        std::size_t end = line.find(',', pos);
        if (end == std::string_view::npos)
            end = line.size();
        take(ReadWrappingDecimal(line.substr(pos, end - pos)));
        ++count;
        // Leaves pos on the comma, which the next round skips.
        pos = end;
    }
    return count;
}
} // namespace

std::vector<uint32_t> ReadCommaFields(std::string_view line, std::size_t maxFields) {
    std::vector<uint32_t> fields;
    ForEachCommaField(line, maxFields, [&](uint32_t value) { fields.push_back(value); });
    return fields;
}

std::size_t ReadCommaFields(std::string_view line, uint32_t* fields, std::size_t maxFields) {
    return ForEachCommaField(line, maxFields, [&](uint32_t value) { *fields++ = value; });
}

std::string GroupThousands(int64_t value) {
    // Work on the magnitude as unsigned so that INT64_MIN has no overflow.
    const bool negative = value < 0;
    uint64_t magnitude =
        negative ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    // The first group takes the leftover digits: 1234567 has 7, so lead is 1 and commas precede
    // indexes 1 and 4. A multiple of three takes 3, since 0 would put a comma in front.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i >= lead && (i - lead) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return negative ? "-" + grouped : grouped;
}

} // namespace shared
