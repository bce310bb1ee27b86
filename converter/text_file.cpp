#include "converter/text_file.h"

#include "converter/text_picture.h"
#include "kit/replace_file.h"

namespace vorline::converter {

std::string text_file_bytes(const ProgramState& state) { return render_text_image(state, "\r\n"); }

bool output_is_the_picture(const ProgramState& state) {
  return state.image_path && state.output_path && !state.output_path->empty() &&
         kit::names_same_file(*state.image_path, *state.output_path);
}

WriteResult write_text_file(const ProgramState& state) {
  if (!state.output_path) {
    return WriteResult{false, "(none)", "no output file was named"};
  }
  const std::string& path = *state.output_path;
  const kit::FileWrite written = kit::replace_file(path, text_file_bytes(state));
  return WriteResult{written.ok(), path, written.failure};
}

}  // namespace vorline::converter
