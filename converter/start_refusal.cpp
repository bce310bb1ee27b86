/*
 * Words the lines that refuse a start, from facts the caller has gathered; nothing here reads a
 * file or prints. The two refusal functions test their cases in a fixed order and return the first
 * that fits, so an absent name is settled before it is used. Names go through visible_text, and
 * those in a suggested command are quoted first where the shell needs it.
 */
#include "converter/start_refusal.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "converter/picture_formats.h"
#include "kit/visible_text.h"

namespace vorline::converter {

namespace {

constexpr std::string_view kWhatItTakes = "vorline takes a PCX picture and a text file's name";

std::string shown(const std::string& name) { return kit::visible_text(name); }

// A name as a shell reads it back: bare when it holds nothing the shell acts on, else in
// single quotes.
std::string shell_word(const std::string& name) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+,:@%/";
  // An empty name must be quoted, since bare it would vanish from the command.
  bool plain = !name.empty() && name.front() != '-';
  for (const char c : name) {
    // Bytes from 0x80 up count as plain, so names with UTF-8 letters stay bare.
    plain = plain &&
            (kPlain.find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 0x80);
  }
  if (plain) {
    return shown(name);
  }
  std::string quoted = "'";
  for (const char c : name) {
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  quoted += "'";
  return shown(quoted);
}

// The PCX name for a picture: its extension replaced by .pcx.
std::string pcx_name_for(const std::string& picture) {
  const auto slash = picture.rfind('/');
  const auto base = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = picture.rfind('.');
  // Only a dot after the first character of the last path part starts an extension: cat.jpg has
  // the stem cat, while a.b/pic and .hidden are kept whole.
  const std::string stem =
      dot != std::string::npos && dot > base ? picture.substr(0, dot) : picture;
  const std::string name = stem + ".pcx";
  // A file named cat.pcx that holds another format gets cat-picture.pcx, so that the suggested
  // command does not name its source as its target.
  return name == picture ? stem + "-picture.pcx" : name;
}

std::string hex_byte(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", b);
  return text;
}

}  // namespace

std::string picture_refusal_line(const std::optional<std::string>& picture,
                                 const kit::OrFailure<std::vector<std::uint8_t>>& start) {
  if (!picture) {
    return "vorline: no picture named: " + std::string(kWhatItTakes) + "\n";
  }
  const std::string name = shown(*picture);
  if (!start) {
    const kit::Failure& why = start.failure();
    // "--help", "-v": what is typed by habit for other programs is not a file here.
    if (why.error == ENOENT && picture->starts_with("-")) {
      return "vorline: " + name + " is not a picture: " + std::string(kWhatItTakes) + "\n";
    }
    if (why.error == EISDIR) {
      return "vorline: " + name + ": is a folder\n";
    }
    return "vorline: " + name + ": " + why.reason() + "\n";
  }
  const std::vector<std::uint8_t>& bytes = *start;
  // This must come before bytes[0] is read for the last message.
  if (bytes.empty()) {
    return "vorline: " + name + ": is empty\n";
  }
  if (const char* format = picture_format_name(bytes)) {
    return "vorline: " + name + " is a " + format + " picture, not PCX; `vorline-prep " +
           shell_word(*picture) + " " + shell_word(pcx_name_for(*picture)) + "` makes one\n";
  }
  return "vorline: " + name + ": not a PCX picture (its first byte is " + hex_byte(bytes[0]) +
         ")\n";
}

std::optional<std::string> output_refusal_line(const std::optional<std::string>& picture,
                                               const std::optional<std::string>& output,
                                               const OutputFacts& facts) {
  if (!output) {
    return "vorline: no text file named: " + std::string(kWhatItTakes) + " (vorline " +
           shell_word(picture.value_or("picture.pcx")) + " art.txt)\n";
  }
  const std::string name = shown(*output);
  // Asked before the PCX test, which an output that is the picture can meet as well; this message
  // is the more exact one.
  if (facts.is_the_picture) {
    return "vorline: " + name + " is the picture itself; name another file for the text\n";
  }
  if (facts.is_pcx_picture) {
    return "vorline: " + name +
           " is a PCX picture; name a text file to write, so that the picture is kept\n";
  }
  if (facts.cannot_write) {
    std::string reason = facts.cannot_write->reason();
    // For a file that is already there, the bare reason would seem to speak of the file, so the
    // folder is named as the cause.
    if (facts.exists && std::string_view(facts.cannot_write->what) == "folder") {
      reason += " (its folder cannot be written: the text is made there and renamed over it)";
    }
    return "vorline: " + cannot_write_text(*output, reason) + "\n";
  }
  return std::nullopt;
}

std::string cannot_write_text(const std::string& output, const std::string& reason) {
  return "cannot write " + shown(output) + ": " + reason;
}

}  // namespace vorline::converter
