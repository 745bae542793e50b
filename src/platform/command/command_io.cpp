#include "platform/command/command_io.h"

#include <cstdint>

#include "platform/console/console.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

// Held back before a file is written to, and the longest piece of a line shown at once.
constexpr std::size_t kHeldLimit = 1 << 16;
constexpr std::size_t kShownLimit = 4096;
constexpr int kTabWidth = 8;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether text is UTF-8 with at least one character beyond ASCII: a file of this machine,
// shown by its characters; anything else is shown byte by byte, as DOS showed it.
bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    beyond = beyond || length > 1;
    i += length;
  }
  return beyond;
}

}  // namespace

CommandOutput CommandOutput::ToFile(HostFile file) {
  CommandOutput output(Kind::kFile);
  output.file_ = file;
  return output;
}

void CommandOutput::Line(std::string_view text) {
  Write(text, true);
}

void CommandOutput::Text(std::string_view text) {
  Write(text, false);
}

void CommandOutput::Write(std::string_view text, bool line_end) {
  switch (kind_) {
    case Kind::kScreen:
      Console().Print(text, line_end);
      return;
    case Kind::kNull:
      return;
    case Kind::kText:
    case Kind::kFile:
      held_ += HostText(text);
      if (line_end) held_ += HostLineEnd();
      break;
    case Kind::kPrinter:
      held_ += text;
      if (line_end) held_ += "\r\n";
      break;
  }
  WriteHeld();
}

void CommandOutput::Bytes(std::string_view bytes) {
  if (kind_ == Kind::kNull) return;
  if (kind_ == Kind::kScreen) return ShowBytes(bytes);
  held_ += bytes;
  WriteHeld();
}

FileError CommandOutput::Finish() {
  if (kind_ == Kind::kFile && !held_.empty() && error_ == FileError::kNone) {
    error_ = HostWrite(file_, AsBytes(held_));
  }
  if (kind_ == Kind::kFile) held_.clear();
  if (kind_ == Kind::kScreen && !held_.empty()) {
    ShowLine(held_, false);
    held_.clear();
  }
  return error_;
}

std::string CommandOutput::TakeCollected() {
  std::string collected;
  collected.swap(held_);
  return collected;
}

void CommandOutput::WriteHeld() {
  if (kind_ != Kind::kFile || held_.size() < kHeldLimit) return;
  if (error_ == FileError::kNone) error_ = HostWrite(file_, AsBytes(held_));
  held_.clear();
}

// A file's bytes on the screen, line by line: a line end at each line feed, carriage returns
// left out, tabs to the next column of eight.
void CommandOutput::ShowBytes(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      ShowLine(held_, true);
      held_.clear();
    } else if (c != '\r') {
      held_ += c;
      if (held_.size() >= kShownLimit) {
        ShowLine(held_, false);
        held_.clear();
      }
    }
  }
}

void CommandOutput::ShowLine(std::string_view line, bool line_end) {
  const std::string text = IsUtf8BeyondAscii(line) ? FromHostText(line) : std::string(line);
  std::string shown;
  int column = Console().CursorColumn() - 1;
  for (const char c : text) {
    if (c == '\t') {
      const int blanks = kTabWidth - column % kTabWidth;
      shown.append(static_cast<std::size_t>(blanks), ' ');
      column += blanks;
    } else {
      shown += c;
      ++column;
    }
  }
  if (line_end) {
    PrintLine(shown);
  } else {
    PrintText(shown);
  }
}

CommandInput CommandInput::Of(std::string bytes) {
  CommandInput input;
  input.keyboard_ = false;
  input.bytes_ = std::move(bytes);
  input.ended_ = true;  // nothing more comes than these bytes
  return input;
}

CommandInput CommandInput::FromFile(HostFile file) {
  CommandInput input;
  input.keyboard_ = false;
  input.file_ = file;
  return input;
}

std::optional<std::string> CommandInput::NextLine() {
  for (;;) {
    const auto end = bytes_.find('\n');
    if (end != std::string::npos) {
      std::string line = bytes_.substr(0, end);
      bytes_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (ended_ || file_ == kNoHostFile) {
      ended_ = true;
      if (bytes_.empty()) return std::nullopt;
      std::string line;
      line.swap(bytes_);
      return line;
    }
    std::uint8_t chunk[4096];
    std::size_t got = 0;
    if (HostRead(file_, chunk, &got) != FileError::kNone || got == 0) {
      ended_ = true;
      continue;
    }
    bytes_.append(reinterpret_cast<const char*>(chunk), got);
  }
}

CommandOutcome Complain(CommandIo& io, std::string_view message) {
  for (std::size_t start = 0;;) {
    const auto end = message.find('\n', start);
    io.out.Line(message.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return CommandOutcome::Refused(message);
}

}  // namespace cuebatch
