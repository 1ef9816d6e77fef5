/*
 * Turns one clock field into an exit code, either the field itself or the 1 or 0 of a comparison.
 * Run takes the field through SelectValue, reads the number to compare with through ReadNumber,
 * and carries a single 16-bit value from step to step. The order matters: comparing comes first,
 * counting years from 1990 second, and cutting to eight bits last.
 */
#include "tgate/tgate.h"

#include <string>

#include "dos/console.h"

namespace tgate {

namespace {

// Above any second, minute, hour, day or month, yet below the 1000 that marks a year in Run. It
// still takes part in comparisons: "H g 5" exits with 1 because 200 > 5.
constexpr std::int16_t kNoValue = 200;
constexpr std::int16_t kYearBase = 1990;

// An empty word gives '\0', which matches no letter and so ends in the "not recognized" branches.
char FirstChar(const std::string& word) { return word.empty() ? '\0' : word[0]; }

}  // namespace

void WriteUsage() {
  dos::WriteLn(" command line parameters are: ");
  dos::WriteLn(" S - second            M - minute        H - hour ");
  dos::WriteLn(" D - day of month      N - month         Y - year (1990=0)");
  dos::WriteLn(" W - day of week (0-6)  ");
  dos::WriteLn();
  dos::WriteLn(" optional controls are: ");
  dos::WriteLn(" E - equal             G - greater       L - less ");
  dos::WriteLn();
  dos::WriteLn(" optional number may be any integer ");
  dos::WriteLn(" with a control exit = 1 if condition is true ");
  dos::WriteLn(" without a control exit = current date/time ");
  dos::WriteLn(" syntax : tgate parameter (control number) ");
  dos::WriteLn();
}

std::int16_t ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // Only one sign is taken, so "--5" stops at the second one and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned 16-bit arithmetic wraps exactly as the low 16 bits of the true value.
  std::uint16_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = static_cast<std::uint16_t>(v * 10u + static_cast<unsigned>(text[i] - '0'));
  // Negating modulo 65536 keeps the wrap right: -32769 becomes 32767.
  if (negative) v = static_cast<std::uint16_t>(0u - v);
  return static_cast<std::int16_t>(v);
}

// value is written only on success.
bool SelectValue(char letter, const dos::DateTime& now, std::int16_t& value) {
  int v = 0;
  switch (letter) {
    case 's': v = now.second; break;
    case 'm': v = now.minute; break;
    case 'h': v = now.hour; break;
    case 'd': v = now.day; break;
    case 'n': v = now.month; break;
    case 'y': v = now.year; break;
    case 'w': v = now.dayOfWeek; break;
    default: return false;
  }
  value = static_cast<std::int16_t>(v);
  return true;
}

int Run(const std::vector<std::string>& args) {
  dos::WriteLn();
  dos::WriteLn(" Time gate ver 0.1 8/11/90 ");
  dos::WriteLn();

  std::int16_t value = kNoValue;
  if (!args.empty()) {
    const dos::DateTime now = dos::Now();
    if (!SelectValue(FirstChar(args[0]), now, value)) {
      dos::WriteLn(" parameter not recognized ");
      value = kNoValue;
    }
    dos::WriteLn();
    dos::WriteLn(" selected parameter value is " + std::to_string(value) + " ");
    dos::WriteLn();

    // A control without a number is ignored, and the field stays the result.
    if (args.size() >= 3) {
      const std::int16_t number = ReadNumber(args[2]);
      switch (FirstChar(args[1])) {
        case 'e': value = value == number ? 1 : 0; break;
        case 'g': value = value > number ? 1 : 0; break;
        case 'l': value = value < number ? 1 : 0; break;
        default: dos::WriteLn(" control not recognized "); break;
      }
    }
  } else {
    WriteUsage();
  }

  // Only an uncompared year gets this far above 1000, as a comparison has already left 1 or 0.
  if (value > 1000) value = static_cast<std::int16_t>(value - kYearBase);
  dos::WriteLn(" exit = " + std::to_string(value) + " ");
  // A negative value keeps its low byte: 1985 gives -5 and returns 251.
  return value & 0xFF;
}

}  // namespace tgate
