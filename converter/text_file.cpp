/*
 * Renders the text picture with CR LF line ends and hands the bytes to the kit, which replaces the
 * output file. For the check before the terminal is taken, output_facts gathers what
 * output_refusal_line needs to choose its message.
 */
#include "converter/text_file.h"

#include <cerrno>

#include "converter/text_picture.h"
#include "kit/file_start.h"
#include "kit/pcx.h"
#include "kit/replace_file.h"
#include "kit/write_target.h"

namespace vorline::converter {

std::string text_file_bytes(const ProgramState& state) { return render_text_image(state, "\r\n"); }

bool output_is_the_picture(const ProgramState& state) {
  return state.image_path && state.output_path && !state.output_path->empty() &&
         kit::names_same_file(*state.image_path, *state.output_path);
}

OutputFacts output_facts(const ProgramState& state) {
  OutputFacts facts;
  if (!state.output_path) {
    return facts;
  }
  const std::string& path = *state.output_path;
  facts.is_the_picture = output_is_the_picture(state);
  const auto start = kit::read_file_start(kit::write_destination(path), kit::kPcxHeaderSize);
  // Only ENOENT counts as absence: a file that cannot be read, for want of permission say, is
  // still there.
  facts.exists = start.ok() || start.failure().error != ENOENT;
  facts.is_pcx_picture = start.ok() && kit::is_pcx_picture(*start);
  facts.cannot_write = kit::write_refusal(path);
  return facts;
}

std::optional<kit::Failure> write_text_file(const ProgramState& state) {
  if (!state.output_path) {
    // The error number is 0 because no system call has failed.
    return kit::Failure{"no output file was named", 0};
  }
  return kit::replace_file(*state.output_path, text_file_bytes(state));
}

}  // namespace vorline::converter
