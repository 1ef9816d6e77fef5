#include "dos/dosname.h"

namespace dos {
namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtWidth = 3;

// Control characters, the blank and the separators of DOS's command line
// and name parser; bytes above 127 belong to the code page and are allowed.
bool ForbiddenInName(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x20) return true;
  for (char f : std::string_view(" \"+,./:;<=>[\\]|"))
    if (c == f) return true;
  return false;
}

bool IsWildcard(char c) { return c == '*' || c == '?'; }

bool ValidPart(std::string_view part, bool wildcardsPass) {
  for (char c : part)
    if (ForbiddenInName(c) || (!wildcardsPass && IsWildcard(c))) return false;
  return true;
}

}  // namespace

std::optional<std::string> CutToDosName(std::string_view component) {
  const std::size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
  // DOS's parser stops at the second point and refuses what is left.
  if (ext.find('.') != std::string_view::npos) return std::nullopt;
  if (base.empty() || !ValidPart(base, true) || !ValidPart(ext, true)) return std::nullopt;
  std::string name(base.substr(0, kBaseWidth));
  if (!ext.empty()) name += "." + std::string(ext.substr(0, kExtWidth));
  return name;
}

bool IsDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kBaseWidth || !ValidPart(base, false)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= kExtWidth && ValidPart(ext, false);
}

}  // namespace dos
